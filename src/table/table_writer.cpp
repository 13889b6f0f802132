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

void TableWriter::put(std::string_view columnName, std::string_view unitText, double realValue,
                      std::int64_t intValue, std::string_view textValue, std::string_view kind) {
  kind = trimTrailingBlanks(kind);
  if (kind == "start") {
    nameLine_.clear();
    unitLine_.clear();
    dataLine_.clear();
    ++rowCount_;
  } else if (kind == "stop") {
    if (rowCount_ == 1) {
      writeLine(withoutFirstTab(nameLine_));
      writeLine(withoutFirstTab(unitLine_));
    }
    writeLine(withoutFirstTab(dataLine_));
    dataLine_.clear();
  } else if (kind == "real") {
    addHeaderCells(columnName, unitText);
    dataLine_ += '\t';
    appendRealCell(dataLine_, realValue);
  } else if (kind == "int") {
    addHeaderCells(columnName, unitText);
    dataLine_ += '\t';
    appendIntCell(dataLine_, intValue);
  } else if (kind == "text") {
    addHeaderCells(columnName, unitText);
    dataLine_ += '\t';
    appendTextCell(dataLine_, textValue);
  }
  // Any other kind word makes no cell.
}

void TableWriter::addHeaderCells(std::string_view columnName, std::string_view unitText) {
  // Only the first row's cells form the header lines.
  if (rowCount_ <= 1) {
    appendCell(nameLine_, columnName);
    appendCell(unitLine_, unitText);
  }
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
