#include "table/table_writer.h"

#include "table/cell_format.h"

namespace tabrix {
namespace {

// Buffered bytes go to the sink in pieces of about this size.
constexpr std::size_t kFlushSize = std::size_t{1} << 16;

}  // namespace

bool TableSink::writeMoleculeNumber(std::int64_t number) {
  std::string cell;
  appendIntCell(cell, number);
  return write(cell);
}

bool TableSink::writeJobStatus(std::string_view text, std::int64_t) { return write(text); }

TableWriter::TableWriter(TableSink& sink, Options options)
    : sink_(sink), options_(options),
      separator_(options.format == TableFormat::Csv ? ',' : '\t'),
      lineEnd_(options.format == TableFormat::Mgx ? "\r\n" : "\n") {}

// Each cell enters the data line as a separator and its text, so that an
// empty cell still takes its column; the line's first separator goes when
// it is written.
void TableWriter::beginRow() {
  dataLine_.clear();
  sinkCells_.clear();
  ++rowCount_;
}

void TableWriter::addReal(double value) {
  dataLine_ += separator_;
  appendRealCell(dataLine_, value, options_.format);
}

void TableWriter::addInteger(std::int64_t value) {
  dataLine_ += separator_;
  appendIntCell(dataLine_, value);
}

void TableWriter::addText(std::string_view value) {
  dataLine_ += separator_;
  appendTextCell(dataLine_, value, options_.format);
}

void TableWriter::addMoleculeNumber(std::int64_t number) {
  dataLine_ += separator_;
  if (options_.cellsToSink) {
    sinkCells_.push_back({dataLine_.size(), false, number, {}});
  } else {
    appendIntCell(dataLine_, number);
  }
}

void TableWriter::addJobStatus(std::string_view text, std::int64_t row) {
  if (!options_.cellsToSink) return addText(text);
  dataLine_ += separator_;
  sinkCells_.push_back({dataLine_.size(), true, row, text});
}

void TableWriter::addEmpty() { dataLine_ += separator_; }

void TableWriter::endRow() {
  const std::string_view line(dataLine_);
  std::size_t from = line.empty() ? 0 : 1;  // the line's first separator goes
  if (!sinkCells_.empty()) {
    // The line in pieces around the cells the sink writes.
    flush();
    for (const SinkCellAt& cell : sinkCells_) {
      if (!failed_ && !sink_.write(line.substr(from, cell.at - from))) failed_ = true;
      if (!failed_ && !(cell.status ? sink_.writeJobStatus(cell.text, cell.value)
                                    : sink_.writeMoleculeNumber(cell.value))) {
        failed_ = true;
      }
      from = cell.at;
    }
  }
  writeLine(line.substr(from));
  dataLine_.clear();
}

void TableWriter::writeLine(std::string_view line) {
  pending_ += line;
  pending_ += lineEnd_;
  if (pending_.size() >= kFlushSize) flush();
}

bool TableWriter::flush() {
  if (!failed_ && !pending_.empty() && !sink_.write(pending_)) failed_ = true;
  pending_.clear();
  return !failed_;
}

}  // namespace tabrix
