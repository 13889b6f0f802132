// A temporary file for bytes too many to keep in memory: the rows of a
// table that wait for the rows before them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

namespace tabrix {

struct SpillFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using SpillFile = std::unique_ptr<std::FILE, SpillFileCloser>;

// A new, empty file opened for writing and reading back in binary, in the
// system's folder for temporary files (TMPDIR where it is set). It has no
// name left once open, or is removed when closed, so that nothing of it
// stays behind however the run ends. Null, with errno set, when no such
// file can be made.
SpillFile openSpillFile();

// Moves the file's position to offset, which may lie beyond 2 GB; false
// with errno set when it cannot.
bool seekSpillFile(std::FILE* file, std::uint64_t offset);

}  // namespace tabrix
