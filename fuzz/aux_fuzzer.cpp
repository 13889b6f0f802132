// Feeds arbitrary bytes through a whole conversion in memory: the bytes up
// to the first NUL are the initialization file (the template when there is
// no NUL), the rest is the aux file. Besides crashes and sanitizer reports,
// it aborts when the molecule stream and the whole-file index disagree, when
// the table read in pieces of random sizes differs from the table read at
// once, when the one-pass key search finds another line than the key-by-key
// lookups, when the input cut into chunks at its marker lines gives
// another table, or when the field reader or the piecewise reading of the
// initialization file differ from their reference.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "analysis/electronic_structure.h"
#include "analysis/molecule_keys.h"
#include "auxfile/array_lookup.h"
#include "auxfile/aux_line_store.h"
#include "auxfile/input_bytes.h"
#include "auxfile/molecule_chunks.h"
#include "auxfile/molecule_stream.h"
#include "auxfile/keyword_lookup.h"
#include "auxfile/number_conversion.h"
#include "cli/block_converters.h"
#include "cli/initialization_file.h"
#include "table/row_composition.h"
#include "table/table_writer.h"

namespace {

using tabrix::fuzzing::check;


void checkKeyLookups(const tabrix::AuxLineStore& store, std::uint64_t molecule) {
  const tabrix::MoleculeKeyLines lines = tabrix::findMoleculeKeyLines(store, molecule);
  for (std::size_t i = 0; i < tabrix::kMoleculeKeyCount; ++i) {
    const tabrix::KeySpec& spec = tabrix::kMoleculeKeySpecs[i];
    if (!spec.array) {
      const tabrix::KeyMatch reference = tabrix::findKeyLine(store, molecule, spec.key);
      check(reference.indexPosition == lines.matches[i].indexPosition);
      check(reference.position == lines.matches[i].position);
      continue;
    }
    // An array read from the one deciding line gives what reading every
    // matching line in turn leaves.
    std::vector<double> reference;
    std::int64_t referenceCount = -1;
    tabrix::readRealArray(store, molecule, spec.key, reference, referenceCount);
    std::vector<double> values;
    std::int64_t count = -1;
    if (lines.matches[i]) tabrix::readArrayBlock(store, lines.matches[i], lines.end, values, count);
    check(count == referenceCount);
    for (std::int64_t e = 0; e < count; ++e) {
      check(std::memcmp(&values[static_cast<std::size_t>(e)], &reference[static_cast<std::size_t>(e)],
                        sizeof(double)) == 0);
    }
  }
}

// Every field of a line takes parseReal from its start: the field reader,
// which reuses a number found ahead, must agree. Long lines are left out,
// as the rule's own way of reading them takes quadratic time.
void checkNumberFields(std::string_view aux) {
  std::size_t lines = 0;
  for (std::size_t start = 0; start < aux.size() && lines < 64; ++lines) {
    std::size_t end = aux.find('\n', start);
    if (end == std::string_view::npos) end = aux.size();
    const std::string_view line = aux.substr(start, end - start);
    start = end + 1;
    if (line.size() > 4096) continue;
    std::vector<double> values;
    tabrix::splitNumbers(line, line.size(), values);
    std::size_t field = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto separates = [](char c) { return c == ' ' || c == '\t' || c == ','; };
      if (separates(line[i]) || (i > 0 && !separates(line[i - 1]))) continue;
      check(field < values.size());
      const double expected = tabrix::parseReal(line, i + 1);
      check(std::memcmp(&values[field], &expected, sizeof(double)) == 0);
      ++field;
    }
    check(field == values.size());
  }
}

// The selection is the same whatever the pieces the file arrives in.
void checkSelectionInPieces(std::string_view ini, const tabrix::PropertySelection& whole,
                            tabrix::SelectionProblem problem) {
  const std::size_t piece = ini.empty() ? 1 : 1 + static_cast<unsigned char>(ini[0]) % 17;
  tabrix::SelectionReader reader;
  for (std::size_t at = 0; at < ini.size() && reader.feed(ini.substr(at, piece)); at += piece) {
  }
  reader.finish();
  check(reader.problem() == problem);
  check(reader.selection().positions == whole.positions);
}


// The input in pieces of random sizes, down to one byte: the stream must
// give the very blocks, and so the very table, whatever the pieces.
class ChunkedInput : public tabrix::InputBytes {
 public:
  ChunkedInput(std::string_view text, std::uint32_t seed) : text_(text), state_(seed | 1) {}
  std::string_view from(std::uint64_t offset, std::size_t wanted) override {
    if (offset >= text_.size()) return {};
    const std::size_t available = text_.size() - static_cast<std::size_t>(offset);
    // A xorshift generator: small pieces most of the time, now and then
    // one that reaches far ahead.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    const std::size_t extra = state_ % 8 == 0 ? state_ % 4096 : state_ % 3;
    return text_.substr(static_cast<std::size_t>(offset), std::min(available, wanted + extra));
  }

