// Feeds compressed bytes through the real pipeline. The input itself is
// read as an input file's bytes, whatever it holds, as a corrupt or cut-off
// file would be; then it is compressed in one of the four formats (zstd
// also in small frames as pzstd writes them, xz in small blocks as xz -T
// does), now and then with a byte changed or cut off, and converted. Besides crashes and
// sanitizer reports, it aborts when a file compressed intact does not give
// the plain input's table, or fails.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "support/compress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fuzzing = tabrix::fuzzing;
  const std::string file = fuzzing::scratchFolder() + "/run.aux.packed";
  const auto compress = [](std::string_view input, std::uint8_t form) {
    using tabrix::testing::Compressor;
    // Units of a few dozen bytes to a few kB, which begin anywhere in the
    // blocks and their marker lines.
    const std::size_t unit = 40 + std::size_t{form} * 29;
    if (form % 6 == 4) return tabrix::testing::pzstd(std::string(input), unit);
    if (form % 6 == 5) return tabrix::testing::xzInBlocks(std::string(input), unit);
    return tabrix::testing::compress(static_cast<Compressor>(form % 6), std::string(input));
  };
  const auto intactTable = [&]() -> std::optional<std::string> {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Decompressed, bytes that look packed themselves are read as such.
    if (fuzzing::looksPacked(input)) return std::nullopt;
    return fuzzing::rulesTable({{input, file}}, fuzzing::allColumns());
  };
  fuzzing::fuzzPackedInput(data, size, file, compress, intactTable);
  return 0;
}
