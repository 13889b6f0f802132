/*
 * Appends byte strings to one temporary file, opened at the first need, and reads them back by
 * offset, under one lock because both move the file's single position.
 */
#include "spill_store.h"

#include <cstdio>

namespace tabrix {

bool SpillStore::keep(std::string_view bytes, SpilledBytes& where) {
  const MutexLock lock(mutex_);
  if (broken_) return false;
  if (file_ == nullptr) {
    file_ = openSpillFile();
    if (file_ == nullptr) {
      broken_ = true;
      return false;
    }
  }
  if (!seekSpillFile(file_.get(), end_) ||
      std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
    // From here on keep() refuses at once; readBack() does not look at this flag.
    broken_ = true;
    return false;
  }
  where = {end_, bytes.size()};
  // The end moves only after a complete write: 100 bytes kept at 400 put the next at 500.
  end_ += bytes.size();
  return true;
}

bool SpillStore::readBack(const SpilledBytes& where, std::string& into) {
  const MutexLock lock(mutex_);
  into.resize(where.size);
  if (file_ == nullptr || std::fflush(file_.get()) != 0 || !seekSpillFile(file_.get(), where.offset)) {
    return false;
  }
  return std::fread(into.data(), 1, where.size, file_.get()) == where.size;
}

bool SpillStore::broken() const {
  const MutexLock lock(mutex_);
  return broken_;
}

}  // namespace tabrix
