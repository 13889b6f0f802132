// Feeds archives through the real pipeline. The input is read as an input
// file's bytes, whatever it holds, as a damaged archive would be; then it
// is put as an aux file into a tar, a compressed tar or a zip archive, now
// and then with a byte changed or cut off, and converted. Besides crashes
// and sanitizer reports, it aborts when an archive made intact does not
// give the plain input's table, or fails.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "support/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fuzzing = tabrix::fuzzing;
  const std::string file = fuzzing::scratchFolder() + "/runs.archive";
  const auto archive = [](std::string_view input, std::uint8_t form) {
    using tabrix::testing::ArchiveFormat;
    return tabrix::testing::makeArchive(
        static_cast<ArchiveFormat>(form % 3),
        {{"notes.txt", "not an aux file\n"}, {"run/molecule.aux", std::string(input)}});
  };
  const auto intactTable = [&]() -> std::optional<std::string> {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // A member that starts like a compressed file is decompressed: the
    // plain table is that of other bytes then.
    if (tabrix::isCompressed(tabrix::recognizeContent(input))) return std::nullopt;
    return fuzzing::rulesTable({{input, file + ":run/molecule.aux"}}, fuzzing::allColumns());
  };
  fuzzing::fuzzPackedInput(data, size, file, archive, intactTable);
  return 0;
}
