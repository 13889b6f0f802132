// Feeds compressed bytes through the real pipeline. The input itself is
// read as an input file's bytes, whatever it holds, as a corrupt or cut-off
// file would be; then it is compressed in one of the four formats, now and
// then with a byte changed or cut off, and converted. Besides crashes and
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
    return tabrix::testing::compress(static_cast<Compressor>(form % 4), std::string(input));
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
