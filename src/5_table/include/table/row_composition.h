// Turning one molecule's record into one table row: the selected properties
// in the selection's order, each with the columns of the column table.
#pragma once

#include <string>

#include "analysis/molecule_properties.h"
#include "table/column_table.h"
#include "table/table_writer.h"

namespace tabrix {

void composeRow(const MoleculeProperties& properties, const PropertySelection& selection,
                TableWriter& writer);

// The table's two header lines (column names, unit texts), each with its
// line end, as the first row writes them: for a table whose rows come from
// writers that write no header.
std::string tableHeaderLines(const PropertySelection& selection);

}  // namespace tabrix
