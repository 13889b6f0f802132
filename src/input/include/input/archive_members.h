// The aux files in a tar or zip archive, compressed or not, one after the
// other, each read as a stream: nothing is unpacked to disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/byte_reader.h"

namespace tabrix {

enum class ArchiveKind { None, Tar, Zip };

// The kind of archive that starts with these bytes (decompressed when the
// file is compressed, at least 512 of them for a tar): a zip by its local
// header, a tar by the "ustar" of its first header.
ArchiveKind archiveKindOf(std::string_view firstBytes);
std::string_view archiveKindName(ArchiveKind kind);

// Whether a name ends in suffix (written in lower case) in any letter case
// of its ASCII letters: the suffixes that mark aux files, compression and
// archives are compared so, "run.AUX" and "x.Aux.GZ" as "run.aux".
bool endsWithIgnoringCase(std::string_view name, std::string_view lowerSuffix);

// Whether a member's name marks an aux file: it ends in ".aux", or in ".aux"
// and a compression suffix, in any letter case.
bool isAuxMemberName(std::string_view name);

// The symbolic links named as aux files that an archive's reading passed
// over: the first few, each with its target, and how many in all.
struct PassedLinks {
  static constexpr std::size_t kKept = 5;
  std::vector<std::pair<std::string, std::string>> first;  // name, target
  std::uint64_t count = 0;
};

class ArchiveMembers {
 public:
  virtual ~ArchiveMembers() = default;
  // Moves to the next member that is an aux file, in archive order; false
  // at the archive's end, or when it cannot be read (failure() then says
  // why). A hard link is a member like the file it links to.
  virtual bool next() = 0;
  virtual const std::string& memberName() const = 0;
  // The member's bytes; the reader must be done with before next(). Those
  // of a hard link are the bytes of the file it links to, which came
  // earlier in the archive: the archive is read again up to that file.
  // When that cannot be done, the reader fails with
  // ReadFailure::Kind::HardLink.
  virtual std::unique_ptr<ByteReader> memberBytes() = 0;
  virtual const ReadFailure& failure() const = 0;
  // Bytes of the archive file taken so far, for showing progress.
  virtual std::uint64_t fileBytesRead() const = 0;
  // The symbolic links named *.aux passed over so far: a link is no file,
  // and its target may lie outside the archive.
  virtual const PassedLinks& passedLinks() const = 0;
};

// Gives the archive's bytes again from its first, as source gave them, for
// reading the file of a hard link; empty when they cannot be had again
// (an archive read from a pipe).
using ArchiveRereader = std::function<std::unique_ptr<ByteReader>()>;

// About the memory an archive reader holds besides its source's: its
// buffer, libarchive's state, and zlib's for a zip's deflated members.
inline constexpr std::size_t kArchiveReaderMemory = std::size_t{1} << 20;

// The archive read from source, its first bytes on; nullptr when this
// build cannot read archives.
std::unique_ptr<ArchiveMembers> openArchive(std::unique_ptr<ByteReader> source,
                                            ArchiveRereader reread = {});

}  // namespace tabrix
