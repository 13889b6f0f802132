// Reading an open file at any offset, and telling files apart: what lets
// several threads read parts of one regular file at once, and a run see
// that two names stand for one file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "system/file_handle.h"

namespace tabrix {

// What a name or an open file stands for. Two names stand for one file when
// both are known and their device and file numbers agree.
struct FileIdentity {
  bool known = false;  // false when the file cannot be looked at (missing, say)
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool regular = false;
  bool directory = false;
  std::uint64_t size = 0;  // of a regular file
  // When the file's bytes and its status last changed, in nanoseconds.
  std::int64_t modified = 0;
  std::int64_t statusChanged = 0;
  bool operator==(const FileIdentity& other) const {
    return known && other.known && device == other.device && file == other.file;
  }
};

// Whether a file looked at twice is the same file with the same bytes, as
// far as the system tells: the same identity, size and times. A file
// written between the two looks is not.
inline bool sameVersion(const FileIdentity& before, const FileIdentity& after) {
  return before == after && before.size == after.size && before.modified == after.modified &&
         before.statusChanged == after.statusChanged;
}

FileIdentity identifyFile(const std::string& path);
FileIdentity identifyOpenFile(const FileHandle& handle);

// Reads up to size bytes from offset on without moving the file's position,
// so that several threads may read one file at once; fewer bytes only at
// the file's end. -1, with the system's error, on failure.
std::int64_t readAt(const FileHandle& handle, std::uint64_t offset, char* buffer, std::size_t size,
                    int& errorNumber);

// Where the next read of an open file starts: for standard input redirected
// from a file that was read in part before Tabrix started.
std::uint64_t currentOffset(const FileHandle& handle);

// Moves where the next read starts to the file's end, as reading it through
// would: a file read by offset leaves standard input where a program that
// reads it after Tabrix finds nothing Tabrix took.
void moveToEnd(const FileHandle& handle);

}  // namespace tabrix
