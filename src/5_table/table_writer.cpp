#include "table/table_writer.h"

#include "auxfile/line_text.h"
#include "table/cell_format.h"

namespace tabrix {
namespace {

// Buffered bytes go to the sink in pieces of about this size.
constexpr std::size_t kFlushSize = std::size_t{1} << 16;

// Each cell enters its line as a tab and its text, so that an empty cell
// still takes its column; the line's first tab goes again when it is written.
void appendCell(std::string& line, std::string_view text) {
  line += '\t';
  line += trimTrailingBlanks(text);
}

std::string_view withoutFirstTab(std::string_view line) {
  if (!line.empty()) line.remove_prefix(1);
  return trimTrailingBlanks(line);
}

}  // namespace

bool TableSink::writeMoleculeNumber(std::int64_t number) {
  std::string cell;
  appendIntCell(cell, number);
  return write(cell);
}

void TableWriter::beginRow() {
  nameLine_.clear();
  unitLine_.clear();
  dataLine_.clear();
  numbers_.clear();
  ++rowCount_;
}

void TableWriter::addReal(std::string_view columnName, std::string_view unitText, double value) {
  beginCell(columnName, unitText);
  appendRealCell(dataLine_, value);
}

void TableWriter::addInteger(std::string_view columnName, std::string_view unitText,
                             std::int64_t value) {
  beginCell(columnName, unitText);
  appendIntCell(dataLine_, value);
}

void TableWriter::addText(std::string_view columnName, std::string_view unitText,
                          std::string_view value) {
  beginCell(columnName, unitText);
  appendTextCell(dataLine_, value);
}

void TableWriter::addMoleculeNumber(std::string_view columnName, std::string_view unitText,
                                    std::int64_t number) {
  beginCell(columnName, unitText);
  if (options_.numbersToSink) {
    numbers_.emplace_back(dataLine_.size(), number);
  } else {
    appendIntCell(dataLine_, number);
  }
}

void TableWriter::endRow() {
  if (rowCount_ == 1 && options_.headerLines) {
    writeLine(withoutFirstTab(nameLine_));
    writeLine(withoutFirstTab(unitLine_));
  }
  if (numbers_.empty()) {
    writeLine(withoutFirstTab(dataLine_));
  } else {
    // The line in pieces around the numbers the sink writes.
    flush();
    std::size_t from = 1;  // the line's first tab goes
    for (const auto& [at, number] : numbers_) {
      if (!failed_ && !sink_.write(std::string_view(dataLine_).substr(from, at - from))) failed_ = true;
      if (!failed_ && !sink_.writeMoleculeNumber(number)) failed_ = true;
      from = at;
    }
    writeLine(trimTrailingBlanks(std::string_view(dataLine_).substr(from)));
  }
  dataLine_.clear();
}

void TableWriter::addDataLines(std::string_view lines, std::int64_t rows) {
  rowCount_ += rows;
  pending_ += lines;
  if (pending_.size() >= kFlushSize) flush();
}

void TableWriter::beginCell(std::string_view columnName, std::string_view unitText) {
  // Only the first row's cells form the header lines.
  if (rowCount_ <= 1) {
    appendCell(nameLine_, columnName);
    appendCell(unitLine_, unitText);
  }
  dataLine_ += '\t';
}

void TableWriter::writeLine(std::string_view line) {
  pending_ += line;
  pending_ += "\r\n";
  if (pending_.size() >= kFlushSize) flush();
}

bool TableWriter::flush() {
  if (!failed_ && !pending_.empty() && !sink_.write(pending_)) failed_ = true;
  pending_.clear();
  return !failed_;
}

}  // namespace tabrix
