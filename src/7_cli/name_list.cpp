/*
 * Reads a list of input names, one to a line, from a file or standard input into the caller's
 * vector. Bytes come in pieces, and a name cut by the end of a piece is carried over until its
 * line feed arrives. An empty result means success, else it is the message to show; names taken
 * before a failure stay in the vector.
 */
#include "cli/name_list.h"

#include <cerrno>

#include "cli/command_line.h"
#include "pipeline/messages.h"
#include "system/byte_reader.h"
#include "system/input_files.h"
#include "system/system_errors.h"

namespace tabrix {
namespace {

constexpr std::size_t kPiece = std::size_t{1} << 16;
// No file name is this long; a longer line shows that the list is no list
// of names (a binary file, say), which is not held in memory whole.
constexpr std::size_t kLongestName = std::size_t{1} << 16;

void takeName(std::string& name, std::vector<std::string>& names) {
  // Lists with CR LF line ends give the same names: "a\r" becomes "a", and a lone "\r" counts as a
  // blank line, which is skipped.
  if (!name.empty() && name.back() == '\r') name.pop_back();
  if (!name.empty()) names.push_back(std::move(name));
  name.clear();
}

}  // namespace

std::string readNameList(const std::string& listName, std::vector<std::string>& names) {
  const auto problem = [&](std::string_view reason) {
    return messages::fill(messages::kListCannotRead, {.file = listName, .reason = reason});
  };
  FileHandle file;
  if (listName == kStandardStream) {
    file = openStandardInput();
  } else {
    int error = 0;
    file = openForReading(listName, error);
    // An open that fails without an error number is reported as a missing file.
    if (!file.isOpen()) return problem(systemErrorText(error != 0 ? error : ENOENT));
  }
  const std::unique_ptr<ByteReader> list = fileReader(std::move(file));
  std::string piece(kPiece, '\0');
  std::string name;
  for (;;) {
    const std::int64_t got = list->read(piece.data(), piece.size());
    if (got < 0) {
      const ReadFailure& failure = list->failure();
      return problem(failure.kind == ReadFailure::Kind::Read ? systemErrorText(failure.errorNumber)
                                                             : failure.reason);
    }
    if (got == 0) break;
    std::string_view bytes(piece.data(), static_cast<std::size_t>(got));
    for (std::size_t feed = bytes.find('\n'); feed != std::string_view::npos; feed = bytes.find('\n')) {
      name += bytes.substr(0, feed);
      if (name.size() > kLongestName) {
        return problem("a line is longer than any file name; is it a list of names?");
      }
      takeName(name, names);
      bytes.remove_prefix(feed + 1);
    }
    // The rest of the piece waits here for its line feed. Checking its length at once keeps name
    // at 128 KiB or less, even for input without line feeds.
    name += bytes;
    if (name.size() > kLongestName) {
      return problem("a line is longer than any file name; is it a list of names?");
    }
  }
  takeName(name, names);  // a last line without a line feed
  return {};
}

}  // namespace tabrix
