#include "auxfile/large_block.h"

#include <algorithm>
#include <bit>

#include "auxfile/line_text.h"
#include "byte_masks.h"  // the processor's own, chosen by the build

namespace tabrix {
namespace {

// Of a line, only its first kLineWidth characters are ever looked at, and
// the carriage return and line feed that may follow them.
constexpr std::size_t kHead = kLineWidth + 2;

// Whether a line may matter at all, by its second character: a key line, or
// a comment line that may be a results banner.
bool mayMatter(char second) { return isUpperLetter(second) || second == '#'; }

// Whether none of the lines that begin after the line feeds (feeds) among
// 64 bytes matters, by their second characters, two after each feed (of a
// line that begins at their end, the next 64 bytes tell). A line alone is
// looked at where it stands, more at once through a mask of the 64 bytes.
bool secondCharactersArePlain(const char* bytes, std::uint64_t feeds) {
  const std::uint64_t within = feeds & (~std::uint64_t{0} >> 2);
  if ((within & (within - 1)) == 0) {
    return within == 0 || !mayMatter(bytes[std::countr_zero(within) + 2]);
  }
  return (keyOrCommentMaskOf64(bytes) & (feeds << 2)) == 0;
}

// The line feeds among the 64 bytes from block on, or the fewer bytes left,
// as a bit mask.
std::uint64_t lineFeedsAt(std::string_view bytes, std::size_t block) {
  if (bytes.size() - block >= 64) return lineFeedMaskOf64(bytes.data() + block);
  std::uint64_t mask = 0;
  for (std::size_t i = block; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') mask |= std::uint64_t{1} << (i - block);
  }
  return mask;
}

// Whether the line from start to end (its line feed, or the input's end)
// has a character other than a blank after its first kLineWidth, read from
// the input's bytes; a carriage return before the line feed is no part of
// the line.
bool runsOnInBytes(const BlockBytes& bytes, std::uint64_t start, std::uint64_t end) {
  if (end - start <= kLineWidth) return false;
  std::uint64_t contentEnd = end;
  char feed = 0;
  char before = 0;
  if (bytes.read(end, &feed, 1) == 1 && feed == '\n' && bytes.read(end - 1, &before, 1) == 1 &&
      before == '\r') {
    --contentEnd;
  }
  std::array<char, 4096> piece{};
  for (std::uint64_t at = start + kLineWidth; at < contentEnd;) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), contentEnd - at));
    const std::size_t got = bytes.read(at, piece.data(), wanted);
    if (got == 0) return false;
    for (std::size_t i = 0; i < got; ++i) {
      if (piece[i] != ' ') return true;
    }
    at += got;
  }
  return false;
}

}  // namespace


LargeBlock::LargeBlock(std::uint64_t start, const KeySet& keys)
    : keys_(keys), sought_(keys.searched()), offset_(start), lineStart_(start), lastLine_(start) {}

LargeBlock LargeBlock::part(std::uint64_t begin, bool startsLine, const KeySet& keys) {
  LargeBlock part(begin, keys);
  part.part_ = true;
  part.openLine_ = !startsLine;
  part.hadOpenLine_ = !startsLine;
  return part;
}

void LargeBlock::takePart(const LargeBlock& part) {
  if (complete_ || ended_) return;
  if (part.openLine_) {
    // The line being taken goes on through all of the part.
    if (head_.size() < kHead) head_.append(part.head_, 0, kHead - head_.size());
    offset_ = part.offset_;
    return;
  }
  if (part.hadOpenLine_) {
    head_.append(part.prefix_, 0, kHead - std::min(kHead, head_.size()));
    endLine(part.firstFeed_, true, head_);
    head_.clear();
    lineStart_ = part.firstFeed_ + 1;
    if (complete_) {
      offset_ = lineStart_;
      return;
    }
  }
  // The part's lines, each with the keys it decided there: a line that
  // decides a key of the block decides it in the part too.
  bool lastKept = false;
  banners_ += part.banners_;
  for (std::size_t i = 0; i < part.entries_.size(); ++i) {
    const KeyLineEntry entry = part.entries_[i];
    const std::string_view line = std::string_view(part.text_).substr(entry.offset, entry.width);
    if (part.complete_ && i + 1 == part.entries_.size()) {
      complete_ = true;
      end_ = part.end_;
      keep(line, part.starts_[i], part.ends_[i], end_, 0);
      break;
    }
    const std::size_t before = entries_.size();
    decide(line, part.starts_[i], part.ends_[i], part.lineAfter_[i], part.decides_[i] & sought_);
    lastKept = entries_.size() > before;
  }
  if (part.sawLine_) {
    lastLine_ = part.lastLine_;
    lastLineIsKey_ = part.lastLineIsKey_;
    lastLineKept_ = part.lastLineKept_ && (lastKept || part.complete_);
  }
  lineStart_ = part.lineStart_;
  head_ = part.head_;
  offset_ = part.offset_;
}

