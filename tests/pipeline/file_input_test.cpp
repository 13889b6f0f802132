// A regular file written while it is read fails with the message that says
// so, rather than giving rows of two contents; one that stands as it was
// converts.
#include "file_input.h"

#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/catalogue_position.h"
#include "pipeline/messages.h"
#include "support/run_program.h"
#include "system/input_files.h"

namespace tabrix {
namespace {

using testing::TemporaryDirectory;

// Two molecules of some bytes each.
std::string twoMolecules() {
  std::string text;
  for (const char* title : {"first", "second"}) {
    text += " START OF KYRAL FILE\n TITLE=\"" + std::string(title) + "\"\n";
    for (int i = 0; i < 50; ++i) text += " EIGENVALUES[004]=\n  -23.509  -19.667  -16.852  -16.072\n";
    text += " END OF KYRAL FILE\n";
  }
  return text;
}

// Sets the file's modification time a second after what it was.
void touchLater(const std::string& path) {
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  timespec times[2] = {info.st_atim, info.st_mtim};
  times[1].tv_sec += 1;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileInput, AFileWrittenWhileItIsReadFails) {
  struct Case {
    const char* name;
    void (*write)(const std::string& path, const std::string& text);
    bool fails;
  };
  const Case cases[] = {
      {"left as it was", [](const std::string&, const std::string&) {}, false},
      {"grown", [](const std::string& path, const std::string& text) {
         testing::writeFile(path, text + text);
       }, true},
      // The same bytes again, as a copy over the file writes them: only the
      // times tell.
      {"written again alike", [](const std::string& path, const std::string& text) {
         testing::writeFile(path, text);
         touchLater(path);
       }, true},
  };
  const PropertySelection properties = testing::selectionOf({"NAME"});
  const RowSelection selection(properties);
  for (const Case& c : cases) {
    TemporaryDirectory d;
    const std::string path = d.file("run.aux");
    const std::string text = twoMolecules();
    testing::writeFile(path, text);
    int error = 0;
    InputSource source = openSource(openForReading(path, error));
    ASSERT_EQ(source.kind, InputSource::Kind::File) << c.name;
    c.write(path, text);
    // One segment of half the file is read before the change shows or
    // not; the segment that reads last sees it.
    FileInput input(0, "run.aux", std::move(source), text.size() / 2 + 1, 1 << 20);
    std::string buffer;
    const auto never = [](std::uint64_t, bool) { return false; };
    const std::unique_ptr<OutputStep> last =
        input.convert(1, selection, TableFormat::Mgx, buffer, never, false);
    ASSERT_NE(last, nullptr) << c.name;
    EXPECT_EQ(last->failure,
              c.fails ? messages::fill(messages::kAuxChanged, {.file = "run.aux"}) : "")
        << c.name;
  }
}

}  // namespace
}  // namespace tabrix
