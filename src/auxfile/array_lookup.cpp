#include "array_lookup.h"

#include "line_text.h"
#include "number_conversion.h"

namespace tabrix {

void readArrayBlock(const AuxLineStore& store, const KeyMatch& keyLine,
                    std::vector<double>& destination, std::int64_t& count) {
  const std::int64_t expected = integerValueOfLine(keyLine.line, keyLine.position);
  count = 0;
  const std::string_view text = store.text;
  std::uint64_t offset = nextLineOffset(text, keyLineEntry(store, keyLine.indexPosition).offset);
  // The values of one line; kept from call to call, so that reading an
  // array costs no allocation once a line of that length has been seen.
  thread_local std::vector<double> values;
  while (count < expected && offset < text.size()) {
    // Value lines are read whole: files written with a higher output
    // precision have lines of numbers longer than 120 characters.
    const std::string_view line = takeLine(text, offset);
    if (charAt(line, 2) == '#') continue;
    values.clear();
    splitNumbers(line, trimTrailingBlanks(line).size(), values);
    for (const double value : values) {
      if (count >= expected) break;
      const auto index = static_cast<std::size_t>(count);
      if (index < destination.size()) {
        destination[index] = value;
      } else {
        destination.push_back(value);
      }
      ++count;
    }
  }
}

void readRealArray(const AuxLineStore& store, std::uint64_t molecule, std::string_view key,
                   std::vector<double>& destination, std::int64_t& count) {
  if (molecule < 1 || molecule > moleculeCount(store) || key.empty()) return;
  const MoleculeSpan span = moleculeSpan(store, molecule);
  for (std::uint64_t p = span.first; p <= span.last; ++p) {
    const std::string_view line = keyLine120(store, p);
    const std::size_t position = findPosition(line, key);
    if (position != 0) readArrayBlock(store, {line, position, p}, destination, count);
  }
}

}  // namespace tabrix