std::size_t LargeBlock::take(std::string_view bytes) {
  if (complete_ || ended_) return 0;
  const std::uint64_t base = offset_;
  const std::size_t size = bytes.size();
  // The last line ended here that is no key line, told only once the
  // bytes are taken: most lines of a large block are lines of numbers,
  // which pass with a look at their second character.
  bool plainLast = false;
  std::uint64_t plainStart = 0;
  // The line feeds are found 64 bytes at a time as a bit mask, and where
  // none of the lines that end among them is a key line, they pass at
  // once: a block of many short lines passes at close to the speed of
  // reading it.
  for (std::size_t block = 0; block < size; block += 64) {
    std::uint64_t mask = lineFeedsAt(bytes, block);
    const bool whole = size - block >= 64;
    const std::uint64_t feeds = mask;
    if (whole && feeds != 0 && !openLine_ && lineStart_ >= base) {
      // The line open before these bytes is a key line when its second
      // character is a letter, and so is each line that begins after a feed
      // among them when the character two after the feed is one (of a line
      // that begins at their end, the next 64 bytes tell); a "#" there may
      // begin a results banner.
      const auto open = static_cast<std::size_t>(lineStart_ - base);
      if (!mayMatter(bytes[open + 1]) && secondCharactersArePlain(bytes.data() + block, feeds)) {
        const auto last = static_cast<std::size_t>(63 - std::countl_zero(feeds));
        const std::uint64_t earlier = feeds & ~(std::uint64_t{1} << last);
        plainLast = true;
        plainStart =
            earlier == 0
                ? lineStart_
                : base + block + static_cast<std::size_t>(63 - std::countl_zero(earlier)) + 1;
        lineStart_ = base + block + last + 1;
        continue;
      }
    }
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t feed = block + static_cast<std::size_t>(std::countr_zero(mask));
      // A line that began in bytes taken before has its first characters in
      // head_; one that begins here is looked at where it stands.
      if (lineStart_ < base) {
        head_.append(bytes.substr(0, std::min(feed, kHead - std::min(kHead, head_.size()))));
        endLine(base + feed, true, head_);
        head_.clear();
        plainLast = false;
      } else {
        const auto start = static_cast<std::size_t>(lineStart_ - base);
        if (!openLine_ && (feed - start < 2 || !isUpperLetter(bytes[start + 1]))) {
          passComment(bytes.substr(start, std::min(feed - start, kHead)));
          plainLast = true;
          plainStart = lineStart_;
        } else {
          endLine(base + feed, true, bytes.substr(start, std::min(feed - start, kHead)));
          plainLast = false;
        }
      }
      lineStart_ = base + feed + 1;
      if (complete_) {
        offset_ = base + feed + 1;
        return feed + 1;
      }
    }
  }
  if (plainLast) lastLineWasPlain(plainStart);
  // The line goes on in the bytes to come: its first characters are kept.
  const std::size_t from = lineStart_ >= base ? static_cast<std::size_t>(lineStart_ - base) : 0;
  if (head_.size() < kHead) head_.append(bytes.substr(from, kHead - head_.size()));
  offset_ = base + size;
  return size;
}

void LargeBlock::lastLineWasPlain(std::uint64_t start) {
  sawLine_ = true;
  lastLine_ = start;
  lastLineIsKey_ = false;
  lastLineKept_ = false;
}

void LargeBlock::endLine(std::uint64_t end, bool atFeed, std::string_view head) {
  if (openLine_) {
    // A part's first line began before it: what it holds of it is kept for
    // the thread that takes the part.
    openLine_ = false;
    firstFeed_ = end;
    prefix_.assign(head);
    return;
  }
  const std::uint64_t length = end - lineStart_;
  // A carriage return just before the line feed is part of the line end;
  // a line longer than its counted characters needs no such care.
  std::uint64_t content = length;
  if (atFeed && length > 0 && length <= head.size() && head[length - 1] == '\r') --content;
  const bool keyLine = length >= 2 && isUpperLetter(head[1]);
  sawLine_ = true;
  lastLine_ = lineStart_;
  lastLineIsKey_ = keyLine;
  lastLineKept_ = false;
  if (!keyLine) {
    passComment(head.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(content, head.size()))));
    return;
  }
  const auto width = static_cast<std::size_t>(std::min<std::uint64_t>(content, kLineWidth));
  const std::string_view line = head.substr(0, width);
  // The block's own marker line is kept whatever it holds; the next
  // molecule's marker line closes the block, and is the last line its
  // lookups see.
  const bool first = !part_ && entries_.empty();
  if (!first && holdsMoleculeMarker(line)) {
    complete_ = true;
    end_ = lineStart_;
    keep(line, lineStart_, end, end_, 0);
    return;
  }
  // A key is decided by its first line, or by its last: a line that holds
  // no key still sought is never looked at.
  const std::uint64_t found = keys_.findIn(line, sought_, [](std::size_t, std::size_t) {});
  if (found == 0 && !first) return;
  decide(line, lineStart_, end, atFeed ? end + 1 : end, found);
}

