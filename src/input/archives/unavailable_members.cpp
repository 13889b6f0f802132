// This build reads no archives: libarchive was not there when it was built.
#include "input/archive_members.h"

namespace tabrix {

std::unique_ptr<ArchiveMembers> openArchive(std::unique_ptr<ByteReader>, ArchiveRereader) {
  return nullptr;
}

}  // namespace tabrix
