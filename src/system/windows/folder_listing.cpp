// The entries of a folder on Windows.
#include "system/folder_listing.h"

#include <cwchar>

#include "system/windows_names.h"

namespace tabrix {

// Appends to entries without clearing it. When the listing breaks off part way, the result is
// false but the entries found so far remain.
bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries, int& errorNumber) {
  errorNumber = 0;
  const bool separated = folder.ends_with('/') || folder.ends_with('\\') || folder.ends_with(':');
  const std::wstring pattern = wide(folder + (separated ? "*" : "\\*"));
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return true;  // an empty drive's root
    errorNumber = static_cast<int>(error);
    return false;
  }
  // FindFirstFileExW has already filled found with the first entry, so the body runs before
  // FindNextFileW is asked; continue also goes on to that call.
  do {
    const std::wstring_view name(found.cFileName, std::wcslen(found.cFileName));
    if (name == L"." || name == L"..") continue;
    FolderEntry entry{narrow(name.data(), static_cast<int>(name.size())), FolderEntry::Kind::File};
    const DWORD attributes = found.dwFileAttributes;
    entry.hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    // dwReserved0 holds a reparse tag only when the reparse attribute is set, hence the order of
    // the test below. A symbolic link to a file lacks the directory attribute and stays
    // Kind::File.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // A symbolic link or a junction leads elsewhere; other reparse points
      // (a OneDrive folder's, say) are folders of their own.
      const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                        IsReparseTagNameSurrogate(found.dwReserved0);
      entry.kind = link ? FolderEntry::Kind::LinkToFolder : FolderEntry::Kind::Folder;
    } else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
      entry.kind = FolderEntry::Kind::Other;
    }
    entries.push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  // Read before FindClose, which may change the last error. Running out of entries is the normal
  // end.
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    errorNumber = static_cast<int>(error);
    return false;
  }
  return true;
}

}  // namespace tabrix
