// The installed program and its manual page: `cmake --install` and the
// Debian package both put them where users look, and the manual page lists
// every property and every message of the program.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "cli/messages.h"
#include "table/column_table.h"
#include "e2e/tabrix_program.h"

namespace tabrix::testing {
namespace {

// Checks the manual page source against the program's own tables of properties and messages, then
// installs the program in two ways and runs what was installed. For the manual, both sides are
// brought to the same plain form, the page by removing its markup and each message by filling its
// fields with capital words, and then searched as strings. The install tests work from the build
// tree at TABRIX_BINARY_DIR, put a tree into a temporary directory and pass it to shared helpers
// that convert a fixture and follow the lower-case links. The package test also compares the
// Depends field with the libraries the binary is linked to.
const std::string kManual = std::string(TABRIX_SOURCE_DIR) + "/doc/Tabrix.1";

// The manual page's text as a reader sees it: font changes, escapes and
// macro names gone, white space folded.
std::string manualText() {
  std::string text;
  for (std::string line : [] {
         std::vector<std::string> lines;
         std::string all = readFile(kManual);
         std::size_t start = 0;
         // Only text ended by a newline becomes a line. The step moves start first, because the
         // next search begins from it.
         for (std::size_t end = all.find('\n'); end != std::string::npos;
              start = end + 1, end = all.find('\n', start)) {
           lines.push_back(all.substr(start, end - start));
         }
         return lines;
       }()) {
    // A macro line keeps its arguments: ".SH NAME" becomes "NAME", and a macro that stands alone
    // becomes an empty line.
    if (!line.empty() && line[0] == '.') {
      const std::size_t blank = line.find(' ');
      line = blank == std::string::npos ? "" : line.substr(blank + 1);
    }
    // The line end becomes a blank, so a message broken over two source lines is still found as
    // one string.
    text += line + " ";
  }
  // The order matters. The quotation mark comes last, so that it also removes the marks that \(lq
  // and \(rq have just become, and \e comes after the font changes, so that the backslash it
  // leaves does not start a new one.
  for (const auto& [escape, plain] : std::vector<std::pair<std::string, std::string>>{
           {"\\fB", ""}, {"\\fI", ""}, {"\\fR", ""}, {"\\fP", ""}, {"\\(aq", "'"},
           {"\\(lq", "\""}, {"\\(rq", "\""}, {"\\(bu", ""}, {"\\-", "-"}, {"\\e", "\\"},
           {"\\&", ""}, {"\"", ""}}) {
    // The search goes on behind the inserted text, which is therefore not read again: "\ee"
    // becomes "\e" and stays so. After an empty replacement it goes on at the same place and finds
    // an escape that follows directly.
    for (std::size_t at = text.find(escape); at != std::string::npos;
         at = text.find(escape, at + plain.size())) {
      text.replace(at, escape.size(), plain);
    }
  }
  std::string folded;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\t';
    // Keeps the first blank of a run and drops the others, with a tab counted as a blank: "a",
    // blank, tab, "b" becomes "a b".
    if (!blank || folded.empty() || folded.back() != ' ') folded += blank ? ' ' : c;
  }
  return folded;
}

// Gives a message the form it has in manualText's result, so that a plain substring search can
// compare the two.
std::string withPlaceholders(std::string_view message) {
  std::string text = messages::fill(message, {.file = "FILE",
                                              .table = "TABLE",
                                              .reason = "REASON",
                                              .line = "LINE",
                                              .text = "TEXT",
                                              .property = "PROPERTY",
                                              .program = "PROGRAM"});
  // The page's text is read without its quotation marks.
  std::erase(text, '"');
  return text;
}

// A substring search leaves order and section free; a name that is part of a longer one is found
// there too.
TEST(ManualPage, ListsEveryPropertyAndEveryMessage) {
  const std::string text = manualText();
  for (const Property& property : kColumnTable) {
    EXPECT_NE(text.find(std::string(property.name)), std::string::npos) << property.name;
  }
  // Spans give the message arrays one common type whatever their lengths, so one loop can walk
  // them all.
  for (const auto& messages :
       {std::span<const std::string_view>(messages::kConversionMessages),
        std::span<const std::string_view>(messages::kCommandLineMessages),
        std::span<const std::string_view>(messages::kUsageLines),
        std::span<const std::string_view>(messages::kConversionWarnings),
        std::span<const std::string_view>(messages::kCommandLineWarnings)}) {
    for (const std::string_view message : messages) {
      EXPECT_NE(text.find(withPlaceholders(message)), std::string::npos) << message;
    }
  }
}

TEST(ManualPage, RendersWithoutWarnings) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "no groff";
  TemporaryDirectory d;
  // -ww turns every groff warning on and -z drops the formatted output. Warnings go to standard
  // error and need not change the exit status, so both are checked.
  const RunResult result = runProgram("/bin/sh", {"-c", "groff -ww -z -man " + kManual}, {d.path()});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
}

