// What every gzip decoder does between members: a member may follow
// another, and after the last, zero bytes are padding (as a tape or a disk
// image leaves them), which gzip accepts when nothing else follows.
#pragma once

#include <cstddef>
#include <string>

namespace tabrix {

class GzipMembers {
 public:
  enum class Padding { None, Going, Ended, Garbage };
  // Called before each decoding step: passes over the zero bytes after a
  // member. None: no padding here, the decoder goes on with the input.
  Padding pass(const char*& input, std::size_t& inputLeft, bool inputEnds) {
    if (afterMember_ && inputLeft > 0) {
      padding_ = *input == '\0';
      afterMember_ = false;
    }
    if (!padding_) return Padding::None;
    while (inputLeft > 0 && *input == '\0') {
      ++input;
      --inputLeft;
    }
    if (inputLeft > 0) return Padding::Garbage;
    return inputEnds ? Padding::Ended : Padding::Going;
  }
  // A member has ended; the next byte tells what follows.
  void memberEnded() { afterMember_ = true; }

  static constexpr const char* kGarbage =
      "the zero bytes after its end are followed by bytes that are not gzip data";

 private:
  bool afterMember_ = false;  // a member has ended and the next byte is not seen yet
  bool padding_ = false;      // only zero bytes since the last member
};

}  // namespace tabrix
