/*
 * Checks the head that tableHead builds for a selection of properties in a given format: its exact
 * text and its evenWithoutRows flag. One test compares literal heads; the other splits the csv and
 * tsv heads back into names and looks for duplicates and lost columns. Both draw on the whole of
 * kColumnTable, so a change to its names or order means changing the expected texts here.
 */
#include "table/table_head.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/catalogue_position.h"

namespace tabrix {
namespace {

using testing::selectionOf;

// Names come in the order of kColumnTable, which is therefore the column order of the two literal
// heads built from this list. The views borrow the names instead of copying them.
std::vector<std::string_view> everyProperty() {
  std::vector<std::string_view> all;
  for (const Property& property : kColumnTable) all.push_back(property.name);
  return all;
}

struct HeadCase {
  std::string name;
  std::vector<std::string_view> selection;
  TableFormat format;
  // The complete head with its line ends: two lines ending in CRLF for Mgx, one ending in a bare
  // LF for Csv and Tsv. With no column selected the line ends still stand.
  std::string lines;
  bool evenWithoutRows;
};

TEST(TableHead, ComesFromTheSelectedColumnsInEachFormat) {
  const std::vector<HeadCase> cases = {
      {"mgx: a line of names and a line of units",
       everyProperty(),
       TableFormat::Mgx,
       "NUM\tNAME\tHEAT OF FORMATION\tHEAT OF FORMATION\tTOTAL ENERGY\tCOMMENT\t"
       "GRADIENT_NORM\tKEYWORDS\tELECTRONIC ENERGY\tCORE-CORE REPULSION\tDIPOLE\t"
       "NO. OF FILLED LEVELS\tIONIZATION POTENTIAL\tHOMO\tLUMO\tHOMO LUMO GAP\t<S>\t<S^2>\t"
       "SOMO\tCOSMO AREA\tCOSMO VOLUME\tMOLECULAR WEIGHT\tNO. OF OPEN LEVELS\tSTATE\t"
       "POINT GROUP\tVERSION\tDATE\tMETHOD\t# SCF\tCPU time\tPKA ATOM\tPKA VALUE\tFILE\t"
       "STATUS\tERROR MESSAGE\tFORMULA\tATOMS\tCHARGE\tMULTIPLICITY\tPOLARIZABILITY\t"
       "ZERO POINT ENERGY\tTEMPERATURE\tHEAT OF FORMATION AT T\tENTHALPY\tENTROPY\t"
       "HEAT CAPACITY\tFREE ENERGY\tLOWEST FREQUENCY\tIMAGINARY FREQUENCIES\r\n"
       "-\t-\tKcal/mol\tKJ/mol\teV\t-\tKcal/mol/Angstrom\t-\teV\teV\tDebye\t-\teV\teV\teV\t"
       "eV\tspin\tspin\teV\tAngstrom^2\tAngstrom^3\tAMU\t-\t-\t-\t-\t-\t-\t-\tsec\t-\t-\t-\t"
       "-\t-\t-\t-\t-\t-\tAngstrom^3\tKcal/mol\tK\tKcal/mol\tcal/mol\tcal/K/mol\tcal/K/mol\t"
       "Kcal/mol\tcm-1\t-\r\n",
       false},
      {"mgx: the selection's order and repeats",
       {"DIPOLE", "NUM", "DIPOLE", "PKA"},
       TableFormat::Mgx,
       "DIPOLE\tNUM\tDIPOLE\tPKA ATOM\tPKA VALUE\r\nDebye\t-\tDebye\t-\t-\r\n",
       false},
      {"mgx: no column", {}, TableFormat::Mgx, "\r\n\r\n", false},
      {"csv: one line of names with their units",
       everyProperty(),
       TableFormat::Csv,
       "NUM,NAME,HEAT OF FORMATION (Kcal/mol),HEAT OF FORMATION (KJ/mol),TOTAL ENERGY (eV),"
       "COMMENT,GRADIENT_NORM (Kcal/mol/Angstrom),KEYWORDS,ELECTRONIC ENERGY (eV),"
       "CORE-CORE REPULSION (eV),DIPOLE (Debye),NO. OF FILLED LEVELS,IONIZATION POTENTIAL (eV),"
       "HOMO (eV),LUMO (eV),HOMO LUMO GAP (eV),<S> (spin),<S^2> (spin),SOMO (eV),"
       "COSMO AREA (Angstrom^2),COSMO VOLUME (Angstrom^3),MOLECULAR WEIGHT (AMU),"
       "NO. OF OPEN LEVELS,STATE,POINT GROUP,VERSION,DATE,METHOD,# SCF,CPU time (sec),"
       "PKA ATOM,PKA VALUE,FILE,STATUS,ERROR MESSAGE,FORMULA,ATOMS,CHARGE,MULTIPLICITY,"
       "POLARIZABILITY (Angstrom^3),ZERO POINT ENERGY (Kcal/mol),TEMPERATURE (K),"
       "HEAT OF FORMATION AT T (Kcal/mol),ENTHALPY (cal/mol),ENTROPY (cal/K/mol),"
       "HEAT CAPACITY (cal/K/mol),FREE ENERGY (Kcal/mol),LOWEST FREQUENCY (cm-1),"
       "IMAGINARY FREQUENCIES\n",
       true},
      {"tsv: the same names between tabs",
       {"NUM", "HEAT OF FORMATION (Kcal/mol)", "HEAT OF FORMATION (KJ/mol)", "PKA", "FILE"},
       TableFormat::Tsv,
       "NUM\tHEAT OF FORMATION (Kcal/mol)\tHEAT OF FORMATION (KJ/mol)\tPKA ATOM\tPKA VALUE\tFILE\n",
       true},
      {"csv: a property selected again gets a number",
       {"DIPOLE", "NUM", "DIPOLE", "PKA", "DIPOLE", "PKA"},
       TableFormat::Csv,
       "DIPOLE (Debye),NUM,DIPOLE (Debye) 2,PKA ATOM,PKA VALUE,DIPOLE (Debye) 3,PKA ATOM 2,"
       "PKA VALUE 2\n",
       true},
      {"tsv: a property selected again gets a number",
       {"NAME", "NAME"},
       TableFormat::Tsv,
       "NAME\tNAME 2\n",
       true},
      {"csv: no column", {}, TableFormat::Csv, "\n", true},
  };
  // Both checks are EXPECT, so one wrong case doesn't hide those after it, and the case name tells
  // which one failed.
  for (const HeadCase& c : cases) {
    const TableHead head = tableHead(selectionOf(c.selection), c.format);
    EXPECT_EQ(head.lines, c.lines) << c.name;
    EXPECT_EQ(head.evenWithoutRows, c.evenWithoutRows) << c.name;
  }
}

// However often each property is selected, a data tool finds every column
// under a name of its own.
TEST(TableHead, NamesForDataToolsAreUniqueWhateverTheRepeats) {
  std::vector<std::string_view> names;
  // Three rounds select each property three times, so repeats need numbers up to 3, as in DIPOLE
  // (Debye), DIPOLE (Debye) 2 and DIPOLE (Debye) 3.
  for (int round = 0; round < 3; ++round) {
    for (const std::string_view name : everyProperty()) names.push_back(name);
  }
  const PropertySelection selection = selectionOf(names);
  // Counts columns, not properties, because one property can fill several: PKA gives PKA ATOM and
  // PKA VALUE, so selecting it three times adds six.
  std::size_t columns = 0;
  for (const std::size_t position : selection.positions) columns += propertyAt(position).columnCount;
  for (const TableFormat format : {TableFormat::Csv, TableFormat::Tsv}) {
    const std::string line = tableHead(selection, format).lines;
    ASSERT_EQ(line.back(), '\n');
    const char separator = format == TableFormat::Csv ? ',' : '\t';
    std::set<std::string> seen;
    std::size_t start = 0;
    // The loop has no condition, since the last name has no separator after it and must still be
    // checked before the break. For NAME, tab, NAME 2, LF the first pass takes 0 to 4; the second
    // finds no separator and ends at 12 - 1 = 11, just before the LF.
    for (std::size_t at = line.find(separator); ; at = line.find(separator, start)) {
      const std::size_t end = at == std::string::npos ? line.size() - 1 : at;
      EXPECT_TRUE(seen.insert(line.substr(start, end - start)).second)
          << line.substr(start, end - start);
      if (at == std::string::npos) break;
      start = at + 1;
    }
    // Catches a missing or extra column, which uniqueness alone would let pass.
    EXPECT_EQ(seen.size(), columns);
  }
}

}  // namespace
}  // namespace tabrix
