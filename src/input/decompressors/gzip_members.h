// What every gzip decoder does between members: a member may follow
// another, and after the last, zero bytes are padding (as a tape or a disk
// image leaves them), which gzip accepts when nothing else follows. A gzip
// decoder inflates one member at a time, this the rest.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "decompressors/stream_decompressor.h"

namespace tabrix {

class GzipMembers : public StreamDecompressor {
 public:
  using StreamDecompressor::StreamDecompressor;

 protected:
  // Inflates the member from input into output, as decompress does.
  virtual Step inflateMember(const char*& input, std::size_t& inputLeft, char*& output,
                             std::size_t& outputLeft, bool inputEnds, std::string& reason) = 0;
  // Prepares for the next member; false when it cannot.
  virtual bool nextMember() = 0;

 private:
  Step decompress(const char*& input, std::size_t& inputLeft, char*& output, std::size_t& outputLeft,
                  bool inputEnds, std::string& reason) final {
    if (afterMember_ && inputLeft > 0) {
      padding_ = *input == '\0';
      afterMember_ = false;
      // gzip itself warns of such bytes ("trailing garbage") and goes on;
      // here they fail the file, which may have been cut and appended to.
      if (!padding_ && *input != '\x1f') {
        reason = "the bytes after its last member are not gzip data";
        return Step::Error;
      }
    }
    if (!padding_) return inflateMember(input, inputLeft, output, outputLeft, inputEnds, reason);
    while (inputLeft > 0 && *input == '\0') {
      ++input;
      --inputLeft;
    }
    if (inputLeft > 0) {
      reason = "the zero bytes after its end are followed by bytes that are not gzip data";
      return Step::Error;
    }
    return inputEnds ? Step::StreamEnd : Step::Going;
  }
  bool restart() final {
    afterMember_ = true;
    return nextMember();
  }

  bool afterMember_ = false;  // a member has ended and the next byte is not seen yet
  bool padding_ = false;      // only zero bytes since the last member
};

}  // namespace tabrix
