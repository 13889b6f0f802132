#include "cli/folder_inputs.h"

#include <algorithm>
#include <numeric>

#include "cli/messages.h"
#include "input/archive_members.h"
#include "system/system_errors.h"

namespace tabrix {

bool isAuxFileName(std::string_view fileName) {
  static constexpr std::string_view kArchives[] = {".tar",  ".tar.gz", ".tgz",     ".tar.bz2", ".tbz2",
                                                   ".tar.xz", ".txz",  ".tar.zst", ".tzst",    ".zip"};
  return isAuxMemberName(fileName) ||
         std::any_of(std::begin(kArchives), std::end(kArchives), [&](std::string_view ending) {
           return fileName.size() > ending.size() && endsWithIgnoringCase(fileName, ending);
         });
}

std::size_t findAuxFiles(const std::string& folder, const FolderLister& list, NameList& found,
                         std::string& problem, std::vector<std::string>& warnings) {
  // Between folders "/", or on Windows "\\" for a folder written with it
  // alone ("runs\\sub" gives "runs\\sub\\d.aux", and "runs" "runs/d.aux" as on
  // every system).
  char separator = '/';
  bool separated = folder.ends_with('/');
#ifdef _WIN32
  if (folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos) separator = '\\';
  separated = separated || folder.ends_with('\\') || folder.ends_with(':');
#endif
  const std::string prefix = separated ? folder : folder + separator;
  // The paths below the folder, found folder by folder; sorted at the end,
  // so that the order is the paths' and not the walk's.
  NameList paths;
  std::vector<std::string> folders = {""};
  std::vector<FolderEntry> entries;
  while (!folders.empty()) {
    const std::string below = std::move(folders.back());
    folders.pop_back();
    entries.clear();
    int error = 0;
    if (!list(prefix + below, entries, error)) {
      if (below.empty()) {
        problem = messages::fill(messages::kFolderCannotBeRead,
                                 {.file = folder, .reason = systemErrorText(error)});
        return 0;
      }
      // A subfolder the user may not read (lost+found, another user's) is
      // no reason to convert none of the others.
      warnings.push_back(messages::fill(messages::kFolderLeftOut,
                                        {.file = prefix + below.substr(0, below.size() - 1),
                                         .reason = systemErrorText(error)}));
      continue;
    }
    for (const FolderEntry& entry : entries) {
      if (entry.name.empty() || entry.name.front() == '.' || entry.hidden) continue;
      if (entry.kind == FolderEntry::Kind::Folder) {
        folders.push_back(below + entry.name + separator);
      } else if (entry.kind == FolderEntry::Kind::File && isAuxFileName(entry.name)) {
        paths.add(below + entry.name);
      }
    }
  }
  std::vector<std::size_t> order(paths.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return paths[a] < paths[b]; });
  std::string name;
  for (const std::size_t i : order) {
    name.assign(prefix).append(paths[i]);
    found.add(name);
  }
  return order.size();
}

}  // namespace tabrix
