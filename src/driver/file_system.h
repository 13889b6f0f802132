// The few file operations a run needs, with the system's error kept so that
// every message can name the file and the reason.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabrix {

// An open file descriptor, closed when the handle goes.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
  FileHandle(FileHandle&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      close();
      descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { close(); }

  bool isOpen() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }
  // Closes now; returns the system's error of the close, 0 when it went well.
  int close();

 private:
  int descriptor_ = -1;
};

// How an open failed: the kinds the console messages tell apart.
enum class OpenFailure {
  None,
  // Not found, access denied, a write-protected medium, an invalid or too
  // long name, a loop of links: the system's reason says what is wrong.
  Listed,
  // Everything else, above all a file held by another program.
  General,
};

OpenFailure classifyOpenError(int errorNumber);
std::string systemErrorText(int errorNumber);

// False only when the name or a directory on its path does not exist.
bool fileExists(const std::string& path);

// Opens the aux file for reading. A directory fails with EISDIR; a FIFO is
// opened without waiting for a writer.
FileHandle openForReading(const std::string& path, int& errorNumber);

// The table file while it is written: a new file under a temporary name in
// the table's own folder, which takes the table's name only at commit(), so
// that a run that fails leaves an existing table as it was and creates no
// empty one. A link is followed to its target, which is then replaced; an
// existing table's permissions are kept. A name that is a FIFO or a device
// (or a file in a folder that takes no new file) is written directly.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(ReplacementFile&& other) noexcept { *this = std::move(other); }
  ReplacementFile& operator=(ReplacementFile&& other) noexcept {
    if (this != &other) {
      discard();
      file_ = std::move(other.file_);
      temporary_ = std::exchange(other.temporary_, {});
      target_ = std::exchange(other.target_, {});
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

  bool isOpen() const { return file_.isOpen(); }
  int descriptor() const { return file_.descriptor(); }
  // Closes the file and gives it the table's name; the system's error, 0
  // when it went well. The temporary file is removed on failure.
  int commit();
  // Closes and removes the temporary file.
  void discard();

 private:
  FileHandle file_;
  std::string temporary_;  // empty when written directly
  std::string target_;
};

// The program's arguments, without the program name, as UTF-8 texts. On
// Windows they come from the wide command line, so that a name outside the
// ANSI code page is passed on as typed.
std::vector<std::string> programArguments(int argc, char** argv);

// Removes the temporary file of the table being written, if any, from a
// signal handler: the run is ending and must leave nothing behind.
void removeTemporaryFileNow();

// True when path names the file that is open behind handle.
bool isSameFile(const FileHandle& handle, const std::string& path);

// Writes all bytes; false with the system's error on failure.
bool writeAll(int descriptor, std::string_view bytes, int& errorNumber);

// Reads a file by name from its start in pieces of at most pieceSize
// bytes, handing each to consume until it returns false or the file ends.
// False, with the system's error, when the file cannot be opened or read.
bool readInPieces(const std::string& path, std::size_t pieceSize,
                  const std::function<bool(std::string_view)>& consume, int& errorNumber);

// Creates path with the given contents unless a file of that name exists,
// so that runs started together in one directory never see a half-written
// file nor overwrite one. Returns true when path exists afterwards; created
// tells whether this call made it.
bool createFileIfAbsent(const std::string& path, std::string_view contents, bool& created,
                        int& errorNumber);

}  // namespace tabrix
