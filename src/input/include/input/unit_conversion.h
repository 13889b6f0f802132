// The molecule blocks of a compressed file's units converted on the threads
// that decode the units. A file of units that decode alone (zstd frames, xz
// blocks) is decoded side by side; a unit's blocks that begin and end
// within it are converted on its thread, and only the bytes at the units'
// edges go on, in order, to the thread that reads the file: that thread
// would otherwise take every byte the others decode, and the units would
// wait, held whole, until it came to them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tabrix {

class UnitConversion {
 public:
  virtual ~UnitConversion() = default;

  // What a unit's blocks were converted into.
  class Converted {
   public:
    virtual ~Converted() = default;
    // The bytes of memory it holds.
    virtual std::size_t memory() const = 0;
    // The bytes of the marker line of its first block, which end the bytes
    // given before it: that line closes the block those bytes belong to.
    std::size_t markerLine = 0;
  };

  // A unit's text, its whole blocks converted: the bytes before them
  // (through the first block's marker line, so never none), then the
  // blocks, then the bytes from the marker line that closes the last of
  // them on. A unit with no whole block is given as it is: its text all in
  // before, with no blocks.
  struct Result {
    std::string before;
    std::unique_ptr<Converted> blocks;
    std::string after;
  };

  // The text of one unit, given piece by piece as it is decoded, on the
  // thread that decodes it. Its blocks that begin after a line feed in it
  // and end within it are converted as they come.
  class UnitText {
   public:
    virtual ~UnitText() = default;
    virtual void give(std::string_view piece) = 0;
    // The bytes of memory it holds now.
    virtual std::size_t held() const = 0;
    // The unit's text is all given.
    virtual void end(Result& result) = 0;
  };
  // Called on many threads at once.
  virtual std::unique_ptr<UnitText> begin() = 0;
};

}  // namespace tabrix
