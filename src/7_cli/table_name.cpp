#include "cli/table_name.h"

#include <cstddef>

namespace tabrix {

namespace {

// The length of name without its last character: a character of UTF-8 takes
// up to four bytes, and cutting one in two would make a name no system
// shows. Bytes that form no such character count one each.
std::size_t withoutLastCharacter(std::string_view name) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(name[i]); };
  const std::size_t end = name.size();
  if ((byte(end - 1) & 0xC0) != 0x80) return end - 1;  // not the end of a longer character
  for (std::size_t length = 2; length <= 4 && length <= end; ++length) {
    const unsigned char lead = byte(end - length);
    if ((lead & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return expected == length ? end - length : end - 1;
  }
  return end - 1;
}

}  // namespace

std::string tableFileName(std::string_view auxFileName) {
  for (const std::string_view suffix : {".gz", ".bz2", ".xz", ".zst"}) {
    if (auxFileName.size() > suffix.size() && auxFileName.ends_with(suffix)) {
      auxFileName.remove_suffix(suffix.size());
      break;
    }
  }
  for (int i = 0; i < 4 && !auxFileName.empty(); ++i) {
    auxFileName = auxFileName.substr(0, withoutLastCharacter(auxFileName));
  }
  return std::string(auxFileName) + ".mgx";
}

}  // namespace tabrix
