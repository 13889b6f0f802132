// The input cut into chunks of whole molecule blocks by their marker lines
// alone, without looking at any other line: far faster than finding every
// key line, so that one thread cuts while others convert the chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "auxfile/input_bytes.h"

namespace tabrix {

// A chunk runs from a marker line (the first from the input's start) to the
// end of a later marker line, which closes its last molecule and opens the
// next chunk. The molecule stream over the chunk's text gives its molecules
// exactly as over the whole input, then one more block, the closing marker
// line's, which belongs to the next chunk. The last chunk runs to the
// input's end and gives all its blocks.
struct MoleculeChunk {
  std::string text;
  std::int64_t molecules = 0;  // before the closing marker line
  bool last = false;
};

class MoleculeChunks {
 public:
  struct Sizes {
    std::size_t bytes = std::size_t{1} << 20;  // a chunk is cut at about this size
    std::int64_t molecules = 64;               // or once it holds this many
    std::size_t most = std::size_t{8} << 20;   // a longer run of one block is not cut
  };
  explicit MoleculeChunks(InputBytes& input) : MoleculeChunks(input, Sizes{}) {}
  MoleculeChunks(InputBytes& input, Sizes sizes) : input_(input), sizes_(sizes) {}

  enum class Next {
    Chunk,     // chunk holds the next chunk
    End,       // the input has ended, every chunk was given
    TooLarge,  // a block longer than Sizes::most: the molecule stream
               // must go on from offset()
  };
  Next next(MoleculeChunk& chunk);

  // Where the next chunk starts in the input.
  std::uint64_t offset() const { return start_; }
  // Whether the input held any byte, and its first bytes (up to
  // kFirstBytesKept), as the molecule stream tells them.
  bool empty() const { return !sawBytes_; }
  static constexpr std::size_t kFirstBytesKept = 4096;
  const std::string& firstBytes() const { return firstBytes_; }

 private:
  struct MarkerLine {
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // after its line feed
  };
  // Looks for the next marker line in the view from searched_ on; false when
  // the view holds none (searched_ then stands where a later search goes on).
  bool findMarkerLine(std::string_view view, bool atEnd, MarkerLine& line);

  InputBytes& input_;
  Sizes sizes_;
  std::uint64_t start_ = 0;     // the next chunk's first byte
  std::uint64_t searched_ = 0;  // markers are looked for from here on
  std::int64_t opened_ = 0;     // molecules opened in the chunk so far
  bool ended_ = false;
  bool sawBytes_ = false;
  std::string firstBytes_;
};

}  // namespace tabrix
