// Titles and comments that name keys or hold the molecule marker: the table
// takes every value from the molecule's own key lines, and the texts only
// show as the name and the comment.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tabrix_program.h"
#include "support/table_cells.h"

namespace tabrix::testing {
namespace {

struct QuotedTexts {
  std::string title;
  std::string comment;
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string joinedRow(const std::vector<std::string>& cells) {
  std::string row;
  for (const std::string& cell : cells) row += (row.empty() ? "" : "\t") + cell;
  return row + "\r\n";
}

// The position of a column among the table's column names, its first line.
std::size_t columnOf(const std::string& table, const std::string& name) {
  std::size_t column = 0;
  std::size_t start = 0;
  const std::size_t end = table.find("\r\n");
  for (std::size_t tab = table.find('\t'); start < end; tab = table.find('\t', start)) {
    if (tab > end) tab = end;
    if (table.compare(start, tab - start, name) == 0) return column;
    ++column;
    start = tab + 1;
  }
  ADD_FAILURE() << "no column " << name;
  return 0;
}

// Propanal, a closed-shell molecule, under titles and comments that name an
// open shell, a heat of formation, a spin and the marker. Its rows must be
// the fixture's row with only NUM, NAME and COMMENT changed: one row per
// molecule, whether the file is read on one thread or cut into chunks at its
// marker lines (it holds more molecules than one chunk).
TEST(QuotedTexts, SupplyNoKeyAndOpenNoMolecule) {
  const std::vector<QuotedTexts> cases = {
      {"ALPHA-D-GLUCOPYRANOSE, CONFORMER 2", "gas phase"},
      {"HEAT_OF_FORMATION:KCAL/MOL=+0.999D+03", "gas phase"},
      {"Propanal", "TOTAL_SPIN=9"},
      {"START OF KYRAL FILE", "START OF KYRAL FILE ALPHA=1"},
  };
  const std::string fixture = readFile(testData("fixtures/closed_shell_propanal.aux"));
  const std::string fixtureTable = readFile(testData("expected/closed_shell_propanal.all.mgx"));
  const std::size_t name = columnOf(fixtureTable, "NAME");
  const std::size_t comment = columnOf(fixtureTable, "COMMENT");
  std::vector<std::string> row = dataCells(fixtureTable);
  ASSERT_EQ(row[name], "Propanal");
  ASSERT_EQ(row[comment], "gas phase");

  std::string aux;
  std::string expected = fixtureTable.substr(0, fixtureTable.find("\r\n1\t") + 2);
  int molecule = 0;
  for (int round = 0; round < 20; ++round) {
    for (const QuotedTexts& c : cases) {
      aux += replaced(replaced(fixture, " TITLE=\"Propanal\"", " TITLE=\"" + c.title + "\""),
                      " COMMENTS=\"gas phase\"", " COMMENTS=\"" + c.comment + "\"");
      row[0] = std::to_string(++molecule);
      row[name] = c.title;
      row[comment] = c.comment;
      expected += joinedRow(row);
    }
  }
  ASSERT_GT(aux.size(), std::size_t{1} << 20);

  TemporaryDirectory directory;
  writeFile(directory.file("quoted.aux"), aux);
  writeFile(directory.file("Tabrix.ini"), readFile(testData("all-columns.ini")));
  for (const char* jobs : {"1", "4"}) {
    const RunResult result = runTabrix(directory, {"-j", jobs, "quoted.aux"});
    EXPECT_EQ(result.exitStatus, 0) << jobs;
    EXPECT_EQ(result.standardError, "") << jobs;
    const std::string actual = readFile(directory.file("quoted.mgx"));
    EXPECT_TRUE(actual == expected) << "-j " << jobs << ": " << firstDifference(expected, actual);
  }
}

}  // namespace
}  // namespace tabrix::testing
