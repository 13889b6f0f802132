#include "input/archive_members.h"

#include <cstddef>

namespace tabrix {

ArchiveKind archiveKindOf(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (bytes.starts_with("PK\x03\x04"sv) || bytes.starts_with("PK\x05\x06"sv)) return ArchiveKind::Zip;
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

bool isAuxMemberName(std::string_view name) {
  // Suffixes are compared without regard to letter case: run.AUX and
  // x.Aux.GZ are aux files too.
  const auto endsWith = [&name](std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    const std::string_view end = name.substr(name.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
      const char c = end[i];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != suffix[i]) return false;
    }
    return true;
  };
  for (const std::string_view suffix : {".gz", ".bz2", ".xz", ".zst"}) {
    if (endsWith(suffix)) {
      name.remove_suffix(suffix.size());
      break;
    }
  }
  return name.size() > 4 && endsWith(".aux");
}

}  // namespace tabrix