// Writes its own Tabrix.ini and input into d, replacing those of an earlier call, so one directory
// can serve several programs in turn.
void expectInstalledProgramConverts(const std::string& program, const TemporaryDirectory& d) {
  writeFile(d.file("Tabrix.ini"), readFile(testData("all-columns.ini")));
  writeFile(d.file("multi.aux"), readFile(testData("fixtures/multi_three_jobs.aux")));
  const RunResult result = runProgram(program, {"multi.aux"}, {d.path()});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(d.file("multi.mgx")), readFile(testData("expected/multi_three_jobs.all.mgx")));
}

// cmake --install of the build into prefix.
RunResult installUnder(const std::string& prefix, const TemporaryDirectory& d) {
  // The single quotes keep a path with blanks in one piece; neither path may hold a single quote
  // itself. --prefix takes the place of the prefix chosen when the build was configured.
  return runProgram("/bin/sh",
                    {"-c", "cmake --install '" TABRIX_BINARY_DIR "' --prefix '" + prefix + "'"},
                    {d.path()});
}

TEST(Install, PutsTheProgramAndTheManualPageUnderThePrefix) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  const RunResult install = installUnder(d.file("prefix"), d);
  // ASSERT ends the test here, since the checks below read files that only a finished install
  // provides.
  ASSERT_EQ(install.exitStatus, 0) << install.standardError;
  EXPECT_EQ(readFile(d.file("prefix/share/man/man1/Tabrix.1")), readFile(kManual));
  expectInstalledProgramConverts(d.file("prefix/bin/Tabrix"), d);
}

// The package is tabrix, so the lower-case name runs the program and opens
// its manual page: links beside them, relative, so that they hold wherever
// the prefix is moved.
void expectLowerCaseLinks(const std::string& root) {
  namespace fs = std::filesystem;
  // is_symlink looks at the link itself, not at its target, and read_symlink throws on anything
  // that is not a link, hence ASSERT before it. A failed ASSERT leaves only this function; the
  // calling test goes on.
  ASSERT_TRUE(fs::is_symlink(root + "/bin/tabrix"));
  EXPECT_EQ(fs::read_symlink(root + "/bin/tabrix"), fs::path("Tabrix"));
  ASSERT_TRUE(fs::is_symlink(root + "/share/man/man1/tabrix.1"));
  EXPECT_EQ(fs::read_symlink(root + "/share/man/man1/tabrix.1"), fs::path("Tabrix.1"));
  EXPECT_EQ(readFile(root + "/share/man/man1/tabrix.1"), readFile(kManual));
}

TEST(Install, PutsTheLowerCaseNamesBesideTheProgramAndTheManualPage) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  const RunResult install = installUnder(d.file("prefix"), d);
  ASSERT_EQ(install.exitStatus, 0) << install.standardError;
  expectLowerCaseLinks(d.file("prefix"));
  // Started through the link, so the link must lead to the executable.
  expectInstalledProgramConverts(d.file("prefix/bin/tabrix"), d);
}

// The names of the packages a Depends field lists, alternatives included,
// without their versions.
std::set<std::string> packageNames(const std::string& depends) {
  std::set<std::string> names;
  std::size_t start = 0;
  // "libc6 (>= 2.34), a | b" gives libc6, a and b. Entries of nothing but blanks are skipped.
  while (start < depends.size()) {
    std::size_t end = depends.find_first_of(",|", start);
    if (end == std::string::npos) end = depends.size();
    const std::string entry = depends.substr(start, end - start);
    const std::size_t first = entry.find_first_not_of(" \n");
    if (first != std::string::npos) {
      // The name ends at a blank, a bracket, a line end or the colon before an architecture:
      // "libc6:amd64" gives "libc6". Without any of these, find_first_of gives npos and substr
      // takes the rest of the entry.
      names.insert(entry.substr(first, entry.find_first_of(" (:\n", first) - first));
    }
    start = end + 1;
  }
  return names;
}

