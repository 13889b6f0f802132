// The aux file as the aux reader takes it: the bytes of a file or of
// standard input, front to back, decompressed when they are compressed,
// with no more of them held than the reader asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "auxfile/input_bytes.h"
#include "system/byte_reader.h"
#include "system/file_handle.h"

namespace tabrix {

class AuxInput : public InputBytes {
 public:
  // Why the input ended early, if it did.
  virtual const ReadFailure& failure() const = 0;
  // Bytes of the file taken so far and its size, 0 when it is not known (a
  // pipe), for showing progress.
  virtual std::uint64_t fileBytesRead() const = 0;
  virtual std::uint64_t fileSize() const = 0;
  // Whether the bytes are mapped into memory: a file shortened by another
  // program then raises SIGBUS, which the shortened-file guard handles.
  virtual bool mapped() const = 0;
};

// How an input is read. Alone: the one conversion of the run, which may use
// the machine's memory and a thread of its own to read fast (a regular file
// is mapped a window at a time, a compressed one decompressed on a thread
// of its own). Shared: one of many conversions at once, each of which holds
// little memory and reads on the thread that converts it.
enum class InputSharing { Alone, Shared };

// The input behind an open file. A regular file that is not compressed is
// mapped a window at a time where the system allows it and the input is
// read alone; anything else is read in pieces and, when its first bytes
// show gzip, bzip2, xz or zstd, decompressed. A compressed file that this
// build cannot read gives an input that fails at once with
// ReadFailure::Kind::Unsupported.
std::unique_ptr<AuxInput> openAuxInput(FileHandle file,
                                       InputSharing sharing = InputSharing::Alone);

// The input read in pieces from a reader, of a file of fileSize bytes (0 when
// not known). readsWholeFile: the reader gives the file's bytes as they are,
// so that fewer than fileSize of them mean the file was shortened.
std::unique_ptr<AuxInput> readAuxInput(std::unique_ptr<ByteReader> reader, std::uint64_t fileSize,
                                       bool readsWholeFile,
                                       InputSharing sharing = InputSharing::Alone);

// The reader of a file's bytes as Tabrix takes them: through a decompressor
// when the first bytes show a compressed kind. firstBytes are those bytes,
// already taken from the file reader, which the result gives first. An
// input compressed in a kind this build cannot read gives a reader that
// fails at once.
std::unique_ptr<ByteReader> decompressedReader(std::unique_ptr<ByteReader> file,
                                               std::string firstBytes,
                                               InputSharing sharing = InputSharing::Alone);

}  // namespace tabrix
