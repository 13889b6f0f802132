// The forms a table is written in.
#pragma once

namespace tabrix {

enum class TableFormat {
  Mgx,  // tab-delimited, a line of column names and one of units, CR LF
  Csv,  // comma-separated for data tools: one header line, LF, RFC 4180 quoting
  Tsv,  // tab-separated for data tools: one header line, LF
};

}  // namespace tabrix
