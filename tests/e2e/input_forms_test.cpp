// The forms in which standard tools hand over aux files, told by their
// bytes: files that need more memory to decompress than Tabrix gives.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tabrix_program.h"
#include "support/compress.h"

namespace tabrix::testing {
namespace {

std::string fixture(const std::string& name) {
  return readFile(testData("fixtures/" + name + ".aux"));
}

const std::string kShortIni = " START\r\n NUM\r\n FILE\r\n NAME\r\n STOP\r\n";

#define SKIP_ON_WINDOWS_TARGET()                                        \
  do {                                                                  \
    if (windowsTarget()) GTEST_SKIP() << "the Windows build reads gzip alone"; \
  } while (false)

TEST(CompressedAuxFile, NeedingMoreThanA128MiBWindowIsRefusedAndKeepsTheOldTable) {
  SKIP_ON_WINDOWS_TARGET();
  const std::string aux = fixture("closed_shell_propanal");
  const std::uint64_t gibibyte = std::uint64_t{1} << 30;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"big.aux.xz", xzWithDictionary(aux, gibibyte)},  // xz --lzma2=dict=1GiB
      {"big.aux.zst", zstdWithWindow(aux, 30)},          // zstd --long=30
  };
  for (const Case& c : cases) {
    TemporaryDirectory d;
    writeFile(d.file("Tabrix.ini"), kShortIni);
    writeFile(d.file(c.name), c.bytes);
    writeFile(d.file("big.mgx"), "an old table\r\n");
    const RunResult result = runTabrix(d, {c.name});
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    EXPECT_NE(unwrapped(result.standardOutput + result.standardError)
                  .find("AUX file '" + std::string(c.name) +
                        "' could not be decompressed: it needs a dictionary or window larger "
                        "than 128 MiB, the most memory Tabrix gives a decompressor"),
              std::string::npos)
        << c.name << ": " << result.standardOutput << result.standardError;
    EXPECT_EQ(readFile(d.file("big.mgx")), "an old table\r\n") << c.name;
  }
}

}  // namespace
}  // namespace tabrix::testing
