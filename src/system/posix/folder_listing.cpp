// The entries of a folder on POSIX systems.
#include "system/folder_listing.h"

#include <cerrno>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace tabrix {
namespace {

// Lists a folder and sorts its entries into kinds. The type that readdir reports settles most
// kinds without another system call; links and unknown types are looked up by path. Entries are
// appended, so those read before a failure stay in the vector.
FolderEntry::Kind kindOf(const std::string& path, unsigned char type) {
  struct stat info {};
  if (type == DT_UNKNOWN || type == DT_LNK) {
    // What the link leads to, or what a file system without types holds.
    if (::lstat(path.c_str(), &info) != 0) return FolderEntry::Kind::Other;
    if (S_ISLNK(info.st_mode)) {
      // stat follows the link where lstat did not; it fails for a link that leads nowhere.
      if (::stat(path.c_str(), &info) != 0) return FolderEntry::Kind::Other;
      if (S_ISDIR(info.st_mode)) return FolderEntry::Kind::LinkToFolder;
      return S_ISREG(info.st_mode) ? FolderEntry::Kind::File : FolderEntry::Kind::Other;
    }
    if (S_ISDIR(info.st_mode)) return FolderEntry::Kind::Folder;
    return S_ISREG(info.st_mode) ? FolderEntry::Kind::File : FolderEntry::Kind::Other;
  }
  if (type == DT_DIR) return FolderEntry::Kind::Folder;
  return type == DT_REG ? FolderEntry::Kind::File : FolderEntry::Kind::Other;
}

}  // namespace

bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries, int& errorNumber) {
  errorNumber = 0;
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
  if (!directory) {
    errorNumber = errno;
    return false;
  }
  const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared each time because a failed lookup in kindOf may have set it.
    errno = 0;
    const dirent* entry = ::readdir(directory.get());
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({name, kindOf(prefix + name, entry->d_type)});
  }
  if (errno != 0) {
    errorNumber = errno;
    return false;
  }
  return true;
}

}  // namespace tabrix
