// Feeds archives through the real pipeline. The input is read as an input
// file's bytes, whatever it holds, as a damaged archive would be; then it
// is put as an aux file into a tar, a compressed tar or a zip archive, now
// and then with a byte changed or cut off, and converted. Besides crashes
// and sanitizer reports, it aborts when an archive made intact does not
// give the plain input's table, or fails.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "support/archive.h"
#include "table/row_composition.h"

namespace {

using tabrix::fuzzing::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const tabrix::PropertySelection& selection = tabrix::fuzzing::allColumns();
  tabrix::fuzzing::Dice dice(tabrix::fuzzing::seedOf(data, size));
  const std::string file = tabrix::fuzzing::scratchFolder() + "/runs.archive";

  // The bytes as an archive: whatever they hold, they give no crash.
  tabrix::fuzzing::writeScratch(file, input);
  tabrix::fuzzing::runPipelineOn({file}, selection, dice);
  if (size < 4) return 0;

  // Put into an archive intact, they give the table of the plain text;
  // changed, whatever they give comes without a crash.
  using tabrix::testing::ArchiveFormat;
  const auto format = static_cast<ArchiveFormat>(data[0] % 3);
  std::string packed = tabrix::testing::makeArchive(
      format, {{"notes.txt", "not an aux file\n"}, {"run/molecule.aux", input}});
  const bool changed = (data[1] & 1) != 0;
  if (changed) {
    const std::size_t at = (static_cast<std::size_t>(data[2]) << 8 | data[3]) % packed.size();
    packed[at] = static_cast<char>(packed[at] ^ (data[size - 1] | 1));
    if ((data[1] & 2) != 0) packed.resize(at);  // cut off there instead
  }
  tabrix::fuzzing::writeScratch(file, packed);
  const tabrix::fuzzing::PipelineRun run = tabrix::fuzzing::runPipelineOn({file}, selection, dice);
  // A member that starts like a compressed file is decompressed: the plain
  // table is that of other bytes then.
  if (!changed && !tabrix::isCompressed(tabrix::recognizeContent(input))) {
    std::int64_t rows = 0;
    std::string expected =
        tabrix::testing::referenceRows(input, selection, file + ":run/molecule.aux", rows);
    if (rows > 0) expected.insert(0, tabrix::tableHead(selection, tabrix::TableFormat::Mgx).lines);
    check(!run.failed);
    check(run.table == expected);
  }
  return 0;
}
