// An input as Tabrix takes it: an aux file, plain or compressed, or an
// archive of aux files, told apart by the first bytes.
#pragma once

#include <memory>
#include <string_view>

#include "input/archive_members.h"
#include "input/aux_input.h"
#include "system/file_handle.h"

namespace tabrix {

struct OpenedInput {
  std::unique_ptr<AuxInput> aux;            // an aux file,
  std::unique_ptr<ArchiveMembers> archive;  // or an archive of them,
  ArchiveKind unreadableArchive = ArchiveKind::None;  // or an archive this build cannot read
};

// Opens what stands behind an open file (a file or standard input).
OpenedInput openInput(FileHandle file, InputSharing sharing = InputSharing::Alone);

// An aux input read from a reader (an archive's member, say), decompressed
// when its first bytes show a compressed file.
std::unique_ptr<AuxInput> auxInputOf(std::unique_ptr<ByteReader> reader,
                                     InputSharing sharing = InputSharing::Alone);

}  // namespace tabrix
