// What this build reads besides plain aux files: the compressed forms and
// the archives whose libraries it was built with.
#pragma once

#include <string_view>

namespace tabrix {

// The compressed forms this build reads, in the order of their names in
// messages ("gzip, bzip2, xz, zstd"); empty when it reads none.
std::string_view compressedFormsRead();

// Whether this build reads tar and zip archives.
bool archivesRead();

}  // namespace tabrix
