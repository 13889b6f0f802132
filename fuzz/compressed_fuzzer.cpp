// Feeds compressed bytes through the decompressors and the molecule stream.
// The input itself is read as an aux file's bytes, whatever it holds, as a
// corrupt or cut-off stream would be; then it is compressed in one of the
// four formats, now and then with a byte changed, and read back. Besides
// crashes and sanitizer reports, it aborts when a stream compressed intact
// does not give the plain input's table, or fails.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "analysis/electronic_structure.h"
#include "auxfile/molecule_stream.h"
#include "cli/initialization_file.h"
#include "input/aux_input.h"
#include "input/content_kind.h"
#include "input/decompression.h"
#include "auxfile/input_bytes.h"
#include "support/compress.h"
#include "table/row_composition.h"
#include "table/table_writer.h"

namespace {

using tabrix::fuzzing::check;
using tabrix::fuzzing::MemoryReader;
using tabrix::fuzzing::tableOf;


struct Result {
  std::string table;
  tabrix::ReadFailure::Kind failure = tabrix::ReadFailure::Kind::None;
};

// Converts the bytes of a file as Tabrix does: through a decompressor when
// the first bytes show a compressed file.
Result convert(const std::string& file, const tabrix::PropertySelection& selection) {
  auto reader = std::make_unique<MemoryReader>(file);
  std::string first = tabrix::takeFirstBytes(*reader, tabrix::kCompressionMagicBytes);
  const bool compressed = tabrix::isCompressed(tabrix::recognizeContent(first));
  const std::unique_ptr<tabrix::AuxInput> input = tabrix::readAuxInput(
      tabrix::decompressedReader(std::move(reader), std::move(first)), file.size(), !compressed);
  std::string table = tableOf(*input, selection);
  return {std::move(table), input->failure().kind};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  tabrix::SelectionProblem problem = tabrix::SelectionProblem::None;
  static const tabrix::PropertySelection selection = [&] {
    std::string all = " START\n";
    for (const tabrix::Property& property : tabrix::kColumnTable) all += "  " + std::string(property.name) + "\n";
    return tabrix::selectProperties(all + " STOP\n", problem);
  }();

  // The bytes as a file: any of them may start like a compressed file.
  convert(input, selection);
  if (size < 4) return 0;
  // The bytes as the text of an aux file.
  tabrix::TextInput text(input);
  const std::string plain = tableOf(text, selection);

  // Compressed intact, they give the same table; changed, whatever they give
  // comes without a crash.
  using tabrix::testing::Compressor;
  const Compressor compressor = static_cast<Compressor>(data[0] % 4);
  std::string packed = tabrix::testing::compress(compressor, input);
  const bool changed = (data[1] & 1) != 0;
  if (changed) {
    const std::size_t at = (static_cast<std::size_t>(data[2]) << 8 | data[3]) % packed.size();
    packed[at] = static_cast<char>(packed[at] ^ (data[size - 1] | 1));
    if ((data[1] & 2) != 0) packed.resize(at);  // cut off there instead
  }
  const Result read = convert(packed, selection);
  if (!changed) {
    check(read.failure == tabrix::ReadFailure::Kind::None);
    check(read.table == plain);
  }
  return 0;
}
