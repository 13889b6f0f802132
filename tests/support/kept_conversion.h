// A conversion of compressed units for tests: what lies between a unit's
// first and last line feeds is kept as its blocks, as text, so that read
// back in place the blocks give the unit's text again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "input/decompression.h"
#include "input/unit_conversion.h"

namespace tabrix::testing {

class LinesBetweenFeeds : public UnitConversion {
 public:
  struct Kept : Converted {
    std::size_t memory() const override { return text.capacity(); }
    std::string text;
  };
  class Text : public UnitText {
   public:
    void give(std::string_view piece) override { text_.append(piece); }
    std::size_t held() const override { return text_.capacity(); }
    void end(Result& result) override {
      const std::size_t first = text_.find('\n');
      const std::size_t last = text_.rfind('\n');
      if (first == last) {
        result.before = text_;
        return;
      }
      auto blocks = std::make_unique<Kept>();
      blocks->text = text_.substr(first + 1, last - first);
      blocks->markerLine = 1;
      result.before = text_.substr(0, first + 1);
      result.blocks = std::move(blocks);
      result.after = text_.substr(last + 1);
    }

   private:
    std::string text_;
  };
  std::unique_ptr<UnitText> begin() override { return std::make_unique<Text>(); }
};

// What a decompressor gives, its units' converted blocks read back in
// place; the conversion begins after the first read, as the reader of a
// stream begins it once the first bytes told it what the stream holds.
inline std::string readConverted(Decompressor& decompressor, ReadFailure& failure) {
  std::string out;
  std::string buffer(4096, '\0');
  bool converting = false;
  for (;;) {
    const std::int64_t got = decompressor.read(buffer.data(), buffer.size());
    if (got <= 0) {
      if (got < 0) failure = decompressor.failure();
      return out;
    }
    out.append(buffer, 0, static_cast<std::size_t>(got));
    if (!converting) converting = decompressor.convertUnits(std::make_unique<LinesBetweenFeeds>(), 0);
    if (std::unique_ptr<UnitConversion::Converted> blocks = decompressor.takeConverted()) {
      out += static_cast<LinesBetweenFeeds::Kept&>(*blocks).text;
    }
  }
}

}  // namespace tabrix::testing
