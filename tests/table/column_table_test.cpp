// The column table is the one list of properties: each column's cells are
// written as the column's kind says.
#include "table/column_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/table_cells.h"
#include "table/row_composition.h"
#include "table/table_head.h"

namespace tabrix {
namespace {

using testing::dataCells;

// Each field gets a value that betrays its kind: 7 for integers, 1.25 for reals, "a text" for
// texts. Every property is then composed alone, so a cell written as the wrong kind shows up under
// that property's name.
TEST(ColumnTable, EachColumnIsWrittenAsItsKind) {
  MoleculeProperties p;
  p.num = 7;
  p.filledLevels = 7;
  p.openLevels = 7;
  p.scfCycles = 7;
  p.pkaAtom = 7;
  p.atoms = 7;
  p.charge = 7;
  p.multiplicity = 7;
  p.imaginaryFrequencies = 7;
  for (double* real : {&p.heatOfFormation, &p.electronicEnergy, &p.coreCoreRepulsion, &p.dipole,
                       &p.ionizationPotential, &p.homo, &p.lumo, &p.spinComponent, &p.totalSpin,
                       &p.somo, &p.cosmoArea, &p.cosmoVolume, &p.molecularWeight, &p.cpuTime,
                       &p.pkaValue, &p.gradientNorm, &p.polarizability, &p.zeroPointEnergy,
                       &p.temperature, &p.heatOfFormationAtT, &p.enthalpy, &p.entropy,
                       &p.heatCapacity, &p.lowestFrequency}) {
    *real = 1.25;
  }
  const std::string_view formula = "a text";
  // The formula's characters are copied into the record itself, with their length kept apart; the
  // texts below are only views, here of a literal that outlives the record.
  std::copy(formula.begin(), formula.end(), p.formula.begin());
  p.formulaLength = formula.size();
  for (std::string_view* text : {&p.name, &p.comment, &p.keywords, &p.state, &p.pointGroup,
                                 &p.version, &p.date, &p.method, &p.file, &p.errorMessage}) {
    *text = "a text";
  }
  p.hasLumo = true;
  // Positions count from 1, so the last one is kPropertyCount itself.
  for (std::size_t position = 1; position <= kPropertyCount; ++position) {
    const Property& property = propertyAt(position);
    const PropertySelection selection{{position}};
    StringSink sink;
    TableWriter writer(sink);
    composeRow(p, selection, writer);
    writer.flush();
    // dataCells skips two CR LF line ends and cuts up the third line, so the head has to come
    // before the row.
    const std::vector<std::string> cells =
        dataCells(tableHead(selection, TableFormat::Mgx).lines + sink.text);
    // A property may fill several columns, as PKA does with its atom and value; the loop below
    // indexes cells by column, so a wrong count must stop the test here.
    ASSERT_EQ(cells.size(), property.columnCount) << property.name;
    for (std::size_t i = 0; i < property.columnCount; ++i) {
      const std::string& cell = cells[i];
      switch (property.columns[i].kind) {
        // Only the point is checked, since derived reals are not 1.25: the total energy is 1.25 +
        // 1.25, written "2.5".
        case CellKind::Real:  // six decimals at most, the point kept
          EXPECT_NE(cell.find('.'), std::string::npos) << property.name << ": " << cell;
          break;
        case CellKind::Integer:
          EXPECT_EQ(cell, "7") << property.name;
          break;
        case CellKind::Text:  // the status is one of its own words
          EXPECT_EQ(cell, property.columns[i].sinkCell == SinkCell::JobStatus ? "complete" : "a text")
              << property.name;
          break;
      }
    }
  }
}


}  // namespace
}  // namespace tabrix
