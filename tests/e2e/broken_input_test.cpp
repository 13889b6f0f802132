// Broken and unusual aux files: each gives a clear message or a correct
// table, never a crash, and the aux file is never changed.
#include <string>

#include <gtest/gtest.h>

#include "e2e/tabrix_program.h"
#include "support/sanitizers.h"
#include "support/table_cells.h"

namespace tabrix::testing {
namespace {

struct Converted {
  RunResult result;
  std::string table;
};

// Converts an aux file with every property selected and checks that the
// aux file is left as it was.
Converted convertWithAllColumns(const std::string& aux) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), readFile(testData("all-columns.ini")));
  writeFile(d.file("in.aux"), aux);
  Converted converted{runTabrix(d, {"in.aux"}), readFile(d.file("in.mgx"))};
  EXPECT_EQ(readFile(d.file("in.aux")), aux);
  // A block without KYRAL's closing line is a job cut off, which is told,
  // with the count of such jobs at the end, and so are lines ended by
  // carriage returns alone; nothing else is.
  std::string told = converted.result.standardError;
  for (std::size_t at = 0; at < told.size();) {
    const std::size_t end = told.find('\n', at);
    const std::string line = told.substr(at, end - at);
    const bool cutOff = line.find("AUX file 'in.aux' molecule") != std::string::npos &&
                        line.find("the job was cut off") != std::string::npos;
    const bool counted = line.find(" jobs were cut off") != std::string::npos;
    const bool carriageReturns =
        line.find("AUX file 'in.aux' uses carriage returns alone as line ends") != std::string::npos;
    EXPECT_TRUE(cutOff || counted || carriageReturns) << line;
    at = end == std::string::npos ? told.size() : end + 1;
  }
  return converted;
}

