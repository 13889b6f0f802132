#include "auxfile/molecule_stream.h"

#include <algorithm>


namespace tabrix {

void MoleculeStream::widen(std::uint64_t end) {
  while (base_ + view_.size() < end && !atEnd_) {
    view_ = input_.from(base_, static_cast<std::size_t>(end - base_));
    atEnd_ = view_.size() < end - base_;
    if (!view_.empty()) sawBytes_ = true;
    if (base_ == 0 && firstBytes_.size() < kFirstBytesKept && view_.size() > firstBytes_.size()) {
      firstBytes_.assign(view_.substr(0, kFirstBytesKept));
    }
  }
}

bool MoleculeStream::nextKeyLineStart(std::uint64_t& start, std::uint64_t& feed) {
  for (;;) {
    scan_.view = view_.data();
    scan_.base = base_;
    scan_.size = view_.size();
    if (search_(scan_, start, feed)) return true;
    // The runs of 64 whole bytes are used up: fewer bytes are left.
    const std::uint64_t next = scan_.maskBase;
    const std::uint64_t viewEnd = base_ + view_.size();
    if (!atEnd_) {
      // Before the first molecule, a line that is no key line need not be
      // held while the rest of it is read.
      if (!haveMarker_ && !scan_.passing && next > scan_.scan + 1 &&
          !isUpperLetter(byteAt(scan_.scan + 1))) {
        scan_.passing = true;
      }
      if (scan_.passing && next > base_) {
        view_.remove_prefix(next - base_);
        base_ = next;
      }
      widen(next + 64);
      continue;
    }
    // The input's last bytes, fewer than 64: their line feeds, then a last
    // line without one.
    if (scan_.maskBytes == 0 && next < viewEnd) {
      scan_.maskBytes = viewEnd - next;
      for (std::uint64_t i = 0; i < scan_.maskBytes; ++i) {
        if (byteAt(next + i) == '\n') scan_.mask |= std::uint64_t{1} << i;
      }
      if (scan_.mask != 0) continue;
    }
    return lastKeyLineStart(start, feed);
  }
}

bool MoleculeStream::lastKeyLineStart(std::uint64_t& start, std::uint64_t& feed) {
  const std::uint64_t end = base_ + view_.size();
  if (scan_.scan >= end) return false;
  const std::uint64_t lineStart = scan_.scan;
  scan_.scan = end;
  if (scan_.passing || lineStart + 1 >= end || !isUpperLetter(byteAt(lineStart + 1))) return false;
  start = lineStart;
  feed = 0;
  return true;
}

KeyLineEntry MoleculeStream::keyLineAt(std::uint64_t offset, std::uint64_t feed,
                                       std::uint64_t origin) const {
  // A last line without a line feed ends with the input; any other line
  // before its line feed, and a carriage return just before that.
  std::uint64_t end = feed == 0 ? base_ + view_.size() : feed;
  if (feed != 0 && end > offset && byteAt(end - 1) == '\r') --end;
  return {0, offset - origin, std::min<std::uint64_t>(end - offset, kLineWidth)};
}

bool MoleculeStream::holdsMarker(const KeyLineEntry& entry, std::uint64_t origin) const {
  return holdsMoleculeMarker(view_.substr(entry.offset + origin - base_, entry.width));
}

KeyLineEntry MoleculeStream::lastLine(std::uint64_t origin) const {
  // The last block holds the input's end: its last line is found from there.
  std::uint64_t end = base_ + view_.size();
  const bool endsWithFeed = end > base_ && byteAt(end - 1) == '\n';
  if (endsWithFeed) --end;
  std::uint64_t start = end;
  while (start > base_ && byteAt(start - 1) != '\n') --start;
  std::uint64_t contentEnd = end;
  if (endsWithFeed && contentEnd > start && byteAt(contentEnd - 1) == '\r') --contentEnd;
  return {0, start - origin, std::min<std::uint64_t>(contentEnd - start, kLineWidth)};
}

bool MoleculeStream::next(AuxLineStore& block) {
  block.lineCount = 0;  // a single block does not know the file's line count
  block.keyLineIndex.clear();
  block.moleculeStarts.clear();
  if (ended_) return false;

  // Lines before the first marker line belong to no molecule, and their
  // bytes are not kept.
  KeyLineEntry entry;
  while (!haveMarker_) {
    if (scan_.scan > base_) {
      view_.remove_prefix(scan_.scan - base_);
      base_ = scan_.scan;
    }
    if (!nextKeyLine(entry, 0)) {
      ended_ = true;
      return false;
    }
    if (holdsMarker(entry, 0)) {
      marker_ = entry;
      haveMarker_ = true;
    }
  }
  // The block's bytes start at its marker line; what came before is let go.
  const std::uint64_t origin = marker_.offset;
  if (base_ < origin) {
    view_.remove_prefix(origin - base_);
    base_ = origin;
  }
  block.keyLineIndex.push_back({0, 0, marker_.width});
  // The block ends with its last candidate: the next marker line, which
  // opens the next molecule, or the file's last line (the end entry).
  for (;;) {
    if (!nextKeyLine(entry, origin)) {
      block.keyLineIndex.push_back(lastLine(origin));
      block.text = view_;
      block.lastMoleculeEnd = view_.size();
      ended_ = true;
      break;
    }
    block.keyLineIndex.push_back(entry);
    if (holdsMarker(entry, origin)) {
      // The next marker line closes this block and opens the next one.
      block.text = view_.substr(0, entry.offset + entry.width);
      block.lastMoleculeEnd = entry.offset;
      marker_ = {0, entry.offset + origin, entry.width};
      break;
    }
  }
  block.textOffset = origin;
  block.moleculeStarts = {1, block.keyLineIndex.size()};
  return true;
}

}  // namespace tabrix
