// The real aux files of the test data, read whole, for tests that check a
// rule on every one of them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tabrix::testing {

struct FixtureText {
  std::string name;  // the file's name, without its folder
  std::string text;
};

// In the order of their names, so that a failure reads the same each run.
inline std::vector<FixtureText> fixtureTexts() {
  std::vector<FixtureText> fixtures;
  const std::filesystem::path folder = std::filesystem::path(TABRIX_TEST_DATA) / "fixtures";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    fixtures.push_back({entry.path().filename().string(), text.str()});
  }
  std::sort(fixtures.begin(), fixtures.end(),
            [](const FixtureText& a, const FixtureText& b) { return a.name < b.name; });
  return fixtures;
}

}  // namespace tabrix::testing
