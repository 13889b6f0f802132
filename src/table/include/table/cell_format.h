// How one value becomes the text of a table cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "table/table_format.h"

namespace tabrix {

// Each format appends the cell's text to a line under construction; the
// format... functions return it on its own. Integers are written alike in
// every table format.
void appendRealCell(std::string& line, double value, TableFormat format = TableFormat::Mgx);
void appendIntCell(std::string& line, std::int64_t value);
void appendTextCell(std::string& line, std::string_view value, TableFormat format);

// In mgx: fixed point rounded to six decimals (ties as the exact binary
// value rounds), trailing zeros dropped but the point kept: 0.0 gives "0.",
// 12.5 gives "12.5", -1.0e-19 gives "-0.". Large values are written in full;
// a value that is not finite gives 13 asterisks. In csv and tsv, for data
// tools, every digit the value has: the shortest text that reads back to
// the same double, fixed or with an exponent, whichever is shorter
// ("0.0010065", "4e-07", "-44.8289"; "inf" for an infinite one), a whole
// number with its point ("-40.").
std::string formatRealCell(double value, TableFormat format = TableFormat::Mgx);

// The plain decimal digits, with "-" in front of a negative value.
std::string formatIntCell(std::int64_t value);

// The text with a line feed, a carriage return or a NUL byte inside it as
// a blank, and a tab too where tabs separate the cells (mgx, tsv), so that
// it cannot split the cell or the row or make the table unreadable. In mgx
// the text loses its trailing blanks and keeps its leading ones, as KYRAL
// writes them (" CLOSED SHELL"); in csv and tsv it loses both. In csv a
// text holding a comma or a double quote is put between double quotes,
// each of its own doubled (RFC 4180); it can hold no line end by then. A
// csv or tsv table is UTF-8: a text that is not well-formed UTF-8 is taken
// for Windows-1252, as KYRAL on Windows writes titles, and written in
// UTF-8; an mgx table keeps the bytes as they stand.
std::string formatTextCell(std::string_view value, TableFormat format);

}  // namespace tabrix
