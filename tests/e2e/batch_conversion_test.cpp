// Many aux files in one run: a table each, or one table of all of them
// (-o) with NUM counted across the table and FILE naming each row's file;
// lists of names, archives, and the same table however many files are
// converted at once.
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tabrix_program.h"
#include "support/archive.h"
#include "support/compress.h"

namespace tabrix::testing {
namespace {

// Each name stands for an aux file under fixtures and a table under expected, so a new entry needs
// both. The order decides which fixture a test gets when it picks one by index.
const std::vector<std::string> kFixtures = {
    "ci_excited_propynal",     "closed_shell_propanal",      "cosmo_ethylamine",
    "ion_methylammonium",      "multi_three_jobs",           "older_method_mndo_butanone",
    "pka_butanoic_acid",       "symmetric_allene",           "uhf_hydroxymethyl_radical",
};

std::string fixture(const std::string& name) {
  return readFile(testData("fixtures/" + name + ".aux"));
}
// The default selection is the table with every column, so symmetric_allene is read from
// expected/symmetric_allene.all.mgx. Runs compared with it must use all-columns.ini.
std::string expectedTable(const std::string& name, const std::string& selection = "all") {
  return readFile(testData("expected/" + name + "." + selection + ".mgx"));
}

// Every column, and FILE after them.
std::string allColumnsAndFile() {
  std::string ini = readFile(testData("all-columns.ini"));
  // The new line has to stand before STOP, since names after it are not read. Being the last
  // selected line, it makes FILE the last column, which joinedTable counts on. The file must
  // contain " STOP", because insert throws when given npos.
  const std::size_t stop = ini.find(" STOP");
  return ini.insert(stop, "  FILE\r\n");
}

// NUM, FILE and NAME, for tables that are easy to read in a test.
const std::string kShortIni = " START\r\n NUM\r\n FILE\r\n NAME\r\n STOP\r\n";

// Only text closed by CR LF counts as a line: "a" CR LF "b" gives just "a". A table that loses its
// last line end therefore comes out one line short.
std::vector<std::string> lines(const std::string& table) {
  std::vector<std::string> result;
  for (std::size_t at = 0; at < table.size();) {
    const std::size_t end = table.find("\r\n", at);
    if (end == std::string::npos) break;
    result.push_back(table.substr(at, end - at));
    // Steps over both bytes of the line end.
    at = end + 2;
  }
  return result;
}

// The single tables of the files joined, as one table of all of them must
// be: the header lines once, every row with NUM counted across the table
// (NUM is the first column) and the file's name in a last FILE column.
std::string joinedTable(const std::vector<std::pair<std::string, std::string>>& tables) {
  std::string joined;
  std::size_t number = 0;
  for (const auto& [fileName, table] : tables) {
    const std::vector<std::string> rows = lines(table);
    // Every table must have its two header lines, as they are indexed without a check. Only those
    // of the first table are used, and the second gets a "-" for the added column.
    if (joined.empty()) joined = rows[0] + "\tFILE\r\n" + rows[1] + "\t-\r\n";
    for (std::size_t i = 2; i < rows.size(); ++i) {
      const std::string& row = rows[i];
      // The row is kept from its first tab on, which drops the number it had in its own table. A
      // row numbered 1 that comes fourth overall thus gets 4 in front and the file name behind.
      joined += std::to_string(++number) + row.substr(row.find('\t')) + "\t" + fileName + "\r\n";
    }
  }
  return joined;
}

// The expected table is put together from the stored single tables, not from another run, so an
// error shared by all job counts would still show.
TEST(CombinedTable, OfTheFixturesIsTheirSingleTablesJoinedWithFileAndNumRenumbered) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), allColumnsAndFile());
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> tables;
  for (const std::string& name : kFixtures) {
    writeFile(d.file(name + ".aux"), fixture(name));
    arguments.push_back(name + ".aux");
    tables.emplace_back(name + ".aux", expectedTable(name));
  }
  const std::string expected = joinedTable(tables);
  // The rows are written in the order given, whatever the number of files
  // converted at once: the table is the same, byte for byte.
  for (const std::string jobs : {"1", "8"}) {
    std::vector<std::string> run = {"-j", jobs, "-o", "all.mgx"};
    // The files go in fixture order, the same order in which the expected rows were joined.
    run.insert(run.end(), arguments.begin(), arguments.end());
    const RunResult result = runTabrix(d, run);
    EXPECT_EQ(result.exitStatus, 0) << jobs;
    EXPECT_EQ(result.standardOutput, "") << jobs;
    EXPECT_EQ(result.standardError, "") << jobs;
    const std::string table = readFile(d.file("all.mgx"));
    // The tables are compared as a plain condition, so that a failure prints what firstDifference
    // finds and not both tables in full.
    EXPECT_TRUE(table == expected) << "-j " << jobs << ": " << firstDifference(expected, table);
  }
}

