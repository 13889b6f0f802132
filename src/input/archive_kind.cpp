/*
 * Recognizes tar and zip archives by their leading bytes, and decides by name alone, ignoring
 * ASCII case, which archive members count as aux files.
 */
#include "input/archive_members.h"

#include <cstddef>

namespace tabrix {

ArchiveKind archiveKindOf(std::string_view bytes) {
  using namespace std::string_view_literals;
  // A zip without members starts directly with its end record, PK 5 6.
  if (bytes.starts_with("PK\x03\x04"sv) || bytes.starts_with("PK\x05\x06"sv)) return ArchiveKind::Zip;
  // The five magic bytes at offset 257 end at byte 262, so shorter input is never a tar.
  if (bytes.size() >= 262 && bytes.substr(257, 5) == "ustar") return ArchiveKind::Tar;
  return ArchiveKind::None;
}

std::string_view archiveKindName(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::Tar: return "tar";
    case ArchiveKind::Zip: return "zip";
    case ArchiveKind::None: break;
  }
  return {};
}

bool endsWithIgnoringCase(std::string_view name, std::string_view lowerSuffix) {
  if (name.size() < lowerSuffix.size()) return false;
  const std::string_view end = name.substr(name.size() - lowerSuffix.size());
  for (std::size_t i = 0; i < lowerSuffix.size(); ++i) {
    const char c = end[i];
    // Only the name is folded, so a suffix holding capitals would never match.
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lowerSuffix[i]) return false;
  }
  return true;
}

bool isAuxMemberName(std::string_view name) {
  // At most one compression suffix comes off: "a.aux.gz" passes, "a.aux.gz.xz" does not.
  for (const std::string_view suffix : {".gz", ".bz2", ".xz", ".zst"}) {
    if (endsWithIgnoringCase(name, suffix)) {
      name.remove_suffix(suffix.size());
      break;
    }
  }
  return name.size() > 4 && endsWithIgnoringCase(name, ".aux");
}

}  // namespace tabrix
