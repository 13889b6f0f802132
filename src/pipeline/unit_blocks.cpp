#include "unit_blocks.h"

#include <string>

#include "auxfile/marker_lines.h"

namespace tabrix {

class UnitBlockConversion::Text : public UnitConversion::UnitText {
 public:
  Text(const RowSelection& selection, std::string_view file, TableFormat format,
       std::size_t chunkBytes)
      : rows_(selection, file, format), chunkBytes_(chunkBytes) {}

  void give(std::string_view piece) override {
    text_.append(piece);
    if (!converting_ && !findFirstBlock()) return;
    convertWholeBlocks();
  }

  std::size_t held() const override {
    return text_.capacity() + before_.capacity() + rows_.bytesHeld();
  }

  void end(Result& result) override {
    if (!converting_ || (!anyConverted_ && last_ == 0)) {
      // No whole block: the unit goes on as it is.
      if (converting_) {
        before_.resize(firstStart_);
        before_.append(text_);
        result.before = std::move(before_);
      } else {
        result.before = std::move(text_);
      }
      return;
    }
    if (last_ > 0) rows_.addBlocks(std::string_view(text_).substr(0, last_ + lastLine_), true);
    auto blocks = std::make_unique<ConvertedBlocks>();
    blocks->step = std::make_unique<OutputStep>();
    rows_.moveTo(*blocks->step);
    blocks->markerLine = firstLine_;
    result.before = std::move(before_);
    result.after.assign(text_, last_, std::string::npos);
    result.blocks = std::move(blocks);
  }

 private:
  // Looks for the first block's marker line: one after a line feed of the
  // unit (whether its first byte begins a line is the unit before's to
  // tell), ended by a line feed, so that the thread that reads on sees the
  // block before it end there however it holds that block. The bytes
  // before it go on as they are; text_ then begins with it.
  bool findFirstBlock() {
    for (;;) {
      const MarkerLineSearch found = findMarkerLine(text_, from_, searchFrom_, false, false);
      if (!found.found) {
        searchFrom_ = found.resume;
        return false;
      }
      const std::size_t lineBytes = markerLineBytes(std::string_view(text_).substr(found.start), false);
      if (lineBytes == 0) {
        // Its line end is still to come: looked at again then.
        from_ = found.start;
        searchFrom_ = found.start;
        return false;
      }
      if (text_[found.start + lineBytes - 1] != '\n') {
        from_ = found.start + 1;
        searchFrom_ = found.resume;
        continue;
      }
      firstStart_ = found.start;
      firstLine_ = lineBytes;
      before_.assign(text_, 0, found.start + lineBytes);
      text_.erase(0, found.start);
      searchFrom_ = found.resume - found.start;
      converting_ = true;
      return true;
    }
  }

  // Converts the blocks held that a later marker line ends, about
  // chunkBytes at a time, keeping the last one open; last_ is where its
  // marker line starts in text_.
  void convertWholeBlocks() {
    for (;;) {
      const MarkerLineSearch found = findMarkerLine(text_, last_ + 1, searchFrom_, false, false);
      if (!found.found) {
        searchFrom_ = found.resume;
        return;
      }
      const std::size_t lineBytes = markerLineBytes(std::string_view(text_).substr(found.start), false);
      if (lineBytes == 0) return;  // looked at again once its line end comes
      if (found.start >= chunkBytes_) {
        rows_.addBlocks(std::string_view(text_).substr(0, found.start + lineBytes), true);
        anyConverted_ = true;
        text_.erase(0, found.start);
        last_ = 0;
        lastLine_ = lineBytes;
        searchFrom_ = found.resume - found.start;
        continue;
      }
      last_ = found.start;
      lastLine_ = lineBytes;
      searchFrom_ = found.resume;
    }
  }

  BlockRows rows_;
  std::size_t chunkBytes_;
  std::string text_;    // not converted: from the first block's marker line on, once found
  std::string before_;  // the bytes before the first block, through its marker line
  bool converting_ = false;
  bool anyConverted_ = false;
  std::size_t from_ = 0;        // looking for the first block: where it may start
  std::size_t searchFrom_ = 0;  // where the marker text is looked for next
  std::size_t firstStart_ = 0;  // of the first block, in the unit
  std::size_t firstLine_ = 0;   // bytes of its marker line
  std::size_t last_ = 0;        // of the last marker line found whole, in text_
  std::size_t lastLine_ = 0;    // its bytes
};

std::unique_ptr<UnitConversion::UnitText> UnitBlockConversion::begin() {
  return std::make_unique<Text>(selection_, file_, format_, chunkBytes_);
}

}  // namespace tabrix
