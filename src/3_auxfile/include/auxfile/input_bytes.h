// Where the aux reader gets its bytes: a view of the input from a given
// offset on, which the reader moves forward and widens as it goes. The file
// layer gives it for a mapped file, a file or pipe read in pieces, or a
// decompressed stream; tests give it for a text in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tabrix {

class InputBytes {
 public:
  virtual ~InputBytes() = default;

  // The input from offset on, at least wanted bytes of it unless the input
  // ends first: a shorter view means that the input ends where the view
  // does (or that reading it failed, which its provider tells). Bytes
  // before offset are no longer needed, and offset never moves back. The
  // view stays valid until the next call.
  virtual std::string_view from(std::uint64_t offset, std::size_t wanted) = 0;
};

// Another input from a given offset on, as an input of its own: for going
// on with a reader where another one stopped.
class InputFrom : public InputBytes {
 public:
  InputFrom(InputBytes& input, std::uint64_t offset) : input_(input), offset_(offset) {}
  std::string_view from(std::uint64_t offset, std::size_t wanted) override {
    return input_.from(offset_ + offset, wanted);
  }

 private:
  InputBytes& input_;
  std::uint64_t offset_;
};

// A text held in memory as the input, given in pieces of at most pieceSize
// bytes beyond what is asked for, so that tests can show that piece
// boundaries never change a result.
class TextInput : public InputBytes {
 public:
  explicit TextInput(std::string_view text, std::size_t pieceSize = std::size_t{1} << 20)
      : text_(text), pieceSize_(pieceSize == 0 ? 1 : pieceSize) {}

  std::string_view from(std::uint64_t offset, std::size_t wanted) override {
    if (offset >= text_.size()) return {};
    const std::size_t available = text_.size() - static_cast<std::size_t>(offset);
    // Asked for more than is there: the rest of the text, the end included.
    if (wanted >= available) return text_.substr(static_cast<std::size_t>(offset));
    // Otherwise what was asked for and at most one more piece.
    const std::size_t more = wanted + (pieceSize_ < available - wanted ? pieceSize_ : available - wanted);
    return text_.substr(static_cast<std::size_t>(offset), more);
  }

 private:
  std::string_view text_;
  std::size_t pieceSize_;
};

}  // namespace tabrix
