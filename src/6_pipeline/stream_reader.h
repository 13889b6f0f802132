// An input read front to back, a stream or an archive of aux files, as
// steps: chunks of its molecule blocks to convert, and the ends of its aux
// files, each with what is to be told of it. One thread at a time reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "input/input_source.h"
#include "rows_piece.h"
#include "stream_chunks.h"

namespace tabrix {

class StreamReader {
 public:
  // name: the input as the user named it.
  StreamReader(InputSource source, std::string name, StreamChunks::Sizes sizes);

  struct Step {
    enum class Kind {
      Chunk,  // chunk holds blocks of the aux file named label
      End,    // piece ends an aux file or the input; the step is not numbered yet
      Done,   // the input has ended
    };
    Kind kind = Kind::Done;
    StreamChunk chunk;
    std::string label;
    bool member = false;
    std::unique_ptr<RowsPiece> piece;
  };
  // Reads on to the next step; a chunk's text may reuse spare's memory.
  Step next(std::string spare = {});

  // Bytes of the input's file taken so far, and the memory held now.
  std::uint64_t fileBytesRead() const;
  std::size_t bytesHeld() const { return chunks_ ? chunks_->bytesHeld() : 0; }

 private:
  Step endOfStream();
  Step endOfArchive();
  bool openNextMember();

  InputSource source_;
  std::string name_;
  StreamChunks::Sizes sizes_;
  // The aux file being read: the input's own stream, or an archive member.
  InputSource member_;
  std::string label_;
  std::optional<StreamChunks> chunks_;
  bool inMember_ = false;
  bool anyMember_ = false;
  bool archiveFailureTold_ = false;  // with the member it cut short
  bool done_ = false;
};

}  // namespace tabrix
