// Writing a table's rows: one data line per row, its cells separated by
// tabs, each line ending CR LF. The head before them is the selection's
// (table_head.h), which the writer does not write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
// integer or a text, and the row is ended, which writes its data line.
class TableWriter {
 public:
  struct Options {
    // Molecule numbers go to the sink's writeMoleculeNumber, not into the
    // line.
    bool numbersToSink = false;
  };
  explicit TableWriter(TableSink& sink) : sink_(sink) {}
  TableWriter(TableSink& sink, Options options) : sink_(sink), options_(options) {}
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  void beginRow();
  void addReal(double value);
  void addInteger(std::int64_t value);
  void addText(std::string_view value);
  // An integer that is the molecule's number in the table.
  void addMoleculeNumber(std::int64_t number);
  void endRow();

  // Hands everything written so far to the sink; false once any write failed.
  bool flush();
  bool failed() const { return failed_; }
  std::int64_t rowCount() const { return rowCount_; }

 private:
  void writeLine(std::string_view line);

  TableSink& sink_;
  Options options_;
  // The molecule numbers of the row left to the sink, with their places in
  // the data line.
  std::vector<std::pair<std::size_t, std::int64_t>> numbers_;
  std::string dataLine_;
  std::string pending_;
  std::int64_t rowCount_ = 0;
  bool failed_ = false;
};

}  // namespace tabrix
