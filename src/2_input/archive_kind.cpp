/*
 * Tells zip and tar by their leading bytes, and an aux file by its member name.
 */
#include "input/archive_members.h"

namespace tabrix {

ArchiveKind archiveKindOf(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (bytes.starts_with("PK\x03\x04"sv) || bytes.starts_with("PK\x05\x06"sv)) return ArchiveKind::Zip;
  // The magic ends at 257 + 5 = 262; the size test also keeps substr from throwing on short input.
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
  // At most one suffix goes: "a.aux.gz" passes, "a.aux.gz.xz" does not.
  for (const std::string_view suffix : {".gz", ".bz2", ".xz", ".zst"}) {
    if (name.ends_with(suffix)) {
      name.remove_suffix(suffix.size());
      break;
    }
  }
  return name.size() > 4 && name.ends_with(".aux");
}

}  // namespace tabrix
