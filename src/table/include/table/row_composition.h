// Turning one molecule's record into one table row: the selected properties
// in the selection's order, each with the columns of the column table, in
// the writer's format.
#pragma once

#include "analysis/molecule_properties.h"
#include "table/column_table.h"
#include "table/table_writer.h"

namespace tabrix {

void composeRow(const MoleculeProperties& properties, const PropertySelection& selection,
                TableWriter& writer);

}  // namespace tabrix
