// How one value becomes the text of a table cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabrix {

// Each format appends the cell's text to a line under construction; the
// format... functions return it on its own.
void appendRealCell(std::string& line, double value);
void appendIntCell(std::string& line, std::int64_t value);
void appendTextCell(std::string& line, std::string_view value);

// Fixed point rounded to six decimals (ties as the exact binary value
// rounds), trailing zeros dropped but the point kept: 0.0 gives "0.", 12.5
// gives "12.5", -1.0e-19 gives "-0.". Large values are written in full; a
// value that is not finite gives 13 asterisks.
std::string formatRealCell(double value);

// The plain decimal digits, with "-" in front of a negative value.
std::string formatIntCell(std::int64_t value);

// The text without its trailing blanks, its leading blanks kept; a tab, a
// line feed, a carriage return or a NUL byte inside it becomes a blank, so
// that it cannot split the cell or the row or make the table unreadable.
std::string formatTextCell(std::string_view value);

}  // namespace tabrix
