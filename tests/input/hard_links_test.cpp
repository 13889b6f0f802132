// The hard links of a tar read from a file are the files they link to,
// read again from the archive: links in the order tar writes them (each
// to a file before it, in the archive's order) and links to one file cost
// one more reading of the archive in all, not one for each link.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/archive_members.h"
#include "support/archive.h"
#include "support/memory_reader.h"

namespace tabrix {
namespace {

std::string contentsOf(int file) {
  return std::string(" START OF KYRAL FILE\n TITLE=\"file ").append(std::to_string(file)).append("\"\n");
}

std::string nameOf(char kind, std::size_t number) {
  return std::string(1, kind).append(std::to_string(number)).append(".aux");
}

std::string memberText(const std::string& name, const std::string& bytes) {
  return std::string(name).append("=").append(bytes);
}

TEST(HardLinks, CostOneMoreReadingOfTheArchive) {
  struct Case {
    const char* name;
    std::vector<int> linkTargets;  // the file each link links to, in the links' order
    int mostReadings;
  };
  const Case cases[] = {
      {"links in the archive's order", {0, 3, 4, 9, 10, 17, 25, 29}, 1},
      {"links to one file", {20, 20, 20, 20, 20, 20, 20, 20}, 1},
      {"links to two files in turn", {5, 12, 5, 12, 5, 12}, 1},
      {"links against the archive's order", {29, 20, 10, 0}, 4},
  };
  for (const Case& c : cases) {
    std::vector<testing::TarMember> members;
    std::vector<std::string> expected;
    for (int file = 0; file < 30; ++file) {
      members.push_back({nameOf('f', static_cast<std::size_t>(file)), contentsOf(file)});
      expected.push_back(memberText(members.back().name, contentsOf(file)));
    }
    for (std::size_t link = 0; link < c.linkTargets.size(); ++link) {
      const std::string target = nameOf('f', static_cast<std::size_t>(c.linkTargets[link]));
      members.push_back({nameOf('l', link), "", target});
      expected.push_back(memberText(members.back().name, contentsOf(c.linkTargets[link])));
    }
    const std::string tar = testing::makeTar(members);
    int readings = 0;
    const std::unique_ptr<ArchiveMembers> archive =
        openArchive(std::make_unique<testing::MemoryReader>(tar), [&] {
          ++readings;
          return std::make_unique<testing::MemoryReader>(tar);
        });
    std::vector<std::string> read;
    while (archive->next()) {
      read.push_back(memberText(archive->memberName(), testing::readAll(*archive->memberBytes()).bytes));
    }
    EXPECT_EQ(archive->failure().kind, ReadFailure::Kind::None) << c.name;
    EXPECT_EQ(read, expected) << c.name;
    EXPECT_LE(readings, c.mostReadings) << c.name;
  }
}

}  // namespace
}  // namespace tabrix
