#include "auxfile/array_lookup.h"

#include "auxfile/line_text.h"

#include <algorithm>

namespace tabrix {

namespace {

// Bytes of a block not held that are read at a time for its value lines.
constexpr std::size_t kValuePiece = std::size_t{1} << 16;

}  // namespace

ArrayElements::ArrayElements(const AuxLineStore& store, const KeyMatch& keyLine, std::uint64_t end)
    : text_(store.text), bytes_(store.bytes),
      expected_(integerValueOfLine(keyLine.line, keyLine.position)) {
  if (bytes_ != nullptr) {
    offset_ = store.lineAfter[keyLine.indexPosition - 1];
    end_ = end;
    return;
  }
  end_ = end < text_.size() ? end : text_.size();
  const auto keyLineOffset = static_cast<std::uint64_t>(keyLine.line.data() - text_.data());
  offset_ = nextLineOffset(text_, keyLineOffset);
}

bool ArrayElements::nextLine(std::string_view& line) {
  // The read ends with the molecule: the next molecule's marker line and
  // what follows it belong to another result.
  if (offset_ >= end_) return false;
  if (bytes_ != nullptr) return readLine(line);
  line = takeLine(text_, offset_);
  return true;
}

bool ArrayElements::readLine(std::string_view& line) {
  for (;;) {
    const std::size_t at = static_cast<std::size_t>(offset_ - bufferStart_);
    if (offset_ >= bufferStart_ && at <= buffer_.size()) {
      const std::size_t feed = buffer_.find('\n', at);
      const bool complete = bufferStart_ + buffer_.size() >= end_;
      if (feed != std::string::npos || complete) {
        const std::size_t stop = feed != std::string::npos ? feed : buffer_.size();
        std::size_t lineEnd = stop;
        if (feed != std::string::npos && lineEnd > at && buffer_[lineEnd - 1] == '\r') --lineEnd;
        line = std::string_view(buffer_).substr(at, lineEnd - at);
        offset_ = bufferStart_ + (feed != std::string::npos ? feed + 1 : buffer_.size());
        return true;
      }
    }
    // The line goes on past the bytes read: what lies before it goes, and
    // more is read; a line longer than the buffer doubles it.
    std::size_t keep = 0;
    if (offset_ >= bufferStart_ && at <= buffer_.size()) {
      buffer_.erase(0, at);
      keep = buffer_.size();
    } else {
      buffer_.clear();
    }
    bufferStart_ = offset_;
    const std::uint64_t left = end_ - (bufferStart_ + keep);
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(left, std::max(kValuePiece, keep)));
    buffer_.resize(keep + wanted);
    const std::size_t got = bytes_->read(bufferStart_ + keep, buffer_.data() + keep, wanted);
    buffer_.resize(keep + got);
    if (got < wanted) end_ = bufferStart_ + buffer_.size();  // the bytes end early
    if (got == 0 && keep == 0) return false;
  }
}

bool ArrayElements::next(double& value) {
  while (count_ < expected_) {
    if (fields_.next(value)) {
      ++count_;
      return true;
    }
    // Value lines are read whole: files written with a higher output
    // precision have lines of numbers longer than 120 characters.
    std::string_view line;
    if (!nextLine(line)) return false;
    if (charAt(line, 2) == '#') continue;
    fields_ = NumberFields(line, trimTrailingBlanks(line).size());
  }
  return false;
}

}  // namespace tabrix