void LargeBlock::decide(std::string_view line, std::uint64_t start, std::uint64_t end,
                        std::uint64_t lineAfter, std::uint64_t found) {
  const bool first = !part_ && entries_.empty();
  if (found == 0 && !first) return;
  const std::uint64_t lastLineKeys = found & keys_.lastLineKeys();
  sought_ &= ~(found & ~lastLineKeys);
  for (std::uint64_t bits = lastLineKeys; bits != 0; bits &= bits - 1) {
    const auto key = static_cast<std::size_t>(std::countr_zero(bits));
    if (const std::size_t before = lastDeciding_[key]; before != 0) {
      std::uint64_t& decided = decides_[before - 1];
      decided &= ~(std::uint64_t{1} << key);
      if (decided == 0 && (part_ || before > 1)) ++undecisive_;
    }
    lastDeciding_[key] = entries_.size() + 1;
  }
  keep(line, start, end, lineAfter, found);
  if (undecisive_ > 64 && undecisive_ > entries_.size() / 2) dropUndecisive();
}

void LargeBlock::keep(std::string_view line, std::uint64_t start, std::uint64_t end,
                      std::uint64_t lineAfter, std::uint64_t decides) {
  entries_.push_back({text_.size(), line.size()});
  text_.append(line);
  starts_.push_back(start);
  ends_.push_back(end);
  lineAfter_.push_back(lineAfter);
  decides_.push_back(decides);
  lastLineKept_ = true;
}

void LargeBlock::dropUndecisive() {
  // A block's own marker line stays, whatever it decides.
  std::size_t kept = 0;
  std::string text;
  lastDeciding_ = {};
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (decides_[i] == 0 && (part_ || i > 0)) continue;
    const KeyLineEntry entry = entries_[i];
    entries_[kept] = {text.size(), entry.width};
    text.append(text_, entry.offset, entry.width);
    starts_[kept] = starts_[i];
    ends_[kept] = ends_[i];
    lineAfter_[kept] = lineAfter_[i];
    decides_[kept] = decides_[i];
    ++kept;
    for (std::uint64_t bits = decides_[i] & keys_.lastLineKeys(); bits != 0; bits &= bits - 1) {
      lastDeciding_[static_cast<std::size_t>(std::countr_zero(bits))] = kept;
    }
  }
  entries_.resize(kept);
  starts_.resize(kept);
  ends_.resize(kept);
  lineAfter_.resize(kept);
  decides_.resize(kept);
  text_ = std::move(text);
  undecisive_ = 0;
}

void LargeBlock::takeEnd() {
  if (complete_ || ended_) return;
  // A last line without a line end is still a line, and may be the next
  // molecule's marker line.
  if (lineStart_ < offset_) endLine(offset_, false, head_);
  if (complete_) return;
  ended_ = true;
  end_ = offset_;
}

AuxLineStore LargeBlock::store(const BlockBytes& bytes) {
  if (ended_ && !endEntry_) {
    // The block is the input's last: its last line, key line or not, is the
    // last one its lookups see.
    endEntry_ = true;
    if (lastLineIsKey_ && lastLineKept_) {
      entries_.push_back(entries_.back());
      starts_.push_back(starts_.back());
      ends_.push_back(ends_.back());
      lineAfter_.push_back(end_);
    } else {
      std::string head(kHead, '\0');
      head.resize(bytes.read(lastLine_, head.data(), head.size()));
      std::size_t length = std::min(head.find('\n'), head.size());
      if (length < head.size() && length > 0 && head[length - 1] == '\r') --length;
      const std::size_t width = std::min(length, kLineWidth);
      entries_.push_back({text_.size(), width});
      text_.append(head, 0, width);
      // The input's last line ends at its end, or at a line feed just
      // before it.
      char last = 0;
      const bool feedLast = end_ > lastLine_ && bytes.read(end_ - 1, &last, 1) == 1 && last == '\n';
      starts_.push_back(lastLine_);
      ends_.push_back(feedLast ? end_ - 1 : end_);
      lineAfter_.push_back(end_);
    }
  }
  // Whether a kept line runs on past its first characters is read from the
  // input's bytes, for the few kept lines longer than those.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    entries_[i].runsOn = runsOnInBytes(bytes, starts_[i], ends_[i]) ? 1 : 0;
  }
  AuxLineStore store;
  store.text = text_;
  store.keyLineIndex = entries_;
  store.moleculeStarts = {1, entries_.size()};
  store.lastMoleculeEnd = end_;
  store.bytes = &bytes;
  store.lineAfter = lineAfter_;
  store.bannersBefore = {0, banners_};
  store.lastMoleculeFollowed = complete_;
  return store;
}

}  // namespace tabrix
