// The head of a table: the lines before its rows, made from the selected
// columns alone.
#pragma once

#include <string>

#include "table/column_table.h"
#include "table/table_format.h"

namespace tabrix {

// The head's bytes, every line with its line end, and whether a table
// without a row has it too (or is left empty).
//
// mgx: a line of column names and a line of unit texts, CR LF; a table
// without a row is empty.
// csv, tsv: one line of names that carry their unit ("HEAT OF FORMATION
// (KJ/mol)"; a unit "-" adds nothing) and are unique: a name that an
// earlier column already has gets " 2", " 3" and so on, so that a property
// selected twice gives two columns a data tool tells apart. LF; a table
// without a row has its head, so that a data tool reads an empty table.
struct TableHead {
  std::string lines;
  bool evenWithoutRows = false;
};

TableHead tableHead(const PropertySelection& selection, TableFormat format);

}  // namespace tabrix
