#include "table_writer.h"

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

void TableWriter::beginRow() {
  nameLine_.clear();
  unitLine_.clear();
  dataLine_.clear();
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

void TableWriter::endRow() {
  if (rowCount_ == 1) {
    writeLine(withoutFirstTab(nameLine_));
    writeLine(withoutFirstTab(unitLine_));
  }
  writeLine(withoutFirstTab(dataLine_));
  dataLine_.clear();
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
