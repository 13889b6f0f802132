// Writing tar and zip archives of test data in memory, with libarchive, so
// that no outside program is needed.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tabrix::testing {

enum class ArchiveFormat { Tar, TarGz, Zip };

// The archive of the members (name, contents), in this order.
std::string makeArchive(ArchiveFormat format,
                        const std::vector<std::pair<std::string, std::string>>& members);

// A member of a tar: a file, or a hard link (linkTo names the file it links
// to, and it has no bytes of its own, as tar writes a file's second name).
struct TarMember {
  std::string name;
  std::string contents;
  std::string linkTo = {};
};

std::string makeTar(const std::vector<TarMember>& members);

}  // namespace tabrix::testing
