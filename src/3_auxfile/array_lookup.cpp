#include "auxfile/array_lookup.h"

#include "auxfile/line_text.h"

namespace tabrix {

ArrayElements::ArrayElements(std::string_view text, const KeyMatch& keyLine, std::uint64_t end)
    : text_(text),
      end_(end < text.size() ? end : text.size()),
      expected_(integerValueOfLine(keyLine.line, keyLine.position)) {
  const auto keyLineOffset = static_cast<std::uint64_t>(keyLine.line.data() - text.data());
  offset_ = nextLineOffset(text, keyLineOffset);
}

bool ArrayElements::next(double& value) {
  while (count_ < expected_) {
    if (fields_.next(value)) {
      ++count_;
      return true;
    }
    // The read ends with the molecule: the next molecule's marker line and
    // what follows it belong to another result.
    if (offset_ >= end_) return false;
    // Value lines are read whole: files written with a higher output
    // precision have lines of numbers longer than 120 characters.
    const std::string_view line = takeLine(text_, offset_);
    if (charAt(line, 2) == '#') continue;
    fields_ = NumberFields(line, trimTrailingBlanks(line).size());
  }
  return false;
}

void readArrayBlock(const AuxLineStore& store, const KeyMatch& keyLine, std::uint64_t end,
                    std::vector<double>& destination, std::int64_t& count) {
  ArrayElements elements(store.text, keyLine, end);
  count = 0;
  for (double value = 0.0; elements.next(value); ++count) {
    const auto index = static_cast<std::size_t>(count);
    if (index < destination.size()) {
      destination[index] = value;
    } else {
      destination.push_back(value);
    }
  }
}

void readRealArray(const AuxLineStore& store, std::uint64_t molecule, std::string_view key,
                   std::vector<double>& destination, std::int64_t& count) {
  if (molecule < 1 || molecule > moleculeCount(store) || key.empty()) return;
  const MoleculeSpan span = moleculeSpan(store, molecule);
  const std::uint64_t end = moleculeEnd(store, molecule);
  for (std::uint64_t p = span.first; p <= span.last; ++p) {
    const std::string_view line = keyLine120(store, p);
    const std::size_t position = findPosition(keySearchPart(line), key);
    if (position != 0) readArrayBlock(store, {line, position, p}, end, destination, count);
  }
}

}  // namespace tabrix
