// One step of an input's ordered output: rows converted from a part of it,
// or the end of an aux file (a unit: the input, or a member of an archive),
// or the end of the input. Steps are numbered within their input, so that
// they are written in the input's own order whatever thread made them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tabrix {

struct RowsPiece {
  enum class Kind {
    Rows,     // rows of the unit being read
    UnitEnd,  // an aux file of the input ended: a member of an archive
    InputEnd, // the input ended; an input that is one aux file ends its unit too
  };
  std::size_t input = 0;
  std::uint64_t step = 0;
  Kind kind = Kind::Rows;
  // Data lines, each with its line end; the NUM cells stand as marks (a
  // NUL byte, the row's number within the piece from 1, a NUL byte) until
  // the writer knows how many rows came before.
  std::string rows;
  std::int64_t rowCount = 0;
  bool numbered = false;
  // The rows are those of an archive's member.
  bool member = false;
  // The aux file the rows come from, and the rows (from 1) of its blocks
  // that end without KYRAL's closing line: jobs cut off.
  std::string label;
  std::vector<std::int64_t> cutOff;
  // An input end that ends the input's one aux file too (not an archive's).
  bool endsUnit = false;
  // The unit failed: the message, once; its rows are taken back.
  std::string failure;
  // Told when the step's turn comes.
  std::vector<std::string> notes;
  // For an end: what to tell when the unit gave no row at all.
  std::string whenNoRow;
};

}  // namespace tabrix
