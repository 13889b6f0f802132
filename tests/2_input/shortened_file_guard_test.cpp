#include "system/shortened_file_guard.h"

#include <filesystem>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "input/aux_input.h"
#include "system/replacement_file.h"
#include "support/run_program.h"

namespace tabrix {
namespace {

// A mapped aux file shortened by another program while it is read: the
// vanished pages raise SIGBUS, which must end the run with status 1 and a
// message, not with a crash, and remove the table being written.
TEST(MappedFileGuardDeathTest, AShortenedFileEndsTheRunWithStatusOne) {
  testing::TemporaryDirectory directory;
  const std::string path = directory.file("shrinking.aux");
  testing::writeFile(path, std::string(1 << 20, 'x'));
  EXPECT_EXIT(
      {
        int openError = 0;
        const ReplacementFile table = ReplacementFile::open(directory.file("s.mgx"), openError);
        if (!table.isOpen()) _exit(3);
        guardAgainstShortenedFile("  AUX file changed\n");
        const int descriptor = open(path.c_str(), O_RDWR);
        const std::unique_ptr<AuxInput> input = openAuxInput(FileHandle(dup(descriptor)));
        if (!input->mapped()) _exit(4);
        const std::string_view bytes = input->from(0, 1 << 20);
        if (ftruncate(descriptor, 0) != 0) _exit(2);
        volatile char last = bytes.back();
        (void)last;
        _exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()),
                          std::filesystem::directory_iterator()),
            1);  // the aux file alone
}

}  // namespace
}  // namespace tabrix
