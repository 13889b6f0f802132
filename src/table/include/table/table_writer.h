// Writing a table's rows: one data line per row, in the table's format. The
// head before them is the selection's (table_head.h), which the writer does
// not write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/table_format.h"

namespace tabrix {

// Where the table's bytes go: the table file, or memory in tests.
class TableSink {
 public:
  virtual ~TableSink() = default;
  // Writes all bytes; false when they could not be written.
  virtual bool write(std::string_view bytes) = 0;
  // A molecule's number as a cell, when the writer leaves the numbers to
  // the sink: a table of many aux files numbers its molecules once it
  // knows how many came before. The sink writes it or keeps its place.
  virtual bool writeMoleculeNumber(std::int64_t number);
  // The status of the job of the row-th row the writer wrote, which the
  // blocks before it decide, when the writer leaves it to the sink; text is
  // the status outside a run of KYRAL, which the sink writes unless it
  // knows better. The texts of statuses need no quoting in any format.
  virtual bool writeJobStatus(std::string_view text, std::int64_t row);
};

class StringSink : public TableSink {
 public:
  bool write(std::string_view bytes) override {
    text += bytes;
    return true;
  }
  std::string text;
};

// A row is begun, its cells are added in column order, each as a real, an
// integer, a text or an empty cell, and the row is ended, which writes its
// data line: the cells separated by tabs (mgx, tsv) or commas (csv), the
// line ending CR LF (mgx) or LF (csv, tsv).
class TableWriter {
 public:
  struct Options {
    TableFormat format = TableFormat::Mgx;
    // Molecule numbers and the statuses that depend on the blocks before
    // go to the sink's writeMoleculeNumber and writeJobStatus, not into the
    // line.
    bool cellsToSink = false;
  };
  explicit TableWriter(TableSink& sink) : TableWriter(sink, Options{}) {}
  TableWriter(TableSink& sink, Options options);
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  TableFormat format() const { return options_.format; }

  void beginRow();
  void addReal(double value);
  void addInteger(std::int64_t value);
  void addText(std::string_view value);
  // An integer that is the molecule's number in the table.
  void addMoleculeNumber(std::int64_t number);
  // A job's status that the blocks before it decide: text is its status
  // outside a run, row the row's number (see TableSink::writeJobStatus).
  void addJobStatus(std::string_view text, std::int64_t row);
  // A cell for a value the block does not hold, in csv and tsv.
  void addEmpty();
  void endRow();

  // Hands everything written so far to the sink; false once any write failed.
  bool flush();
  bool failed() const { return failed_; }
  std::int64_t rowCount() const { return rowCount_; }

 private:
  void writeLine(std::string_view line);

  TableSink& sink_;
  Options options_;
  char separator_;
  std::string_view lineEnd_;
  // The cells of the row left to the sink, with their places in the data
  // line.
  struct SinkCellAt {
    std::size_t at = 0;
    bool status = false;  // else a molecule number
    std::int64_t value = 0;
    std::string_view text;
  };
  std::vector<SinkCellAt> sinkCells_;
  std::string dataLine_;
  std::string pending_;
  std::int64_t rowCount_ = 0;
  bool failed_ = false;
};

}  // namespace tabrix
