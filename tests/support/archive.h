// Writing tar and zip archives of test data in memory, with libarchive, so
// that no outside program is needed.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tabrix::testing {

// ZipStored keeps its members' bytes as they are (none deflated), and
// ZipEncrypted encrypts them with a password.
enum class ArchiveFormat { Tar, TarGz, Zip, ZipStored, ZipEncrypted };

// The archive of the members (name, contents), in this order.
std::string makeArchive(ArchiveFormat format,
                        const std::vector<std::pair<std::string, std::string>>& members);

// A member of a tar: a file, or a hard link (linkTo names the file it links
// to, and it has no bytes of its own, as tar writes a file's second name),
// or a symbolic link to the name of symlinkTo.
struct TarMember {
  std::string name;
  std::string contents;
  std::string linkTo = {};
  std::string symlinkTo = {};
};

std::string makeTar(const std::vector<TarMember>& members);

// The zip with each member's CRC and sizes in its local header and no data
// descriptor after its bytes, as zip(1) writes a zip to a file (libarchive
// writes a stream's): a reader that reads it front to back knows where
// every member ends without reading its bytes. Its central directory is
// left as it was, which such a reader never looks at.
std::string withSizesInLocalHeaders(const std::string& zip);

}  // namespace tabrix::testing
