// Writing a table's rows: one data line per row, in the table's format. The
// head before them is the selection's (table_head.h), which the writer does
// not write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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
    // Molecule numbers go to the sink's writeMoleculeNumber, not into the
    // line.
    bool numbersToSink = false;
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
  // The molecule numbers of the row left to the sink, with their places in
  // the data line.
  std::vector<std::pair<std::size_t, std::int64_t>> numbers_;
  std::string dataLine_;
  std::string pending_;
  std::int64_t rowCount_ = 0;
  bool failed_ = false;
};

}  // namespace tabrix