TEST(CombinedTable, IsTheSameForAnyNumberOfJobsWhenFilesDifferInSize) {
  // Files of very different sizes finish out of order on several threads.
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  std::string big;
  for (int i = 0; i < 400; ++i) big += fixture("multi_three_jobs");
  std::vector<std::string> arguments = {"-o", "all.mgx"};
  for (int i = 0; i < 40; ++i) {
    std::string name = std::to_string(i);
    name.insert(0, 1, 'f').append(".aux");
    writeFile(d.file(name), i % 7 == 0 ? big : fixture(kFixtures[i % kFixtures.size()]));
    arguments.push_back(name);
  }
  std::string first;
  for (const std::string jobs : {"1", "3", "8"}) {
    std::vector<std::string> run = {"--jobs=" + jobs};
    run.insert(run.end(), arguments.begin(), arguments.end());
    const RunResult result = runTabrix(d, run);
    ASSERT_EQ(result.exitStatus, 0) << jobs << ": " << result.standardError;
    const std::string table = readFile(d.file("all.mgx"));
    if (first.empty()) {
      first = table;
      // 6 files of 1200 rows, 34 of the fixtures' rows, and NUM counts on.
      const std::vector<std::string> rows = lines(table);
      EXPECT_EQ(rows[2], "1\tf0.aux\t2-Butene");
      EXPECT_EQ(rows.back().substr(0, rows.back().find('\t', rows.back().find('\t') + 1)),
                std::to_string(rows.size() - 2) + "\tf39.aux");
    } else {
      EXPECT_TRUE(table == first) << "-j " << jobs << ": " << firstDifference(first, table);
    }
  }
}

