// Writing a file that replaces another only when it is complete: the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "system/file_handle.h"

namespace tabrix {

// The table file while it is written: a new, complete table is written to
// a temporary file before the old table is touched, so that a run that
// fails leaves an existing table as it was and creates no empty one. The
// temporary file stands beside the table, without a name where the system
// allows it (so that even a run killed outright leaves nothing), else under
// a short one (one that fits wherever the table's own name does), and takes
// the table's name at commit(). Where it cannot take the name, its bytes are copied over the
// old table at commit() instead: a table with several hard links (so that
// every name shows the new table), a table in a folder that takes no new
// file (the temporary file is then made in the system's folder for
// temporary files) and a table that no other file may replace (another
// user's in a folder with the sticky bit, say). A link is followed to its
// target, which is then replaced; an existing table's permissions and
// owner are kept. A name that is a FIFO or a device is written directly.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(ReplacementFile&& other) noexcept { *this = std::move(other); }
  ReplacementFile& operator=(ReplacementFile&& other) noexcept {
    if (this != &other) {
      discard();
      file_ = std::move(other.file_);
      replacing_ = std::exchange(other.replacing_, false);
      temporary_ = std::exchange(other.temporary_, {});
      folder_ = std::exchange(other.folder_, {});
      aside_ = std::exchange(other.aside_, {});
      target_ = std::exchange(other.target_, {});
      copyOver_ = other.copyOver_;
      slot_ = other.slot_;
    }
    return *this;
  }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // Removes the temporary file unless it was committed.
  ~ReplacementFile();

  // Opens for writing what will replace path. The open fails as opening
  // path for writing would: errorNumber holds the system's error.
  static ReplacementFile open(const std::string& path, int& errorNumber);
  // Standard output, written directly and in binary, so that the table's
  // bytes reach a pipe as they are.
  static ReplacementFile standardOutput();

  bool isOpen() const { return file_.isOpen(); }
  int descriptor() const { return file_.descriptor(); }
  // Whether the file can be cut back (truncate): not so standard output, a
  // FIFO or a device, which take the bytes as they come.
  bool seekable() const { return replacing_; }
  // Cuts the file back to its first size bytes, the next write going on
  // there; the system's error, 0 when it went well.
  int truncate(std::uint64_t size);
  // Closes the file and gives it the table's name, or copies its bytes
  // over the old table; the system's error, 0 when it went well. The
  // temporary file is removed either way. A copy that cannot get the room
  // for the new table, or fails part way, leaves the old one as it was, and
  // so does memory that runs out.
  int commit() noexcept;
  // Closes and removes the temporary file.
  void discard();

 private:
  int commitOrThrow();

  FileHandle file_;
  bool replacing_ = false;  // a temporary file, not the file written directly
  std::string temporary_;   // the temporary file's name; empty while it has none
  std::string folder_;      // where the temporary file stands
  std::string aside_;       // the name of the old bytes' copy, while a copy over the table runs
  std::string target_;
  bool copyOver_ = false;  // commit() copies the bytes over target_ rather than renaming
  std::size_t slot_ = 0;  // where a signal handler finds the temporary file's name
};

// Removes the temporary files of the tables being written, from a signal
// handler: the run is ending and must leave nothing behind. A copy over an
// old table that is under way is let finish first, so that the table is
// never left half old and half new.
void removeTemporaryFilesNow();

}  // namespace tabrix
