// A folder as an input: every aux file under it, in its subfolders too, in
// the byte order of their paths, each converted as if it had been named.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tabrix_program.h"
#include "support/archive.h"
#include "support/compress.h"

namespace tabrix::testing {
namespace {

const std::string kShortIni = " START\r\n NUM\r\n FILE\r\n NAME\r\n STOP\r\n";

std::string fixture(const std::string& name) {
  return readFile(testData("fixtures/" + name + ".aux"));
}

// A tree of runs: aux files in any letter case, compressed and archived,
// in subfolders, beside files that are no aux files, a hidden file and a
// link to a folder elsewhere. Returns the aux files in the byte order of
// their paths.
std::vector<std::string> makeRuns(const TemporaryDirectory& d, bool withLink) {
  namespace fs = std::filesystem;
  for (const char* folder : {"runs/sub/deeper", "runs/a-b", "runs/.cache", "elsewhere"}) {
    fs::create_directories(d.file(folder));
  }
  writeFile(d.file("runs/b.aux"), fixture("closed_shell_propanal"));
  writeFile(d.file("runs/A.AUX"), fixture("symmetric_allene"));
  writeFile(d.file("runs/c.aux.gz"), compress(Compressor::Gzip, fixture("ion_methylammonium")));
  writeFile(d.file("runs/sub/z.aux"), fixture("multi_three_jobs"));
  writeFile(d.file("runs/sub/deeper/t.tar.gz"),
            compress(Compressor::Gzip, makeArchive(ArchiveFormat::Tar,
                                                   {{"m.aux", fixture("cosmo_ethylamine")}})));
  writeFile(d.file("runs/a-b/x.aux"), fixture("pka_butanoic_acid"));
  // Passed over: other files, hidden ones, a folder behind a link.
  writeFile(d.file("runs/notes.txt"), fixture("closed_shell_propanal"));
  writeFile(d.file("runs/old.mgx"), "old table\n");
  writeFile(d.file("runs/.hidden.aux"), fixture("closed_shell_propanal"));
  writeFile(d.file("runs/.cache/y.aux"), fixture("closed_shell_propanal"));
  writeFile(d.file("elsewhere/w.aux"), fixture("closed_shell_propanal"));
  if (withLink) fs::create_directory_symlink("../elsewhere", d.file("runs/linked"));
  return {"runs/A.AUX", "runs/a-b/x.aux", "runs/b.aux", "runs/c.aux.gz",
          "runs/sub/deeper/t.tar.gz", "runs/sub/z.aux"};
}

TEST(FolderInput, GivesTheTableOfItsAuxFilesNamedInTheOrderOfTheirPaths) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  // Wine shows a link to a folder as the folder itself.
  const std::vector<std::string> files = makeRuns(d, !windowsTarget());
  const RunResult folder = runTabrix(d, {"-o", "folder.mgx", "runs"});
  EXPECT_EQ(folder.exitStatus, 0) << folder.standardError;
  EXPECT_EQ(folder.standardError, "");
  std::vector<std::string> named = {"-o", "named.mgx"};
  named.insert(named.end(), files.begin(), files.end());
  const RunResult byName = runTabrix(d, named);
  EXPECT_EQ(byName.exitStatus, 0) << byName.standardError;
  const std::string table = readFile(d.file("named.mgx"));
  EXPECT_EQ(readFile(d.file("folder.mgx")), table);
  EXPECT_NE(table.find("\truns/sub/deeper/t.tar.gz:m.aux\t"), std::string::npos) << table;
  // A folder named with its slash, in a list, gives the same table.
  writeFile(d.file("list.txt"), "runs/\n");
  EXPECT_EQ(runTabrix(d, {"-o", "listed.mgx", "--files-from", "list.txt"}).exitStatus, 0);
  EXPECT_EQ(readFile(d.file("listed.mgx")), table);
}

TEST(FolderInput, WithoutOutputGivesEachFileItsOwnTableBesideIt) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  const std::vector<std::string> files = makeRuns(d, false);
  const RunResult result = runTabrix(d, {"-q", "runs"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  for (const char* table : {"runs/A.mgx", "runs/a-b/x.mgx", "runs/b.mgx", "runs/c.mgx",
                            "runs/sub/deeper/t.mgx", "runs/sub/z.mgx"}) {
    EXPECT_TRUE(exists(d.file(table))) << table;
  }
  EXPECT_FALSE(exists(d.file("runs/notes.mgx")));
  EXPECT_FALSE(exists(d.file("runs/.hidden.mgx")));
  EXPECT_EQ(readFile(d.file("runs/old.mgx")), "old table\n");
  // The same table as the file named alone.
  EXPECT_EQ(runTabrix(d, {"-o", "z.mgx", "runs/sub/z.aux"}).exitStatus, 0);
  EXPECT_EQ(readFile(d.file("runs/sub/z.mgx")), readFile(d.file("z.mgx")));
}

TEST(FolderInput, WithoutAuxFilesRefusesTheRun) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  std::filesystem::create_directories(d.file("empty/sub"));
  writeFile(d.file("empty/notes.txt"), "notes\n");
  writeFile(d.file("a.aux"), fixture("closed_shell_propanal"));
  const RunResult result = runTabrix(d, {"-o", "all.mgx", "a.aux", "empty"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            "Tabrix: The folder 'empty' holds no AUX file (*.aux, compressed or in an archive), nor "
            "do its subfolders\n");
  EXPECT_FALSE(exists(d.file("all.mgx")));
}

// cmd and PowerShell pass a pattern on as typed: the Windows build expands
// it as a POSIX shell would (name order, folders matched standing for their
// files), and one that matches nothing is an error naming it. A POSIX shell
// expands patterns itself, so there the program takes the name as it is.
TEST(NamePatterns, ExpandOnWindowsAsAShellWould) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  makeRuns(d, false);
  writeFile(d.file("b.aux"), fixture("uhf_hydroxymethyl_radical"));
  writeFile(d.file("a.aux"), fixture("older_method_mndo_butanone"));
  const RunResult pattern = runTabrix(d, {"-o", "pattern.mgx", "*.aux", "runs\\*.aux"});
  const RunResult missing = runTabrix(d, {"-o", "none.mgx", "a.aux", "*.none"});
  if (!windowsTarget()) {
    EXPECT_EQ(pattern.exitStatus, 1);
    EXPECT_EQ(pattern.standardError.substr(0, 32), "Tabrix: AUX file '*.aux' does no");
    return;
  }
  EXPECT_EQ(pattern.exitStatus, 0) << pattern.standardError;
  EXPECT_EQ(runTabrix(d, {"-o", "named.mgx", "a.aux", "b.aux", "runs\\A.AUX", "runs\\b.aux"}).exitStatus, 0);
  EXPECT_EQ(readFile(d.file("pattern.mgx")), readFile(d.file("named.mgx")));
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.standardError, "Tabrix: No file matches '*.none'\n");
  EXPECT_FALSE(exists(d.file("none.mgx")));
  // A folder matched stands for its aux files.
  EXPECT_EQ(runTabrix(d, {"-o", "folders.mgx", "run?"}).exitStatus, 0);
  EXPECT_EQ(runTabrix(d, {"-o", "folder.mgx", "runs"}).exitStatus, 0);
  EXPECT_EQ(readFile(d.file("folders.mgx")), readFile(d.file("folder.mgx")));
  // A folder written with backslashes alone gives its files so written.
  EXPECT_EQ(runTabrix(d, {"-o", "backslashes.mgx", "runs\\sub"}).exitStatus, 0);
  EXPECT_NE(readFile(d.file("backslashes.mgx")).find("\truns\\sub\\deeper\\t.tar.gz:m.aux\t"),
            std::string::npos)
      << readFile(d.file("backslashes.mgx"));
}

}  // namespace
}  // namespace tabrix::testing