TEST(OneFileOfManyMolecules, GivesTheSameTableOnAnyNumberOfThreads) {
  // Blocks are converted in batches on several threads and their rows
  // written in file order; a block too large to be copied is converted by
  // the thread that writes, between the batches before and after it.
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), readFile(testData("all-columns.ini")));
  std::string many;
  std::string expected;
  // Runs on through all rounds and fixtures, because they all end up in one file and so in one
  // table.
  std::int64_t number = 0;
  for (int round = 0; round < 30; ++round) {
    for (const std::string& name : kFixtures) {
      many += fixture(name);
      const std::vector<std::string> rows = lines(expectedTable(name));
      if (expected.empty()) expected = rows[0] + "\r\n" + rows[1] + "\r\n";
      for (std::size_t i = 2; i < rows.size(); ++i) {
        // Renumbers as joinedTable does, but adds no FILE cell, since this run uses the columns
        // without FILE.
        expected += std::to_string(++number) + rows[i].substr(rows[i].find('\t')) + "\r\n";
      }
    }
  }
  writeFile(d.file("many.aux"), many);
  // The same file with a block of over 8 MB in its middle.
  std::string padded = many;
  // Finds the first start line in the second half of the text, so that ordinary blocks lie on both
  // sides of the large one.
  const std::size_t middle = padded.find(" START OF KYRAL FILE", padded.size() / 2);
  ASSERT_NE(middle, std::string::npos);
  // Grows to at least 9 * 1048576 = 9437184 bytes, which is over the 8 MB however the block around
  // it is measured.
  std::string padding;
  while (padding.size() < (std::size_t{9} << 20)) padding += " padding of a large block\n";
  // Goes in at the beginning of the line that holds the start text, so no existing line is split.
  padded.insert(padded.rfind('\n', middle) + 1, padding);
  writeFile(d.file("padded.aux"), padded);

  // No stored table exists for the padded file, so the run with one job sets the reference and the
  // later ones must match it.
  std::string paddedTable;
  for (const std::string jobs : {"1", "2", "5"}) {
    const RunResult result = runTabrix(d, {"-j", jobs, "many.aux"});
    EXPECT_EQ(result.exitStatus, 0) << jobs;
    EXPECT_EQ(result.standardOutput + result.standardError, "") << jobs;
    // Without -o the table is named after the aux file. Each round overwrites it, so it has to be
    // read before the next run.
    const std::string table = readFile(d.file("many.mgx"));
    EXPECT_TRUE(table == expected) << "-j " << jobs << ": " << firstDifference(expected, table);

    ASSERT_EQ(runTabrix(d, {"-j", jobs, "padded.aux"}).exitStatus, 0) << jobs;
    const std::string table2 = readFile(d.file("padded.mgx"));
    if (paddedTable.empty()) {
      paddedTable = table2;
      // The padding contains no start line and so adds no molecule: the table must have as many
      // lines as that of the file without padding.
      EXPECT_EQ(lines(table2).size(), lines(expected).size());
    } else {
      EXPECT_TRUE(table2 == paddedTable)
          << "-j " << jobs << ": " << firstDifference(paddedTable, table2);
    }
  }
}

TEST(ManyFiles, EachGetsItsOwnTableAndAFailingOneLetsTheOthersGoOn) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), readFile(testData("all-columns.ini")));
  writeFile(d.file("a.aux"), fixture("closed_shell_propanal"));
  writeFile(d.file("empty.aux"), "");
  writeFile(d.file("c.aux"), fixture("multi_three_jobs"));
  writeFile(d.file("empty.mgx"), "an old table\r\n");
  const RunResult result = runTabrix(d, {"a.aux", "missing.aux", "empty.aux", "c.aux"});
  EXPECT_EQ(result.exitStatus, 1);
  // The messages in the order of the files, after the note that standard
  // output (a pipe here) gets no table.
  EXPECT_EQ(result.standardError,
            messageLines({"note: the 4 AUX files get a table each, beside them, and standard "
                          "output none; for one table of all, name it with -o (-o all.mgx, or -o "
                          "- for standard output)",
                          "AUX file 'missing.aux' does not exist",
                          "AUX file 'empty.aux' exists, but does not contain any lines"}));
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_TRUE(readFile(d.file("a.mgx")) == expectedTable("closed_shell_propanal"));
  EXPECT_TRUE(readFile(d.file("c.mgx")) == expectedTable("multi_three_jobs"));
  EXPECT_EQ(readFile(d.file("empty.mgx")), "an old table\r\n");
  EXPECT_FALSE(exists(d.file("missing.mgx")));
}

TEST(CombinedTable, AFailingFileIsNamedAndAddsNoRow) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  writeFile(d.file("a.aux"), fixture("closed_shell_propanal"));
  writeFile(d.file("c.aux"), fixture("multi_three_jobs"));
  // Cut off inside its compressed data: read part way, then failed.
  const std::string packed = compress(Compressor::Gzip, fixture("multi_three_jobs"));
  writeFile(d.file("cut.aux.gz"), packed.substr(0, packed.size() / 2));
  const RunResult result = runTabrix(d, {"-o", "all.mgx", "a.aux", "cut.aux.gz", "nothing.aux", "c.aux"});
  EXPECT_EQ(result.exitStatus, 1);
  // Only the first 53 characters are compared, which leaves the rest of the message open. The
  // number must be changed together with the text.
  EXPECT_EQ(result.standardError.substr(0, 53),
            "Tabrix: AUX file 'cut.aux.gz' could not be decompress");
  // The line feed in front means that this message starts a line after another one, so it cannot
  // be the first. That keeps the messages in the order of the files.
  EXPECT_NE(result.standardError.find("\nTabrix: AUX file 'nothing.aux' does not exist\n"),
            std::string::npos);
  // The numbers run from 1 to 2 across the two failed files: a file that fails uses up no number,
  // even when part of it had been read.
  EXPECT_EQ(readFile(d.file("all.mgx")),
            "NUM\tFILE\tNAME\r\n-\t-\t-\r\n"
            "1\ta.aux\tPropanal\r\n"
            "2\tc.aux\t2-Butene\r\n"
            "3\tc.aux\tPyridazine\r\n"
            "4\tc.aux\tPropyl radical\r\n");
}

