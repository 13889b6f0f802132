// A source of bytes read front to back: an open file or pipe, or a
// decompressor over another source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "system/file_handle.h"

namespace tabrix {

// Why reading stopped early.
struct ReadFailure {
  enum class Kind {
    None,
    Read,         // the system's error, in errorNumber
    Corrupt,      // compressed data that cannot be decompressed; reason says why
    BadArchive,   // an archive that cannot be read as one; reason says why
    BadMember,    // an archive's member whose bytes cannot be had (encrypted, or
                  // of a wrong CRC) while the others can; reason says why
    Unsupported,  // compressed in a format this build cannot read; reason names it
    Changed,      // a regular file that was written (or shortened) while it was read
    MemoryLimit,  // decompressing needs more memory than a decompressor is given;
                  // reason gives that limit ("128 MiB")
    HardLink,     // an archive's hard link whose file's bytes could not be read
                  // again; reason says why
  };
  Kind kind = Kind::None;
  int errorNumber = 0;
  std::string reason;
};

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Reads up to size bytes (size > 0); the count read, 0 at the end, and -1
  // on failure, which failure() then tells.
  virtual std::int64_t read(char* buffer, std::size_t size) = 0;
  virtual const ReadFailure& failure() const = 0;
  // Bytes taken from the file itself so far (compressed bytes for a
  // compressed stream), for showing progress.
  virtual std::uint64_t fileBytesRead() const = 0;
  // A pipe, FIFO or terminal (or a reader over one), whose reads may wait
  // long for bytes not written yet.
  virtual bool mayWait() const { return false; }
};

// Reads the open file behind handle, which the reader then owns.
std::unique_ptr<ByteReader> fileReader(FileHandle handle);

// From now on, a reader of a pipe, FIFO or terminal that waits for bytes
// also watches standard output, and ends the run as a broken pipe does
// when its reader goes away: a run whose table goes to standard output then
// ends at once, whatever its input is doing.
void watchStandardOutputWhileWaiting();

// True when a read of the pipe, FIFO or terminal behind descriptor would
// wait: it has no byte to read now and gets none within milliseconds (its
// writer being done counts as a byte, for a read then returns at once).
// False for a regular file.
bool readWouldWait(int descriptor, int milliseconds);

// Gives prefix (bytes already taken from rest), then rest's own bytes.
std::unique_ptr<ByteReader> prefixedReader(std::string prefix, std::unique_ptr<ByteReader> rest);

// Takes up to count bytes from the start of a reader, fewer only at its end
// or on failure (which the reader then tells).
std::string takeFirstBytes(ByteReader& reader, std::size_t count);

}  // namespace tabrix
