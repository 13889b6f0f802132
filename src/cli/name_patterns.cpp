#include "cli/name_patterns.h"

#include <algorithm>
#include <string>

namespace tabrix {
namespace {

// One character of a UTF-8 text at `at`, and its length; a byte that starts
// no well-formed sequence stands for itself.
char32_t characterAt(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = static_cast<unsigned char>(text[at]);
  std::size_t size = 1;
  char32_t value = byte;
  if (byte >= 0xC2 && byte < 0xE0) {
    size = 2;
    value = byte & 0x1Fu;
  } else if (byte >= 0xE0 && byte < 0xF0) {
    size = 3;
    value = byte & 0x0Fu;
  } else if (byte >= 0xF0 && byte < 0xF5) {
    size = 4;
    value = byte & 0x07u;
  }
  if (size > 1) {
    bool wellFormed = at + size <= text.size();
    for (std::size_t i = 1; wellFormed && i < size; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      wellFormed = (next & 0xC0u) == 0x80u;
      value = (value << 6) | (next & 0x3Fu);
    }
    if (!wellFormed) {
      size = 1;
      value = byte;
    }
  }
  length = size;
  return value;
}

char32_t folded(char32_t c, bool ignoreCase) {
  return ignoreCase && c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

// Matches the bracket expression that starts at pattern[p] ("[") against
// the character c; sets end past its "]". False, with end at p, when the
// "[" opens no complete expression (and so stands for itself).
bool matchesBracket(std::string_view pattern, std::size_t p, char32_t c, bool ignoreCase,
                    std::size_t& end) {
  std::size_t at = p + 1;
  const bool negated = at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^');
  if (negated) ++at;
  const char32_t x = folded(c, ignoreCase);
  bool matched = false;
  for (bool first = true; at < pattern.size() && (pattern[at] != ']' || first); first = false) {
    std::size_t length = 0;
    const char32_t low = characterAt(pattern, at, length);
    at += length;
    if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
      const char32_t high = characterAt(pattern, at + 1, length);
      at += 1 + length;
      matched |= (low <= c && c <= high) ||
                 (folded(low, ignoreCase) <= x && x <= folded(high, ignoreCase));
    } else {
      matched |= folded(low, ignoreCase) == x;
    }
  }
  if (at >= pattern.size()) {
    end = p;
    return false;
  }
  end = at + 1;
  return matched != negated;
}

// The pattern that matches the text alone: each "*", "?" and "[" in
// brackets of its own.
std::string escaped(std::string_view text) {
  std::string pattern;
  for (const char c : text) {
    if (c == '*' || c == '?' || c == '[') {
      pattern.append(1, '[').append(1, c).append(1, ']');
    } else {
      pattern += c;
    }
  }
  return pattern;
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
    std::size_t length = 0;
    const char32_t c = characterAt(name, n, length);
    if (p < pattern.size()) {
      if (pattern[p] == '*') {
        starPattern = ++p;
        starName = n;
        continue;
      }
      if (pattern[p] == '?') {
        n += length;
        ++p;
        continue;
      }
      std::size_t end = p;
      if (pattern[p] == '[' && matchesBracket(pattern, p, c, ignoreCase, end)) {
        n += length;
        p = end;
        continue;
      }
      std::size_t patternLength = 0;
      if (end == p && folded(characterAt(pattern, p, patternLength), ignoreCase) == folded(c, ignoreCase)) {
        n += length;
        p += patternLength;
        continue;
      }
    }
    // A mismatch: the last "*" takes one character more, if there was one.
    if (starPattern == std::string_view::npos) return false;
    p = starPattern;
    characterAt(name, starName, length);
    starName += length;
    n = starName;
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
        // A name that holds a "[" of its own matches itself too ("Run [A]").
        if (matchesNamePattern(entry.name, component, ignoreCase) ||
            (entry.name.size() == component.size() &&
             matchesNamePattern(entry.name, escaped(component), ignoreCase))) {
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