std::size_t lineCount(const std::string& table) {
  std::size_t lines = 0;
  for (std::size_t at = table.find("\r\n"); at != std::string::npos; at = table.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

TEST(BrokenInput, ASingleHugeLineWithoutLineEnd) {
  std::string aux = " START OF KYRAL FILE TITLE=\"huge\" ";
  aux.append(100u << 20, '7');
  const Converted c = convertWithAllColumns(aux);
  EXPECT_EQ(c.result.exitStatus, 0);
  EXPECT_EQ(lineCount(c.table), 3u);
  // Only 120 characters count; the line runs on past them, so the title
  // runs from the quote to the last of them.
  const std::string line120 = aux.substr(0, 120);
  const std::size_t quote = line120.find('"');
  EXPECT_EQ(dataCells(c.table)[1], line120.substr(quote + 1, 120 - (quote + 1)));
}

TEST(BrokenInput, BinaryBytesWithNuls) {
  std::string aux = " START OF KYRAL FILE\n TITLE=\"a";
  aux += '\0';
  aux += "b\"\n";
  for (int i = 0; i < 256; ++i) aux += static_cast<char>(i);
  aux += "\n HEAT_OF_FORMATION=\x01\x02-5.5\n";
  const Converted c = convertWithAllColumns(aux);
  EXPECT_EQ(c.result.exitStatus, 0);
  const std::vector<std::string> cells = dataCells(c.table);
  ASSERT_EQ(cells.size(), 32u);  // every row has as many cells as the header
  EXPECT_EQ(cells[1], "a b");  // the NUL byte became a blank
  EXPECT_EQ(cells[2], "-5.5");
}

TEST(BrokenInput, LinesEndingInCarriageReturnOnly) {
  // Without a line feed the whole file is one line, seen through its first
  // 120 characters: one molecule whose only candidate line is that line.
  const Converted c = convertWithAllColumns(
      " START OF KYRAL FILE\r TITLE=\"cr\"\r HEAT_OF_FORMATION=-1.0\r");
  EXPECT_EQ(c.result.exitStatus, 0);
  // The user is told why the values are missing.
  EXPECT_NE(c.result.standardError.find("AUX file 'in.aux' uses carriage returns alone as line ends"),
            std::string::npos)
      << c.result.standardError;
  const std::vector<std::string> cells = dataCells(c.table);
  ASSERT_EQ(cells.size(), 32u);  // the carriage returns of the title became blanks
  EXPECT_EQ(cells[1], "cr\"  HEAT_OF_FORMATION=-1.0");
}

TEST(BrokenInput, FileTruncatedInTheMiddleOfAnArrayBlock) {
  const std::string full = readFile(testData("fixtures/closed_shell_propanal.aux"));
  const std::string aux = full.substr(0, full.find("0.0000 0.0000 0.0000 0.0000 0.0000 0.0000"));
  const Converted c = convertWithAllColumns(aux);
  EXPECT_EQ(c.result.exitStatus, 0);
  const std::vector<std::string> cells = dataCells(c.table);
  ASSERT_EQ(cells.size(), 32u);
  EXPECT_EQ(cells[1], "Propanal");
  // Ten occupancies of 2 are all the block still holds: every level is
  // doubly occupied, so there is a HOMO and no LUMO.
  EXPECT_EQ(cells[13], "-10.149");
  EXPECT_EQ(cells[14], "0.");
  EXPECT_EQ(cells[15], "0.");  // no gap without a LUMO
}

// Files that once took many times their size in memory convert under an
// address-space limit (ulimit -v) far below that.
TEST(BrokenInput, HugeLinesAndBlocksConvertUnderAMemoryLimit) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
#ifdef TABRIX_UNDER_SANITIZER
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space";
#else
  struct Case {
    std::string name;
    std::string ini;
    std::string aux;
    std::string table;
  };
  const std::string template_ = readFile(testData("template.ini"));
  std::string numbers = " START OF KYRAL FILE\n TITLE=\"one block\"\n"
                        " MOLECULAR_ORBITAL_OCCUPANCIES[999999999]=\n EIGENVALUES[999999999]=\n";
  while (numbers.size() < (48u << 20)) numbers += " 2.0000 2.0000 2.0000 2.0000 2.0000 2.0000\n";
  numbers += " END OF KYRAL FILE\n";
  const std::vector<Case> cases = {
      {"a Tabrix.ini line of 160 MB", std::string(160u << 20, 'x') + "\n" + template_,
       " START OF KYRAL FILE\n TITLE=\"t\"\n END OF KYRAL FILE\n", "NAME\tCOMMENT\r\n-\t-\r\nt\t\r\n"},
      {"a block of 48 MB of numbers under two huge counts", template_, numbers,
       "NAME\tCOMMENT\r\n-\t-\r\none block\t\r\n"},
  };
  for (const Case& c : cases) {
    TemporaryDirectory d;
    writeFile(d.file("Tabrix.ini"), c.ini);
    writeFile(d.file("in.aux"), c.aux);
    RunOptions limits;
    limits.addressSpaceLimit = 200u << 20;
    const RunResult result = runTabrix(d, {"in.aux"}, limits);
    EXPECT_EQ(result.exitStatus, 0) << c.name;
    EXPECT_EQ(result.standardOutput + result.standardError, "") << c.name;
    EXPECT_EQ(readFile(d.file("in.mgx")), c.table) << c.name;
  }
#endif
}

TEST(BrokenInput, EveryBlockAnnouncingAHugeCountKeepsItsOwnNumbers) {
  // Each block is cut off after its HOMO: its lists must not take the
  // numbers of the blocks after it.
  std::string aux;
  for (int k = 1; k <= 3; ++k) {
    const std::string e = std::to_string(-10 * k);
    aux += " START OF KYRAL FILE\n EIGENVALUES[999999999]=\n " + e + " " + e + ".5\n"
           " MOLECULAR_ORBITAL_OCCUPANCIES[999999999]=\n 2 2\n";
  }
  const Converted c = convertWithAllColumns(aux);
  EXPECT_EQ(c.result.exitStatus, 0);
  ASSERT_EQ(lineCount(c.table), 5u);
  const std::vector<std::string> expectedHomo = {"-10.5", "-20.5", "-30.5"};
  std::size_t at = c.table.find("\r\n", c.table.find("\r\n") + 2) + 2;
  for (const std::string& homo : expectedHomo) {
    const std::size_t end = c.table.find("\r\n", at);
    const std::vector<std::string> cells = dataCells("\r\n\r\n" + c.table.substr(at, end - at + 2));
    ASSERT_EQ(cells.size(), 32u);
    EXPECT_EQ(cells[13], homo);
    EXPECT_EQ(cells[14], "0.");  // no LUMO
    EXPECT_EQ(cells[15], "0.");  // and so no gap
    EXPECT_EQ(cells[18], "0.");  // no SOMO
    at = end + 2;
  }
}

}  // namespace
}  // namespace tabrix::testing