// When some files succeed the table is replaced in spite of the failures; only when none does is
// the old one left alone.
TEST(CombinedTable, WhenEveryFileFailsTheOldTableIsKept) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  writeFile(d.file("all.mgx"), "an old table\r\n");
  const RunResult result = runTabrix(d, {"-o", "all.mgx", "x.aux", "y.aux"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, messageLines({"AUX file 'x.aux' does not exist",
                                                "AUX file 'y.aux' does not exist"}));
  EXPECT_EQ(readFile(d.file("all.mgx")), "an old table\r\n");
}

TEST(CombinedTable, ThatIsOneOfTheAuxFilesIsRefusedAndNothingIsWritten) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  writeFile(d.file("a.aux"), fixture("closed_shell_propanal"));
  writeFile(d.file("b.aux"), fixture("symmetric_allene"));
  // The clash is with the second aux file, so comparing the output name with the first one alone
  // would not find it.
  const RunResult result = runTabrix(d, {"-o", "b.aux", "a.aux", "b.aux"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            messageLines({"The output file 'b.aux' is the AUX file itself; nothing was written"}));
  EXPECT_EQ(readFile(d.file("b.aux")), fixture("symmetric_allene"));
  // The refusal covers the whole run: the good file a.aux does not get a table of its own instead.
  EXPECT_FALSE(exists(d.file("a.mgx")));
}

TEST(CombinedTable, GoesToStandardOutputWithMessagesOnStandardError) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  writeFile(d.file("a.aux"), fixture("closed_shell_propanal"));
  RunOptions options;
  options.standardOutputIsData = true;
  options.standardInput = fixture("symmetric_allene");
  // The dash has two meanings here: after -o it is standard output, and among the files it is
  // standard input. The missing file between the two inputs shows that its message stays out of
  // the table.
  const RunResult result = runTabrix(d, {"-o", "-", "a.aux", "gone.aux", "-"}, options);
  EXPECT_EQ(result.exitStatus, 1);
  // Standard input has no file name, so its FILE cell holds the dash it was given as.
  EXPECT_EQ(result.standardOutput,
            "NUM\tFILE\tNAME\r\n-\t-\t-\r\n1\ta.aux\tPropanal\r\n2\t-\tAllene\r\n");
  EXPECT_EQ(result.standardError, messageLines({"AUX file 'gone.aux' does not exist"}));
}

TEST(FilesFrom, ReadsNamesOneALineFromAFileOrStandardInput) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  writeFile(d.file("a.aux"), fixture("closed_shell_propanal"));
  writeFile(d.file("b c.aux"), fixture("symmetric_allene"));
  // Line ends of either kind, empty lines passed over, blanks kept in names;
  // the list's names come after those of the command line.
  const std::string list = "b c.aux\r\n\r\n\na.aux";
  const std::string expected =
      "NUM\tFILE\tNAME\r\n-\t-\t-\r\n1\ta.aux\tPropanal\r\n2\tb c.aux\tAllene\r\n"
      "3\ta.aux\tPropanal\r\n";
  writeFile(d.file("list.txt"), list);
  // The name on the command line comes first although it is written after the list option. The
  // list names a.aux again, and a file named twice is converted twice, giving rows 1 and 3.
  RunResult result = runTabrix(d, {"-o", "all.mgx", "--files-from", "list.txt", "a.aux"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(d.file("all.mgx")), expected);

  RunOptions options;
  options.standardInput = list;
  // The same list through standard input, with the value joined to the option by "=", must give
  // the same table.
  result = runTabrix(d, {"--files-from=-", "-o", "piped.mgx", "a.aux"}, options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(d.file("piped.mgx")), expected);

  // Without -o, each file of the list gets its own table.
  result = runTabrix(d, {"--files-from", "list.txt"});
  EXPECT_EQ(result.exitStatus, 0);
  // In a table of its own the file is numbered from 1, while in the combined table it had 2.
  EXPECT_EQ(readFile(d.file("b c.mgx")), "NUM\tFILE\tNAME\r\n-\t-\t-\r\n1\tb c.aux\tAllene\r\n");
}

