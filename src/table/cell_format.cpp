#include "table/cell_format.h"

#include <array>
#include <bit>
#include <cstdint>
#include <charconv>
#include <cmath>


namespace tabrix {
namespace {

#ifdef __SIZEOF_INT128__
__extension__ using Uint128 = unsigned __int128;

// Values below 2^43 in magnitude: the value in millionths, rounded as the
// exact binary value rounds (ties to even), fits 63 bits.
constexpr int kFastExponentLimit = 43;

// The value rounded to six decimals as a count of millionths, exactly as
// a fixed-point conversion with six decimals rounds it: a double is
// m * 2^e, so the millionths are m * 10^6 / 2^-e, and the bits shifted out
// decide the rounding. False when the value is too large for this.
bool millionths(double value, std::uint64_t& result) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = 0;
  if (biased == 0) {
    exponent = -1074;  // subnormal
  } else {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  if (exponent + 53 > kFastExponentLimit) return false;
  const int shift = -exponent;  // at least 10
  const Uint128 scaled = static_cast<Uint128>(mantissa) * 1000000u;
  if (shift >= 127) {
    result = 0;  // below a millionth by far
    return true;
  }
  std::uint64_t quotient = static_cast<std::uint64_t>(scaled >> shift);
  const Uint128 remainder = scaled & ((Uint128{1} << shift) - 1);
  const Uint128 half = Uint128{1} << (shift - 1);
  if (remainder > half || (remainder == half && (quotient & 1) != 0)) ++quotient;
  result = quotient;
  return true;
}
#endif

// Whether the bytes are well-formed UTF-8: no overlong form, no surrogate,
// nothing past U+10FFFF.
bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(i);
    std::size_t length = 1;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (first < 0x80) {
      ++i;
      continue;
    } else if (first >= 0xC2 && first <= 0xDF) {
      length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
      length = 3;
      if (first == 0xE0) low = 0xA0;
      if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
      length = 4;
      if (first == 0xF0) low = 0x90;
      if (first == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

void appendUtf8(std::string& line, char32_t c) {
  if (c < 0x80) {
    line += static_cast<char>(c);
  } else if (c < 0x800) {
    line += static_cast<char>(0xC0 | (c >> 6));
    line += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    line += static_cast<char>(0xE0 | (c >> 12));
    line += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    line += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Text in the Windows code page of western Europe (Windows-1252), as KYRAL
// on Windows writes titles, in UTF-8. Its five unassigned bytes stand for
// the control characters of their numbers, as Windows reads them.
void appendWindows1252(std::string& line, std::string_view text) {
  static constexpr std::array<char32_t, 32> kHigh = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    appendUtf8(line, byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char32_t{byte});
  }
}

}  // namespace

void appendRealCell(std::string& line, double value, TableFormat format) {
  if (format != TableFormat::Mgx) {
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    line += text;
    // A whole number keeps its point, as in mgx, so that a data tool reads
    // the column as one of reals ("-40." rather than "-40").
    if (std::isfinite(value) && text.find_first_of(".e") == std::string_view::npos) line += '.';
    return;
  }
  if (!std::isfinite(value)) {
    line.append(13, '*');
    return;
  }
#ifdef __SIZEOF_INT128__
  if (std::uint64_t scaled = 0; millionths(value, scaled)) {
    std::array<char, 32> buffer{};
    char* end = buffer.data();
    if (std::signbit(value)) *end++ = '-';  // also for a value that rounds to zero
    end = std::to_chars(end, buffer.data() + buffer.size(), scaled / 1000000).ptr;
    *end++ = '.';
    std::uint64_t fraction = scaled % 1000000;
    // The six decimals without their trailing zeros.
    int digits = 6;
    while (digits > 0 && fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    for (int i = digits - 1; i >= 0; --i) {
      end[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    line.append(buffer.data(), end + digits);
    return;
  }
#endif
  // Larger values: the library's conversion. The largest double has 309
  // digits before the point.
  std::array<char, 400> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
  std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  // Trailing zeros go; the point stops them.
  while (!text.empty() && text.back() == '0') text.remove_suffix(1);
  line += text;
}

void appendIntCell(std::string& line, std::int64_t value) {
  std::array<char, 24> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  line.append(buffer.data(), result.ptr);
}

void appendTextCell(std::string& line, std::string_view value, TableFormat format) {
  const bool forDataTools = format != TableFormat::Mgx;
  const bool tabsSeparate = format != TableFormat::Csv;
  const std::size_t start = line.size();
  // A table for data tools is UTF-8: a text that is not is taken for
  // Windows-1252 (an mgx table keeps the bytes as they stand).
  if (forDataTools && !isUtf8(value)) {
    appendWindows1252(line, value);
  } else {
    line += value;
  }
  // A tab would split the cell, a line feed or a carriage return end the
  // row, and a NUL byte makes many readers reject the table: each becomes
  // a blank. Only a file name can hold a line feed; a text read from an aux
  // line holds none.
  bool quoted = false;
  for (std::size_t i = start; i < line.size(); ++i) {
    char& c = line[i];
    if ((c == '\t' && tabsSeparate) || c == '\n' || c == '\r' || c == '\0') {
      c = ' ';
    } else if (format == TableFormat::Csv && (c == ',' || c == '"')) {
      quoted = true;
    }
  }
  // The blanks at its end go, those that were another character too; in
  // the tables for data tools those at its start as well.
  while (line.size() > start && line.back() == ' ') line.pop_back();
  if (forDataTools) {
    std::size_t first = start;
    while (first < line.size() && line[first] == ' ') ++first;
    line.erase(start, first - start);
  }
  if (quoted) {
    const std::string text = line.substr(start);
    line.resize(start);
    line += '"';
    for (const char c : text) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
}

std::string formatRealCell(double value, TableFormat format) {
  std::string cell;
  appendRealCell(cell, value, format);
  return cell;
}

std::string formatIntCell(std::int64_t value) {
  std::string cell;
  appendIntCell(cell, value);
  return cell;
}

std::string formatTextCell(std::string_view value, TableFormat format) {
  std::string cell;
  appendTextCell(cell, value, format);
  return cell;
}

}  // namespace tabrix
