/*
 * Reads a list of names in pieces of fixed size and appends each name to the caller's NameList. A
 * name cut by the end of a piece is carried over in a buffer until its separator, or the end of
 * the list, completes it. Names added before a failure stay in the caller's list, so only an empty
 * return means that the list is whole.
 */
#include "cli/name_list.h"

#include <cerrno>

#include "cli/command_line.h"
#include "cli/messages.h"
#include "system/byte_reader.h"
#include "system/input_files.h"
#include "system/system_errors.h"

namespace tabrix {
namespace {

constexpr std::size_t kPiece = std::size_t{1} << 16;
// No file name is this long; a longer line shows that the list is no list
// of names (a binary file, say), which is not held in memory whole.
constexpr std::size_t kLongestName = std::size_t{1} << 16;

}  // namespace

std::string readNameList(const std::string& listName, bool nullSeparated, NameList& names) {
  const auto message = [&](std::string_view text, std::string_view reason = {}) {
    return messages::fill(text, {.file = listName, .reason = reason});
  };
  FileHandle file;
  if (listName == kStandardStream) {
    file = openStandardInput();
  } else {
    int error = 0;
    file = openForReading(listName, error);
    if (!file.isOpen()) {
      // When the open fails but leaves error at 0, ENOENT supplies the reason.
      return message(messages::kListCannotRead, systemErrorText(error != 0 ? error : ENOENT));
    }
  }
  const char separator = nullSeparated ? '\0' : '\n';
  const auto takeName = [&](std::string& name) {
    // Looked at only once the name is complete, so a CR LF split between two pieces is still one
    // line end: "a.aux\r" waits in name until the LF arrives.
    if (!nullSeparated && !name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) names.add(name);
    name.clear();
  };
  const std::unique_ptr<ByteReader> list = fileReader(std::move(file));
  std::string piece(kPiece, '\0');
  std::string name;
  for (;;) {
    const std::int64_t got = list->read(piece.data(), piece.size());
    if (got < 0) {
      const ReadFailure& failure = list->failure();
      return message(messages::kListCannotRead,
                     failure.kind == ReadFailure::Kind::Read ? systemErrorText(failure.errorNumber)
                                                             : failure.reason);
    }
    if (got == 0) break;
    std::string_view bytes(piece.data(), static_cast<std::size_t>(got));
    if (!nullSeparated && bytes.find('\0') != std::string_view::npos) {
      return message(messages::kListHoldsNul);
    }
    for (std::size_t end = bytes.find(separator); end != std::string_view::npos;
         end = bytes.find(separator)) {
      name += bytes.substr(0, end);
      if (name.size() > kLongestName) return message(messages::kListLineTooLong);
      takeName(name);
      bytes.remove_prefix(end + 1);
    }
    name += bytes;
    // Checked after each piece too, so a list without separators is refused as soon as name passes
    // 65536 bytes, and name never grows beyond two pieces.
    if (name.size() > kLongestName) return message(messages::kListLineTooLong);
  }
  takeName(name);  // a last name without its separator
  return {};
}

}  // namespace tabrix