// A name may hold a line feed, a carriage return or a tab (on the command
// line and in an archive): the FILE cell shows each as a blank, so that the
// row stays one line of as many cells as the header.
TEST(CombinedTable, ControlCharactersInNamesBecomeBlanksInTheFileCell) {
  // Windows does not allow these characters in file names, so the input could not be created
  // there.
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  writeFile(d.file("line\nfeed.aux"), fixture("closed_shell_propanal"));
  writeFile(d.file("runs.tar"), makeArchive(ArchiveFormat::Tar,
                                            {{"tab\tand\rreturn.aux", fixture("symmetric_allene")}}));
  const RunResult result = runTabrix(d, {"-o", "all.mgx", "line\nfeed.aux", "runs.tar"});
  EXPECT_EQ(result.exitStatus, 0);
  // A member is shown as the archive's name, a colon and the member's name. The control characters
  // are replaced in the member part as well as in plain file names.
  EXPECT_EQ(readFile(d.file("all.mgx")),
            "NUM\tFILE\tNAME\r\n-\t-\t-\r\n1\tline feed.aux\tPropanal\r\n"
            "2\truns.tar:tab and return.aux\tAllene\r\n");
}

TEST(FilesFrom, ProblemsWithTheListAreNamed) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  writeFile(d.file("a.aux"), fixture("closed_shell_propanal"));
  writeFile(d.file("all.mgx"), "an old table\r\n");
  // The readable a.aux is named as well, so the old table is not kept merely for want of input.
  RunResult result = runTabrix(d, {"-o", "all.mgx", "--files-from", "nolist.txt", "a.aux"});
  EXPECT_EQ(result.exitStatus, 1);
  // Compares the first 52 characters and leaves out the reason that follows them.
  EXPECT_EQ(result.standardError.substr(0, 52),
            "Tabrix: The list of files 'nolist.txt' cannot be rea");
  // The list is part of the table's files: without it the table is not
  // whole, and the old one stays.
  EXPECT_EQ(readFile(d.file("all.mgx")), "an old table\r\n");

  // A binary file is no list: it is not held in memory whole.
  writeFile(d.file("binary.dat"), std::string(200000, 'x'));
  // The file is one line of 200000 characters without a line end, so the reader has to give up on
  // length and cannot wait for the line to finish.
  result = runTabrix(d, {"-o", "all.mgx", "--files-from", "binary.dat"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            messageLines({"The list of files 'binary.dat' cannot be read: a line is longer than "
                          "any file name; is it a list of names?"}));

  RunOptions options;
  options.standardInput = "a.aux\n";
  // Standard input is claimed twice, as the list and as an aux file. Whichever read it first would
  // leave nothing for the other, so the run is refused.
  result = runTabrix(d, {"--files-from", "-", "-"}, options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            messageLines({"Standard input can be read only once: name '-' once, as an AUX file "
                          "or as the list of files"}));
}

// The name is used for the file on disk and in the expected messages. It has to begin with
// "runs.", because the tests read the table from runs.mgx.
struct ArchiveCase {
  std::string name;
  ArchiveFormat format;
};

class Archive : public ::testing::TestWithParam<ArchiveCase> {};

