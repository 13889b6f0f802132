// An input read front to back, a stream or an archive of aux files, read
// after read: where each aux file begins, its plain bytes a read at a time,
// and where it ends, with what is to be told of it. One thread at a time
// reads it; another splits what was read into chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "input/input_source.h"
#include "input/unit_conversion.h"
#include "output_step.h"

namespace tabrix {

class StreamReader {
 public:
  // name: the input as the user named it; bytes are read this many at a
  // time.
  StreamReader(InputSource source, std::string name, std::size_t readBytes);

  struct Read {
    enum class Kind {
      UnitStart,  // an aux file begins; label names its rows' FILE
      Bytes,      // its next bytes
      End,        // end: of an aux file or the input; not numbered yet
      Done,       // the input has ended
    };
    Kind kind = Kind::Done;
    // Bytes: its first size bytes; the memory is kept whole, so that it
    // serves again without being cleared.
    std::string bytes;
    std::size_t size = 0;
    std::string label;
    bool member = false;
    // UnitStart of an archive's member: the memory its decompressor holds.
    std::size_t memory = 0;
    std::unique_ptr<OutputStep> end;
    // Bytes that end before a compressed unit's blocks converted already:
    // those blocks, which come before the next bytes.
    std::unique_ptr<UnitConversion::Converted> converted;
  };
  // Reads on; the bytes take spare's memory, which is left as it is when
  // the read gives none.
  Read next(std::string& spare);

  // Bytes of the input's file taken so far.
  std::uint64_t fileBytesRead() const;

 private:
  Read endOfStream();
  Read endOfArchive();

  InputSource source_;
  std::string name_;
  std::size_t readBytes_;
  // The aux file being read: the input's own stream, or an archive member.
  InputSource member_;
  ByteReader* bytes_ = nullptr;
  std::string label_;
  bool inUnit_ = false;
  bool sawBytes_ = false;
  bool anyMember_ = false;
  bool archiveFailureTold_ = false;  // with the member it ended early
  bool done_ = false;
};

}  // namespace tabrix
