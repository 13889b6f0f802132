// The inputs of a run in the order given: the aux files of the command line,
// then those named by the list of --files-from, read as the run goes, so
// that a list of any length costs the memory of one name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/input_job.h"
#include "system/byte_reader.h"

namespace tabrix {

class InputList {
 public:
  // listName: the list of --files-from, "-" for standard input, if given.
  InputList(std::vector<std::string> arguments, std::optional<std::string> listName);

  // The next input; false when none is left, or when the list cannot be
  // read on (problem() then holds the message).
  bool next(InputJob& job);
  const std::string& problem() const { return problem_; }
  // Inputs given so far.
  std::uint64_t given() const { return given_; }

 private:
  // The next name of the list: a line without its line end (LF or CR LF);
  // empty lines are passed over.
  bool nextListName(std::string& name);
  bool openList();
  bool fill();
  void failReading(const ReadFailure& failure);

  std::vector<std::string> arguments_;
  std::size_t nextArgument_ = 0;
  std::optional<std::string> listName_;
  std::unique_ptr<ByteReader> list_;
  bool listOpened_ = false;
  bool listEnded_ = false;
  std::string buffer_;
  std::size_t taken_ = 0;  // bytes of buffer_ already given as names
  std::uint64_t given_ = 0;
  std::string problem_;
};

}  // namespace tabrix