// What the archive holds: aux files plain and compressed, in a folder too,
// and a file that is no aux file.
std::vector<std::pair<std::string, std::string>> archiveMembers() {
  // The order is deliberately not alphabetical, so members sorted by name would fail the test. The
  // aux members give 1 + 3 + 1 = 5 rows, and the text file gives none.
  return {
      {"run/propanal.aux", fixture("closed_shell_propanal")},
      {"run/readme.txt", "not an aux file\n"},
      {"run/jobs.aux.gz", compress(Compressor::Gzip, fixture("multi_three_jobs"))},
      {"allene.aux", fixture("symmetric_allene")},
  };
}

TEST_P(Archive, ContributesEachAuxMemberInArchiveOrder) {
  const ArchiveCase& c = GetParam();
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  writeFile(d.file(c.name), makeArchive(c.format, archiveMembers()));
  writeFile(d.file("a.aux"), fixture("ci_excited_propynal"));
  const RunResult result = runTabrix(d, {"-o", "all.mgx", "a.aux", c.name});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  const std::string p = c.name + ":run/";
  EXPECT_EQ(readFile(d.file("all.mgx")),
            "NUM\tFILE\tNAME\r\n-\t-\t-\r\n"
            "1\ta.aux\tPropynal, second root\r\n"
            "2\t" + p + "propanal.aux\tPropanal\r\n"
            "3\t" + p + "jobs.aux.gz\t2-Butene\r\n"
            "4\t" + p + "jobs.aux.gz\tPyridazine\r\n"
            "5\t" + p + "jobs.aux.gz\tPropyl radical\r\n"
            "6\t" + c.name + ":allene.aux\tAllene\r\n");

  // Alone, the archive gives one table named after it.
  ASSERT_EQ(runTabrix(d, {c.name}).exitStatus, 0);
  EXPECT_EQ(lines(readFile(d.file("runs.mgx"))).size(), 2u + 5u);
  EXPECT_EQ(lines(readFile(d.file("runs.mgx")))[6], "5\t" + c.name + ":allene.aux\tAllene");
}

TEST_P(Archive, AFailingMemberIsNamedAndTheOthersGoOn) {
  const ArchiveCase& c = GetParam();
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  const std::string packed = compress(Compressor::Gzip, fixture("multi_three_jobs"));
  writeFile(d.file(c.name),
            makeArchive(c.format, {{"a.aux", fixture("closed_shell_propanal")},
                                   {"cut.aux.gz", packed.substr(0, packed.size() / 2)},
                                   {"empty.aux", ""},
                                   {"b.aux", fixture("symmetric_allene")}}));
  const RunResult result = runTabrix(d, {c.name});
  EXPECT_EQ(result.exitStatus, 1);
  const std::string& messages = result.standardError;
  EXPECT_NE(messages.find("AUX file '" + c.name + ":cut.aux.gz' could not be decompressed"),
            std::string::npos)
      << messages;
  EXPECT_NE(messages.find("AUX file '" + c.name +
                          ":empty.aux' exists, but does not contain any lines\n"),
            std::string::npos)
      << messages;
  EXPECT_EQ(readFile(d.file("runs.mgx")),
            "NUM\tFILE\tNAME\r\n-\t-\t-\r\n"
            "1\t" + c.name + ":a.aux\tPropanal\r\n"
            "2\t" + c.name + ":b.aux\tAllene\r\n");
}

INSTANTIATE_TEST_SUITE_P(Formats, Archive,
                         ::testing::Values(ArchiveCase{"runs.tar.gz", ArchiveFormat::TarGz},
                                           ArchiveCase{"runs.zip", ArchiveFormat::Zip},
                                           ArchiveCase{"runs.tar", ArchiveFormat::Tar}),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the dots are taken out: runs.tar.gz becomes runstargz.
                           std::string name = info.param.name;
                           std::erase(name, '.');
                           return name;
                         });