 private:
  std::string_view text_;
  std::uint32_t state_;
};

// The table of a conversion of the input cut into chunks at its marker
// lines, as a file of many molecules is converted on several threads: the
// chunks, then the stream from where a block too long to cut out begins.
std::string convertInChunks(tabrix::InputBytes& input, const tabrix::PropertySelection& selection,
                            tabrix::MoleculeChunks::Sizes sizes) {
  tabrix::StringSink sink;
  tabrix::TableWriter writer(sink);
  tabrix::MoleculeChunks chunks(input, sizes);
  tabrix::MoleculeChunk chunk;
  std::int64_t rows = 0;
  tabrix::MoleculeChunks::Next next;
  while ((next = chunks.next(chunk)) == tabrix::MoleculeChunks::Next::Chunk) {
    const std::int64_t written = tabrix::convertChunk(chunk, rows + 1, selection, {}, writer);
    check(chunk.last || written == chunk.molecules);
    rows += written;
  }
  if (next == tabrix::MoleculeChunks::Next::TooLarge) {
    tabrix::InputFrom rest(input, chunks.offset());
    tabrix::MoleculeStream blocks(rest);
    tabrix::AuxLineStore block;
    while (blocks.next(block)) {
      tabrix::MoleculeProperties properties = tabrix::analyzeMolecule(block, 1);
      properties.num = ++rows;
      tabrix::composeRow(properties, selection, writer);
    }
  }
  writer.flush();
  return sink.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string templateText = tabrix::templateFileText();
  const std::string_view ini = nul == std::string_view::npos ? std::string_view(templateText)
                                                               : input.substr(0, nul);
  const std::string_view aux = nul == std::string_view::npos ? input : input.substr(nul + 1);

  tabrix::SelectionProblem problem = tabrix::SelectionProblem::None;
  const tabrix::PropertySelection selection = tabrix::selectProperties(ini, problem);
  checkSelectionInPieces(ini, selection, problem);
  checkNumberFields(aux);

  // Molecule by molecule, each block holds its molecule's span of the
  // whole file's index, and the one-pass search finds what the key-by-key
  // lookups find.
  const tabrix::AuxLineStore whole = tabrix::indexAuxText(aux);
  tabrix::TextInput wholeInput(aux, aux.size() + 1);
  tabrix::MoleculeStream blocks(wholeInput);
  tabrix::AuxLineStore block;
  std::uint64_t k = 0;
  while (blocks.next(block)) {
    ++k;
    check(k <= tabrix::moleculeCount(whole));
    const tabrix::MoleculeSpan span = tabrix::moleculeSpan(whole, k);
    check(block.keyLineIndex.size() == span.last - span.first + 1);
    for (std::uint64_t p = span.first; p <= span.last; ++p) {
      const tabrix::KeyLineEntry& expected = tabrix::keyLineEntry(whole, p);
      const tabrix::KeyLineEntry& actual = block.keyLineIndex[p - span.first];
      check(actual.offset + block.textOffset == expected.offset && actual.width == expected.width);
    }
    check(tabrix::moleculeEnd(block, 1) + block.textOffset == tabrix::moleculeEnd(whole, k));
    checkKeyLookups(whole, k);
  }
  check(k == tabrix::moleculeCount(whole));

  // The whole input at once and in pieces of random sizes give one table.
  tabrix::TextInput once(aux, aux.size() + 1);
  const std::string expected = tabrix::fuzzing::tableOf(once, selection);
  const std::uint32_t seed = size >= 4 ? static_cast<std::uint32_t>(data[size - 1]) << 24 |
                                             static_cast<std::uint32_t>(data[size / 2]) << 8 |
                                             static_cast<std::uint32_t>(size)
                                       : 7u;
  ChunkedInput pieces(aux, seed);
  check(tabrix::fuzzing::tableOf(pieces, selection) == expected);
  // Cut into chunks at its marker lines, of sizes small enough that most
  // inputs are cut many times, it gives the same table again.
  ChunkedInput morePieces(aux, seed ^ 0x5bd1e995u);
  const tabrix::MoleculeChunks::Sizes sizes = {.bytes = 1 + seed % 200,
                                               .molecules = 1 + (seed >> 8) % 4,
                                               .most = 64 + (seed >> 12) % 2000};
  check(convertInChunks(morePieces, selection, sizes) == expected);
  return 0;
}
