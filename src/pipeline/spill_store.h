// Rows that wait for the rows before them, kept in a temporary file when
// they would hold too much memory: one file for the run, written at its
// end and read back by offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "system/spill_file.h"
#include "thread_safety.h"

namespace tabrix {

struct SpilledBytes {
  std::uint64_t offset = 0;
  std::size_t size = 0;
};

class SpillStore {
 public:
  // Keeps bytes in the file; false when no file can be made or written
  // (the run then keeps its rows in memory and waits for the writer).
  bool keep(std::string_view bytes, SpilledBytes& where);
  // Reads kept bytes back; false when the file cannot be read.
  bool readBack(const SpilledBytes& where, std::string& into);
  bool broken() const;

 private:
  mutable Mutex mutex_;
  SpillFile file_ TABRIX_GUARDED_BY(mutex_);
  std::uint64_t end_ TABRIX_GUARDED_BY(mutex_) = 0;
  bool broken_ TABRIX_GUARDED_BY(mutex_) = false;
};

}  // namespace tabrix
