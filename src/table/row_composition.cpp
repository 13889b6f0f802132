#include "table/row_composition.h"

namespace tabrix {

void composeRow(const MoleculeProperties& properties, const PropertySelection& selection,
                TableWriter& writer) {
  // A data tool reads an empty cell as a value the block does not hold; the
  // mgx table shows the value the record has for it, 0. or 0.
  const bool emptyWhenMissing = writer.format() != TableFormat::Mgx;
  writer.beginRow();
  for (const std::size_t position : selection.positions) {
    if (position < 1 || position > kPropertyCount) continue;
    const Property& property = propertyAt(position);
    for (std::size_t i = 0; i < property.columnCount; ++i) {
      const Column& column = property.columns[i];
      if (emptyWhenMissing && column.held != nullptr && !column.held(properties)) {
        writer.addEmpty();
        continue;
      }
      switch (column.kind) {
        case CellKind::Real:
          writer.addReal(column.real(properties));
          break;
        case CellKind::Integer:
          if (column.sinkCell == SinkCell::MoleculeNumber) {
            writer.addMoleculeNumber(column.integer(properties));
          } else {
            writer.addInteger(column.integer(properties));
          }
          break;
        case CellKind::Text:
          // The status of a block that ends where the next begins depends on
          // the blocks before it, which the sink of the rows may know.
          if (column.sinkCell == SinkCell::JobStatus &&
              properties.ending.end == BlockEnd::NextBlock) {
            writer.addJobStatus(column.text(properties), properties.num);
          } else {
            writer.addText(column.text(properties));
          }
          break;
      }
    }
  }
  writer.endRow();
}

}  // namespace tabrix
