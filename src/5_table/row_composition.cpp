/*
 * Walks the selection in order and hands each column's value to the writer as a typed cell between
 * beginRow and endRow. The header text comes from the same walk over an empty record, cut after
 * its second line.
 */
#include "table/row_composition.h"

namespace tabrix {

void composeRow(const MoleculeProperties& properties, const PropertySelection& selection,
                TableWriter& writer) {
  writer.beginRow();
  for (const std::size_t position : selection.positions) {
    // Positions count from 1; one out of range, such as 0, adds no cell.
    if (position < 1 || position > kPropertyCount) continue;
    const Property& property = propertyAt(position);
    for (std::size_t i = 0; i < property.columnCount; ++i) {
      const Column& column = property.columns[i];
      switch (column.kind) {
        case CellKind::Real:
          writer.addReal(column.columnName, column.unitText, column.real(properties));
          break;
        case CellKind::Integer:
          // Kept apart from other integers because the writer may leave this number to the sink.
          if (column.moleculeNumber) {
            writer.addMoleculeNumber(column.columnName, column.unitText, column.integer(properties));
          } else {
            writer.addInteger(column.columnName, column.unitText, column.integer(properties));
          }
          break;
        case CellKind::Text:
          writer.addText(column.columnName, column.unitText, column.text(properties));
          break;
      }
    }
  }
  writer.endRow();
}

std::string tableHeaderLines(const PropertySelection& selection) {
  // The header lines depend on the columns alone: any record's first row
  // gives them.
  StringSink sink;
  TableWriter writer(sink);
  composeRow(MoleculeProperties{}, selection, writer);
  // The writer buffers its lines, so the sink may hold nothing before this.
  writer.flush();
  const std::size_t namesEnd = sink.text.find("\r\n");
  // With "A\r\nB\r\n" in front, namesEnd is 1 and unitsEnd 4, so 6 bytes are kept and the data
  // line is dropped.
  const std::size_t unitsEnd = sink.text.find("\r\n", namesEnd + 2);
  return sink.text.substr(0, unitsEnd + 2);
}

}  // namespace tabrix
