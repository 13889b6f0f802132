// The few file operations a run needs, with the system's error kept so that
// every message can name the file and the reason.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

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

// Opens the table file for writing, creating it or emptying it.
FileHandle openForWriting(const std::string& path, int& errorNumber);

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
