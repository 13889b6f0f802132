#include "cli/name_patterns.h"

#include <algorithm>

namespace tabrix {
namespace {

char folded(char c, bool ignoreCase) {
  return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The length of the UTF-8 character that starts with byte c (1 for a byte
// that starts none).
std::size_t characterLength(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0xF0 && byte < 0xF8) return 4;
  if (byte >= 0xE0) return byte < 0xF0 ? 3 : 1;
  if (byte >= 0xC0) return 2;
  return 1;
}

// Matches the bracket expression that starts at pattern[p] ("[") against
// the character c; sets end past its "]". False, with end at p, when the
// "[" opens no complete expression (and so stands for itself).
bool matchesBracket(std::string_view pattern, std::size_t p, char c, bool ignoreCase, std::size_t& end) {
  std::size_t at = p + 1;
  const bool negated = at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^');
  if (negated) ++at;
  bool matched = false;
  bool first = true;
  for (; at < pattern.size() && (pattern[at] != ']' || first); first = false) {
    const char low = pattern[at];
    if (at + 2 < pattern.size() && pattern[at + 1] == '-' && pattern[at + 2] != ']') {
      const char high = pattern[at + 2];
      const char x = folded(c, ignoreCase);
      matched |= (folded(low, ignoreCase) <= x && x <= folded(high, ignoreCase)) || (low <= c && c <= high);
      at += 3;
    } else {
      matched |= folded(low, ignoreCase) == folded(c, ignoreCase);
      ++at;
    }
  }
  if (at >= pattern.size()) {
    end = p;
    return false;
  }
  end = at + 1;
  return matched != negated;
}

}  // namespace

bool isNamePattern(std::string_view name) { return name.find_first_of("*?[") != std::string_view::npos; }

bool matchesNamePattern(std::string_view name, std::string_view pattern, bool ignoreCase) {
  if (!name.empty() && name.front() == '.' && (pattern.empty() || pattern.front() != '.')) return false;
  std::size_t n = 0;
  std::size_t p = 0;
  // Where the last "*" was and the name position it was tried at.
  std::size_t starPattern = std::string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size()) {
      const char c = pattern[p];
      if (c == '*') {
        starPattern = ++p;
        starName = n;
        continue;
      }
      if (c == '?') {
        n += std::min(characterLength(name[n]), name.size() - n);
        ++p;
        continue;
      }
      std::size_t end = p;
      if (c == '[' && matchesBracket(pattern, p, name[n], ignoreCase, end)) {
        ++n;
        p = end;
        continue;
      }
      if (end == p && folded(c, ignoreCase) == folded(name[n], ignoreCase)) {
        ++n;
        ++p;
        continue;
      }
    }
    // A mismatch: the last "*" takes one character more, if there was one.
    if (starPattern == std::string_view::npos) return false;
    p = starPattern;
    n = ++starName;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::size_t expandNamePattern(std::string_view pattern, const FolderLister& list, bool ignoreCase,
                              bool backslashSeparates, std::vector<std::string>& names) {
  const auto isSeparator = [&](char c) { return c == '/' || (backslashSeparates && c == '\\'); };
  // The paths matched so far, each with the separators typed after it.
  std::vector<std::string> paths = {""};
  std::size_t at = 0;
  // Separators at the start: the root, or a UNC name's "\\".
  while (at < pattern.size() && isSeparator(pattern[at])) ++at;
  paths.front() = std::string(pattern.substr(0, at));
  std::vector<FolderEntry> entries;
  bool afterPattern = false;
  while (at < pattern.size() && !paths.empty()) {
    std::size_t end = at;
    while (end < pattern.size() && !isSeparator(pattern[end])) ++end;
    std::size_t next = end;
    while (next < pattern.size() && isSeparator(pattern[next])) ++next;
    const std::string_view component = pattern.substr(at, end - at);
    const std::string_view separators = pattern.substr(end, next - end);
    const bool last = next == pattern.size();
    // A name without a pattern is taken as it stands until the first
    // pattern; after it, it must be found in the folders matched.
    afterPattern |= isNamePattern(component);
    const bool literal = !afterPattern || component == "." || component == "..";
    std::vector<std::string> matched;
    for (const std::string& path : paths) {
      if (literal) {
        matched.push_back(path + std::string(component) + std::string(separators));
        continue;
      }
      entries.clear();
      int error = 0;
      if (!list(path.empty() ? "." : path, entries, error)) continue;
      for (const FolderEntry& entry : entries) {
        const bool folder =
            entry.kind == FolderEntry::Kind::Folder || entry.kind == FolderEntry::Kind::LinkToFolder;
        // Before a separator only folders lead on.
        if ((!last || !separators.empty()) && !folder) continue;
        if (matchesNamePattern(entry.name, component, ignoreCase)) {
          matched.push_back(path + entry.name + std::string(separators));
        }
      }
    }
    paths = std::move(matched);
    at = next;
  }
  std::sort(paths.begin(), paths.end());
  for (std::string& path : paths) names.push_back(std::move(path));
  return paths.size();
}

}  // namespace tabrix
