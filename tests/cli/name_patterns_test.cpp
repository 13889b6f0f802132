// Patterns expanded as a POSIX shell expands them, for the Windows command
// line: the matching rules and the expansion over a tree of folders.
#include "cli/name_patterns.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tabrix {
namespace {

TEST(NamePattern, MatchesAsAShellDoes) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"a.aux", "*.aux", true},        {"a.aux.gz", "*.aux", false},   {"a.aux", "*", true},
      {"", "*", true},                 {"abc", "a?c", true},           {"ac", "a?c", false},
      {"a\xC3\xA9" "c", "a?c", true},  {"b.aux", "[abc].aux", true},   {"d.aux", "[a-c].aux", false},
      {"d.aux", "[!a-c].aux", true},   {"d.aux", "[^abc].aux", true},  {"].aux", "[]].aux", true},
      {"[.aux", "[.aux", true},        {"run12.aux", "run*2*.aux", true}, {"run1.aux", "run*2*.aux", false},
      {".hidden.aux", "*.aux", false}, {".hidden.aux", ".*.aux", true}, {".a", "?a", false},
      {"aaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*c", false},  // a star tries each place once
      // Characters, not bytes: a star gives back a whole character, and a
      // bracket lists characters.
      {"\xE2\x82\xAC.aux", "*??.aux", false},  {"\xE2\x82\xAC.aux", "*?.aux", true},
      {"\xC3\xA9.aux", "[\xC3\xA9].aux", true}, {"\xC3\xA9.aux", "[!a].aux", true},
      {"\xC3\xA9.aux", "[a-z].aux", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchesNamePattern(c.name, c.pattern, false), c.matches) << c.name << " " << c.pattern;
  }
  EXPECT_FALSE(matchesNamePattern("A.AUX", "*.aux", false));
  EXPECT_TRUE(matchesNamePattern("A.AUX", "*.aux", true));
  // Ignoring letter case applies to the ends of a range too, not just to plain characters.
  EXPECT_TRUE(matchesNamePattern("B.aux", "[a-c].aux", true));
}

TEST(NamePattern, ExpandsOverFoldersInByteOrder) {
  using Kind = FolderEntry::Kind;
  // The keys are the folders as the expansion asks for them: "." when the pattern names none,
  // otherwise the path with the separator the pattern used, which is why runs is listed twice.
  // Entries are deliberately unsorted, so the order must come from the expansion.
  const std::map<std::string, std::vector<FolderEntry>> tree = {
      {".", {{"b.aux", Kind::File}, {"a.aux", Kind::File}, {"runs", Kind::Folder}, {"c.txt", Kind::File},
             {"Run [A]", Kind::Folder},
             {"A.AUX", Kind::File}, {"r2", Kind::LinkToFolder}, {".h.aux", Kind::File}}},
      {"runs\\", {{"x.aux", Kind::File}, {"sub", Kind::Folder}, {"w.aux", Kind::File}}},
      {"runs/", {{"x.aux", Kind::File}, {"sub", Kind::Folder}, {"w.aux", Kind::File}}},
      {"runs\\sub\\", {{"y.aux", Kind::File}}},
      {"r2\\", {{"z.aux", Kind::File}}},
      {"C:\\data\\", {{"d.aux", Kind::File}}},
      {"Run [A]\\", {{"r.aux", Kind::File}}},
  };
  // A folder outside the map reports failure. For "missing\*.aux" this simply yields no names.
  const FolderLister list = [&](const std::string& folder, std::vector<FolderEntry>& entries, int& error) {
    const auto found = tree.find(folder);
    if (found == tree.end()) {
      error = 2;
      return false;
    }
    entries = found->second;
    return true;
  };
  struct Case {
    const char* pattern;
    bool ignoreCase;
    std::vector<std::string> names;
  };
  // Byte order holds even when case is ignored, so "A.AUX" comes before "a.aux". A star stays
  // within one folder, so "*\*.aux" does not reach runs\sub, but it does follow the link r2.
  const std::vector<Case> cases = {
      {"*.aux", false, {"a.aux", "b.aux"}},
      {"*.aux", true, {"A.AUX", "a.aux", "b.aux"}},
      {"runs\\*.aux", true, {"runs\\w.aux", "runs\\x.aux"}},
      {"runs/*.aux", true, {"runs/w.aux", "runs/x.aux"}},
      {"*\\*.aux", true, {"Run [A]\\r.aux", "r2\\z.aux", "runs\\w.aux", "runs\\x.aux"}},
      {"runs\\*\\y.aux", true, {"runs\\sub\\y.aux"}},
      {"r*\\x.aux", true, {"runs\\x.aux"}},  // the name after the pattern must be there
      {"r*", true, {"Run [A]", "r2", "runs"}},  // folders too, which stand for their files
      {"C:\\data\\?.aux", true, {"C:\\data\\d.aux"}},
      {"Run [A]\\*.aux", true, {"Run [A]\\r.aux"}},  // a "[" of the name's own
      {"*.mgx", true, {}},
      {"missing\\*.aux", true, {}},
  };
  for (const Case& c : cases) {
    // A name already in the vector must stay first and not be counted: expansion appends its own
    // names and returns how many. Sorting the whole vector would move "before" behind "A.AUX".
    std::vector<std::string> names = {"before"};
    EXPECT_EQ(expandNamePattern(c.pattern, list, c.ignoreCase, true, names), c.names.size()) << c.pattern;
    names.erase(names.begin());
    EXPECT_EQ(names, c.names) << c.pattern;
  }
}

}  // namespace
}  // namespace tabrix
