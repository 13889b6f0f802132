// A folder given as an input stands for every aux file under it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/name_list.h"
#include "system/folder_listing.h"

namespace tabrix {

// How a folder's entries are listed: listFolder, or a test's own.
using FolderLister =
    std::function<bool(const std::string& folder, std::vector<FolderEntry>& entries, int& errorNumber)>;

// Whether a file found in a folder is read as an aux file: its name ends in
// .aux, plain or compressed (.aux.gz, .aux.bz2, .aux.xz, .aux.zst), or it is
// a tar or zip archive (.tar, .tar.gz, .tgz, .tar.bz2, .tbz2, .tar.xz,
// .txz, .tar.zst, .tzst, .zip), in any letter case.
bool isAuxFileName(std::string_view fileName);

// Adds to found every aux file under folder, in its subfolders too, in the
// byte order of their paths: each named as found, the folder as given, a
// "/" and its path below the folder with "/" between the folders (on
// Windows "\\" for a folder written with "\\" alone). Symbolic
// links to folders are not followed, and hidden entries (their names begin
// with a dot, or the system marks them hidden) are passed over, as are
// other files. Returns the number of files added, or sets problem to the
// message of a folder that cannot be read; a subfolder that cannot be read
// is left out with a warning added to warnings.
std::size_t findAuxFiles(const std::string& folder, const FolderLister& list, NameList& found,
                         std::string& problem, std::vector<std::string>& warnings);

}  // namespace tabrix