// A member whose bytes cannot be had fails alone, named as a member, and
// a symbolic link named *.aux is told rather than passed over in silence.
TEST(Archive, AMemberThatCannotBeReadFailsAloneAndLinksAreTold) {
  const std::string propanal = fixture("closed_shell_propanal");
  std::string zip = withSizesInLocalHeaders(makeArchive(
      ArchiveFormat::ZipStored, {{"a.aux", propanal}, {"b.aux", propanal}, {"c.aux", propanal}}));
  // A byte of b.aux's title changed, which its CRC no longer matches.
  const std::size_t title = zip.find("Propanal", zip.find("b.aux"));
  zip[title] = 'p';
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  writeFile(d.file("z.zip"), zip);
  writeFile(d.file("l.tar"), makeTar({{"a.aux", propanal}, {"l.aux", "", "", "a.aux"}}));
  const RunResult result = runTabrix(d, {"-o", "all.mgx", "z.zip", "l.tar"});
  EXPECT_EQ(result.exitStatus, 1);
  const std::string console = unwrapped(result.standardError);
  EXPECT_NE(console.find("Tabrix: AUX file 'z.zip:b.aux' could not be read from its archive: "),
            std::string::npos)
      << console;
  EXPECT_NE(console.find("Tabrix: warning: AUX file 'l.tar:l.aux' is a symbolic link (to "
                         "'a.aux'), which was passed over"),
            std::string::npos)
      << console;
  EXPECT_EQ(readFile(d.file("all.mgx")),
            "NUM\tFILE\tNAME\r\n-\t-\t-\r\n1\tz.zip:a.aux\tPropanal\r\n"
            "2\tz.zip:c.aux\tPropanal\r\n3\tl.tar:a.aux\tPropanal\r\n");
}

TEST(Archive, ThatIsCutOffKeepsTheMembersReadBefore) {
  // A large member after the first, of numbers that compress no better
  // than real ones, so that a cut half way through the compressed bytes
  // falls after the blocks that hold the first member.
  std::string big = fixture("multi_three_jobs");
  std::mt19937 random(3);
  while (big.size() < 2'000'000) {
    big += " # ";
    big += std::to_string(random());
    big += " 0.5\n";
  }
  const std::string tar = makeArchive(
      ArchiveFormat::Tar, {{"a.aux", fixture("closed_shell_propanal")}, {"big.aux", big}});
  struct Case {
    std::string name;
    std::string bytes;  // whole
    std::string failure;  // what the message says after the name
  };
  const Case cases[] = {
      {"cut.tar", tar, "could not be read as an archive: Truncated tar archive"},
      {"cut.tar.gz", compress(Compressor::Gzip, tar),
       "could not be decompressed: the compressed data is cut off"},
      {"cut.tar.zst", compress(Compressor::Zstd, tar),
       "could not be decompressed: the compressed data is cut off"},
  };
  for (const Case& c : cases) {
    TemporaryDirectory d;
    writeFile(d.file("Tabrix.ini"), kShortIni);
    writeFile(d.file(c.name), c.bytes.substr(0, c.bytes.size() / 2));
    const RunResult result = runTabrix(d, {"-o", "all.mgx", c.name});
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    EXPECT_NE(unwrapped(result.standardOutput + result.standardError)
                  .find("AUX file '" + c.name + "' " + c.failure),
              std::string::npos)
        << c.name << ": " << result.standardOutput << result.standardError;
    EXPECT_EQ(readFile(d.file("all.mgx")),
              "NUM\tFILE\tNAME\r\n-\t-\t-\r\n1\t" + c.name + ":a.aux\tPropanal\r\n")
        << c.name;
  }
}

TEST(Archive, WithoutAuxFilesIsNamedInAWarning) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  writeFile(d.file("notes.zip"), makeArchive(ArchiveFormat::Zip, {{"notes.txt", "text\n"}}));
  const RunResult result = runTabrix(d, {"notes.zip"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError,
            "Tabrix: warning: AUX file 'notes.zip' is an archive without an aux file (no member "
            "named *.aux)\n");
  EXPECT_EQ(readFile(d.file("notes.mgx")), "");
}

}  // namespace
}  // namespace tabrix::testing
