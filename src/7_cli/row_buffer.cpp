/*
 * Holds table rows back until the molecule number they start from is known, then replays them into
 * a sink. Rows gather in memory_ and move to a spill file when the memory limit would be passed,
 * so the content is the first spilled_ bytes of the file followed by memory_. A molecule number is
 * stored as a mark, its digits between two NUL bytes, and replay() adds the base to it. The first
 * storage error stays in errorNumber_ and makes later writes and replays fail.
 */
#include "cli/row_buffer.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "table/cell_format.h"

namespace tabrix {
namespace {

constexpr std::size_t kPiece = std::size_t{1} << 16;

// The replayed rows, with their marks turned into molecule numbers, go to
// the sink in pieces of about kPiece bytes. A mark may be split between
// two pieces read back.
class Replay {
 public:
  Replay(TableSink& sink, std::int64_t base) : sink_(sink), base_(base) {}

  // inMark_ and number_ outlive the call, so a mark may be cut anywhere: with base 100, a piece
  // ending in NUL and "1" leaves 1, and the next one, "2" and NUL, makes it 12 and writes 112.
  void take(std::string_view bytes) {
    while (!bytes.empty() && !failed_) {
      const std::size_t nul = bytes.find('\0');
      const std::string_view before = bytes.substr(0, nul);
      if (inMark_) {
        for (const char digit : before) number_ = number_ * 10 + (digit - '0');
      } else {
        out_ += before;
      }
      if (nul == std::string_view::npos) break;
      if (inMark_) {
        appendIntCell(out_, base_ + number_);
        number_ = 0;
      }
      inMark_ = !inMark_;
      bytes.remove_prefix(nul + 1);
      if (out_.size() >= kPiece) flush();
    }
    if (out_.size() >= kPiece) flush();
  }
  // Must follow the last take(): up to kPiece bytes may still wait in out_, and a sink failure is
  // reported only here.
  bool finish() {
    flush();
    return !failed_;
  }

 private:
  void flush() {
    if (!failed_ && !out_.empty() && !sink_.write(out_)) failed_ = true;
    out_.clear();
  }

  TableSink& sink_;
  std::int64_t base_;
  std::string out_;
  bool inMark_ = false;
  std::int64_t number_ = 0;
  bool failed_ = false;
};

}  // namespace

bool RowBuffer::write(std::string_view bytes) {
  if (errorNumber_ != 0) return false;
  // Bytes larger than the whole limit are still taken into an empty memory_, so the limit can be
  // passed by one write.
  if (memory_.size() + bytes.size() > memoryLimit_ && !memory_.empty() && !spill()) return false;
  memory_ += bytes;
  return true;
}

// Rows must hold no NUL of their own, and the number must format as plain digits, for Replay reads
// nothing else inside a mark.
bool RowBuffer::writeMoleculeNumber(std::int64_t number) {
  std::string mark(1, '\0');
  mark += formatIntCell(number);
  mark += '\0';
  return write(mark);
}

bool RowBuffer::spill() {
  if (file_ == nullptr) {
    file_ = openSpillFile();
    if (file_ == nullptr) {
      // Never stored as 0, which would mean that no error happened.
      errorNumber_ = errno != 0 ? errno : EIO;
      return false;
    }
  }
  if (std::fwrite(memory_.data(), 1, memory_.size(), file_.get()) != memory_.size()) {
    errorNumber_ = errno != 0 ? errno : EIO;
    return false;
  }
  spilled_ += memory_.size();
  memory_.clear();
  return true;
}

// The size counts stored bytes, marks included, and must not exceed what is held. With 100 bytes
// spilled and 20 in memory, 110 keeps 10 in memory; 60 empties memory and sets the file back to
// 60.
void RowBuffer::truncate(std::uint64_t size) {
  if (size >= spilled_) {
    memory_.resize(static_cast<std::size_t>(size - spilled_));
    return;
  }
  // The bytes after size are written over; only the first spilled_ count.
  memory_.clear();
  if (std::fflush(file_.get()) != 0 || !seekSpillFile(file_.get(), size)) {
    errorNumber_ = errno != 0 ? errno : EIO;
  }
  spilled_ = size;
}

bool RowBuffer::replay(TableSink& sink, std::int64_t base) {
  if (errorNumber_ != 0) return false;
  Replay replay(sink, base);
  if (file_ != nullptr && spilled_ > 0) {
    if (std::fflush(file_.get()) != 0 || !seekSpillFile(file_.get(), 0)) {
      errorNumber_ = errno != 0 ? errno : EIO;
      return false;
    }
    std::vector<char> piece(kPiece);
    std::uint64_t left = spilled_;
    while (left > 0) {
      const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
      if (std::fread(piece.data(), 1, wanted, file_.get()) != wanted) {
        errorNumber_ = errno != 0 ? errno : EIO;
        return false;
      }
      replay.take(std::string_view(piece.data(), wanted));
      left -= wanted;
    }
  }
  replay.take(memory_);
  return replay.finish();
}

}  // namespace tabrix
