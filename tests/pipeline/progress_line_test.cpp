/*
 * Checks what a progress report says and where it is shown: fixed counts and elapsed times must
 * give exact texts, and a stream that is no terminal must stay empty.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "progress_line.h"

namespace tabrix {
namespace {

TEST(ProgressText, BytesShareFilesAndRows) {
  struct Case {
    Progress progress;
    double seconds;
    std::string text;
  };
  // A shift by 20 makes MB of 2^20 bytes: 512 MB in 4.0 s is 128 MB/s, and zero seconds must give
  // 0 MB/s.
  const Case cases[] = {
      {{512u << 20, 1024u << 20, 0, 1, 30000}, 3.0,
       "  Tabrix: 512 MB of 1024 MB (50%), 30000 molecules"},
      // A pipe: no size, but a rate.
      {{512u << 20, 0, 0, 1, 1}, 4.0, "  Tabrix: 512 MB read (128 MB/s), 1 molecule"},
      {{0, 0, 0, 1, 0}, 0.0, "  Tabrix: 0 MB read (0 MB/s), 0 molecules"},
      // Several files: the bytes of all of them, and the files done.
      {{3u << 20, 12u << 20, 120, 10000, 3456}, 2.0,
       "  Tabrix: 3 MB of 12 MB (25%), 120 of 10000 files, 3456 rows"},
      {{0, 0, 0, 2, 1}, 0.0, "  Tabrix: 0 MB read (0 MB/s), 0 of 2 files, 1 row"},
  };
  for (const Case& c : cases) EXPECT_EQ(progressText(c.progress, c.seconds), c.text);
}

TEST(ProgressLine, ShowsNothingWhenTheStreamIsNotATerminal) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    // The inner scope destroys the line before the position is read, so output from its destructor
    // would count too.
    ProgressLine progress(file);
    progress.update({50, 100, 0, 1, 1});
  }
  EXPECT_EQ(std::ftell(file), 0);
  std::fclose(file);
}

}  // namespace
}  // namespace tabrix
