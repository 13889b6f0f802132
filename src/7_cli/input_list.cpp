#include "cli/input_list.h"

#include <cerrno>

#include "cli/command_line.h"
#include "cli/messages.h"
#include "system/input_files.h"
#include "system/system_errors.h"

namespace tabrix {
namespace {

constexpr std::size_t kPiece = std::size_t{1} << 16;
// No file name is this long; a longer line shows that the list is no list
// of names (a binary file, say), which is not held in memory whole.
constexpr std::size_t kLongestName = std::size_t{1} << 16;

}  // namespace

InputList::InputList(std::vector<std::string> arguments, std::optional<std::string> listName)
    : arguments_(std::move(arguments)), listName_(std::move(listName)) {}

bool InputList::next(InputJob& job) {
  if (nextArgument_ < arguments_.size()) {
    job.name = std::move(arguments_[nextArgument_++]);
    job.standardInput = job.name == kStandardStream;
    ++given_;
    return true;
  }
  if (!listName_ || !problem_.empty()) return false;
  if (!nextListName(job.name)) return false;
  // A name in a list is a file's name, also when it is "-".
  job.standardInput = false;
  ++given_;
  return true;
}

bool InputList::openList() {
  listOpened_ = true;
  if (*listName_ == kStandardStream) {
    list_ = fileReader(openStandardInput());
    return true;
  }
  int error = 0;
  FileHandle file = openForReading(*listName_, error);
  if (!file.isOpen()) {
    problem_ = messages::fill(messages::kListCannotRead,
                              {.file = *listName_,
                               .reason = systemErrorText(error != 0 ? error : ENOENT)});
    return false;
  }
  list_ = fileReader(std::move(file));
  return true;
}

void InputList::failReading(const ReadFailure& failure) {
  problem_ = messages::fill(
      messages::kListCannotRead,
      {.file = *listName_,
       .reason = failure.kind == ReadFailure::Kind::Read ? systemErrorText(failure.errorNumber)
                                                         : failure.reason});
}

// Reads more of the list; false at its end or on failure.
bool InputList::fill() {
  if (listEnded_) return false;
  buffer_.erase(0, taken_);
  taken_ = 0;
  const std::size_t had = buffer_.size();
  buffer_.resize(had + kPiece);
  const std::int64_t got = list_->read(buffer_.data() + had, kPiece);
  buffer_.resize(had + static_cast<std::size_t>(got > 0 ? got : 0));
  if (got > 0) return true;
  listEnded_ = true;
  if (got < 0) failReading(list_->failure());
  return false;
}

bool InputList::nextListName(std::string& name) {
  if (!listOpened_ && !openList()) return false;
  std::size_t searched = taken_;
  for (;;) {
    const std::size_t feed = buffer_.find('\n', searched);
    if (feed == std::string::npos) {
      if (buffer_.size() - taken_ > kLongestName) {
        failReading({ReadFailure::Kind::Corrupt, 0,
                     "a line is longer than any file name; is it a list of names?"});
        return false;
      }
      searched = buffer_.size() - taken_;
      if (fill()) {
        searched += taken_;
        continue;
      }
      if (!problem_.empty() || taken_ == buffer_.size()) return false;
      // The last line, without a line feed.
      name.assign(buffer_, taken_, std::string::npos);
      taken_ = buffer_.size();
    } else {
      name.assign(buffer_, taken_, feed - taken_);
      taken_ = feed + 1;
    }
    if (!name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) return true;
    searched = taken_;
  }
}

}  // namespace tabrix
