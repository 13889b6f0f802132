// Writing the table file: two header lines (column names, unit texts) with
// the first row, then one tab-delimited data line per row, each ending CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabrix {

// Where the table's bytes go: the table file, or memory in tests.
class TableSink {
 public:
  virtual ~TableSink() = default;
  // Writes all bytes; false when they could not be written.
  virtual bool write(std::string_view bytes) = 0;
};

class StringSink : public TableSink {
 public:
  bool write(std::string_view bytes) override {
    text += bytes;
    return true;
  }
  std::string text;
};

class TableWriter {
 public:
  explicit TableWriter(TableSink& sink) : sink_(sink) {}
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  // kind is "start" (begin a row), "stop" (end it), or the kind of a cell:
  // "real", "int" or "text", whose value is the argument of that type.
  // Arguments a kind does not use are ignored. Trailing blanks of every text
  // argument are ignored.
  void put(std::string_view columnName, std::string_view unitText, double realValue,
           std::int64_t intValue, std::string_view textValue, std::string_view kind);

  // Hands everything written so far to the sink; false once any write failed.
  bool flush();
  bool failed() const { return failed_; }
  std::int64_t rowCount() const { return rowCount_; }

 private:
  void writeLine(std::string_view line);
  void addHeaderCells(std::string_view columnName, std::string_view unitText);

  TableSink& sink_;
  std::string nameLine_;
  std::string unitLine_;
  std::string dataLine_;
  std::string pending_;
  std::int64_t rowCount_ = 0;
  bool failed_ = false;
};

}  // namespace tabrix