// The packages of this machine that hold a file named `library`, as
// dpkg-query prints them ("libc6:amd64, libc6:i386: /lib/...").
std::set<std::string> packagesHolding(const std::string& library, const TemporaryDirectory& d) {
  const RunResult query =
      runProgram("/bin/sh", {"-c", "dpkg-query -S '*/" + library + "' 2>/dev/null"}, {d.path()});
  std::set<std::string> owners;
  std::size_t start = 0;
  for (std::size_t end = query.standardOutput.find('\n'); end != std::string::npos;
       start = end + 1, end = query.standardOutput.find('\n', start)) {
    const std::string line = query.standardOutput.substr(start, end - start);
    const std::size_t path = line.find(": /");
    // A diversion line also holds ": /", but the words before it are no package names. The blank
    // in ": /" keeps the colon of "libc6:amd64" from being taken for the end of the list.
    if (line.starts_with("diversion ") || path == std::string::npos) continue;
    for (const std::string& name : packageNames(line.substr(0, path))) owners.insert(name);
  }
  return owners;
}

// Unpacks the package into a folder with dpkg-deb -x instead of installing it, so neither root
// rights nor the machine's package database are touched.
TEST(Install, TheDebianPackageInstallsAndRuns) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  if (std::system("command -v dpkg-deb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no dpkg-deb";
  TemporaryDirectory d;
  const RunResult pack = runProgram(
      "/bin/sh", {"-c", "cpack -G DEB -B '" + d.file("package") + "' >/dev/null"}, {TABRIX_BINARY_DIR});
  ASSERT_EQ(pack.exitStatus, 0) << pack.standardError;
  // Extraction with -x prints nothing, so standard output holds the Depends field alone, which
  // packageNames reads further down.
  const RunResult info = runProgram(
      "/bin/sh", {"-c", "dpkg-deb -f package/tabrix_*.deb Depends && dpkg-deb -x package/tabrix_*.deb root"},
      {d.path()});
  ASSERT_EQ(info.exitStatus, 0) << info.standardError;
  EXPECT_NE(info.standardOutput.find("libstdc++6"), std::string::npos);
  EXPECT_TRUE(exists(d.file("root/usr/share/man/man1/Tabrix.1")));
  // The documentation where Debian packages keep it: an example there
  // converts to the table beside it.
  const std::string doc = d.file("root/usr/share/doc/tabrix");
  EXPECT_TRUE(exists(doc + "/README.md"));
  EXPECT_NE(readFile(doc + "/copyright").find("Upstream-Name: Tabrix"), std::string::npos);
  const std::string example = doc + "/examples/propanal";
  const RunResult converted = runProgram(d.file("root/usr/bin/Tabrix"), {"propanal.aux"}, {example});
  EXPECT_EQ(converted.exitStatus, 0) << converted.standardError;
  EXPECT_EQ(readFile(example + "/propanal.mgx"), readFile(example + "/propanal.expected.mgx"));
  expectInstalledProgramConverts(d.file("root/usr/bin/Tabrix"), d);
  expectLowerCaseLinks(d.file("root/usr"));
  expectInstalledProgramConverts(d.file("root/usr/bin/tabrix"), d);

  // Depends names, for every shared library the program links, a package
  // that holds it, so that installing the package brings them all.
  const std::set<std::string> depends = packageNames(info.standardOutput);
  // NEEDED entries are the libraries the binary itself names, not those that these load in turn.
  const RunResult needed = runProgram(
      "/bin/sh", {"-c", "objdump -p root/usr/bin/Tabrix | awk '$1 == \"NEEDED\" { print $2 }'"},
      {d.path()});
  ASSERT_EQ(needed.exitStatus, 0) << needed.standardError;
  // The pipe's status is that of awk, so a failed objdump shows only as missing output, which this
  // check catches.
  ASSERT_NE(needed.standardOutput.find("libc.so"), std::string::npos) << needed.standardOutput;
  std::size_t start = 0;
  for (std::size_t end = needed.standardOutput.find('\n'); end != std::string::npos;
       start = end + 1, end = needed.standardOutput.find('\n', start)) {
    const std::string library = needed.standardOutput.substr(start, end - start);
    const std::set<std::string> owners = packagesHolding(library, d);
    EXPECT_FALSE(owners.empty()) << library << " belongs to no package, so Depends cannot name it";
    // Several packages may hold a file of the same name; one of them in Depends is enough.
    EXPECT_TRUE(std::ranges::any_of(owners, [&](const std::string& owner) { return depends.contains(owner); }))
        << library << " is held by " << ::testing::PrintToString(owners) << ", none of which is in Depends: "
        << info.standardOutput;
  }
}

}  // namespace
}  // namespace tabrix::testing
