// The entries of a folder, for the folders given as inputs and the
// patterns the Windows command line leaves to the program.
#pragma once

#include <string>
#include <vector>

namespace tabrix {

struct FolderEntry {
  enum class Kind {
    File,          // a file, or a symbolic link to one
    Folder,        // a folder, not a link to one
    LinkToFolder,  // a symbolic link (or junction) to a folder: not followed
    Other,         // a link that leads nowhere, a device, a socket
  };
  std::string name;  // the entry's own name, without its folder
  Kind kind = Kind::Other;
  // Hidden by the system's own mark (Windows' hidden and system files, such
  // as "System Volume Information"); a name that begins with a dot is
  // hidden on every system, whatever this says.
  bool hidden = false;
};

// Every entry of the folder but "." and "..", in the order the system gives
// them. False, with the system's error, when the folder cannot be read.
bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries, int& errorNumber);

}  // namespace tabrix
