/*
 * Checks the wording and arithmetic of the progress texts for bytes and for files, and that a
 * ProgressLine on a stream that is no terminal leaves it untouched.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "cli/progress_line.h"

namespace tabrix {
namespace {

TEST(ProgressText, BytesShareAndMolecules) {
  // A MB is 2^20 bytes here. In the next case 512 MB in 4 seconds give 128 MB/s.
  EXPECT_EQ(progressText(512u << 20, 1024u << 20, 30000, 3.0),
            "  Tabrix: 512 MB of 1024 MB (50%), 30000 molecules");
  // A pipe: no size, but a rate.
  EXPECT_EQ(progressText(512u << 20, 0, 1, 4.0), "  Tabrix: 512 MB read (128 MB/s), 1 molecule");
  // Zero seconds must give a rate of 0, not a division by zero.
  EXPECT_EQ(progressText(0, 0, 0, 0.0), "  Tabrix: 0 MB read (0 MB/s), 0 molecules");
}

TEST(ProgressText, FilesRowsAndRate) {
  EXPECT_EQ(filesProgressText(120, 10000, 3456, 2.0),
            "  Tabrix: 120 of 10000 files, 3456 rows (60 files/s)");
  EXPECT_EQ(filesProgressText(0, 2, 1, 0.0), "  Tabrix: 0 of 2 files, 1 row (0 files/s)");
}

TEST(ProgressLine, ShowsNothingWhenTheStreamIsNotATerminal) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    ProgressLine progress(file, 100);
    progress.update(50, 1);
  }
  EXPECT_EQ(std::ftell(file), 0);
  std::fclose(file);
}

}  // namespace
}  // namespace tabrix
