// Feeds compressed bytes through the real pipeline. The input itself is
// read as an input file's bytes, whatever it holds, as a corrupt or cut-off
// file would be; then it is compressed in one of the four formats, now and
// then with a byte changed or cut off, and converted. Besides crashes and
// sanitizer reports, it aborts when a file compressed intact does not give
// the plain input's table, or fails.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "support/compress.h"
#include "table/row_composition.h"

namespace {

using tabrix::fuzzing::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const tabrix::PropertySelection& selection = tabrix::fuzzing::allColumns();
  tabrix::fuzzing::Dice dice(tabrix::fuzzing::seedOf(data, size));
  const std::string file = tabrix::fuzzing::scratchFolder() + "/run.aux.packed";

  // The bytes as a file: any of them may start like a compressed file.
  tabrix::fuzzing::writeScratch(file, input);
  tabrix::fuzzing::runPipelineOn({file}, selection, dice);
  if (size < 4) return 0;

  // Compressed intact, they give the table of the plain text; changed,
  // whatever they give comes without a crash.
  using tabrix::testing::Compressor;
  const Compressor compressor = static_cast<Compressor>(data[0] % 4);
  std::string packed = tabrix::testing::compress(compressor, input);
  const bool changed = (data[1] & 1) != 0;
  if (changed) {
    const std::size_t at = (static_cast<std::size_t>(data[2]) << 8 | data[3]) % packed.size();
    packed[at] = static_cast<char>(packed[at] ^ (data[size - 1] | 1));
    if ((data[1] & 2) != 0) packed.resize(at);  // cut off there instead
  }
  tabrix::fuzzing::writeScratch(file, packed);
  const tabrix::fuzzing::PipelineRun run = tabrix::fuzzing::runPipelineOn({file}, selection, dice);
  // Decompressed, bytes that look packed themselves are read as such.
  if (!changed && !tabrix::fuzzing::looksPacked(input)) {
    std::int64_t rows = 0;
    std::string expected = tabrix::testing::referenceRows(input, selection, file, rows);
    if (rows > 0) expected.insert(0, tabrix::tableHead(selection, tabrix::TableFormat::Mgx).lines);
    check(!run.failed);
    check(run.table == expected);
  }
  return 0;
}
