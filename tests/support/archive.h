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

}  // namespace tabrix::testing
