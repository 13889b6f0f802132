// Deterministic random aux files for comparing the one-pass key search with
// the key-by-key lookups.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace tabrix::testing {

// Lines made of key names, fragments of them, markers, numbers, blanks and
// stray characters, with molecule markers and array blocks among them.
inline std::string randomAuxText(unsigned seed, const std::vector<std::string>& keys,
                                 int lineCount) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::vector<std::string> pieces = {" ", "=", "\"", "1", "-2.5D+01", "12", "#", "\t",
                                           ",", "x", "START OF KYRAL FILE", "[004]=", "  "};
  std::string text;
  for (int i = 0; i < lineCount; ++i) {
    const int kind = pick(6);
    std::string line(kind == 0 ? " START OF KYRAL FILE" : kind == 2 ? " #  comment" : " ");
    if (kind == 1) {
      line.append(" ").append(std::to_string(pick(5))).append(" 2.0 1.0 0.0");
    }
    const int parts = pick(8);
    for (int p = 0; p < parts; ++p) {
      if (pick(2) == 0) {
        const std::string& key = keys[static_cast<std::size_t>(pick(static_cast<int>(keys.size())))];
        line += pick(4) == 0 ? key.substr(0, key.size() / 2 + 1) : key;
      } else {
        line += pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))];
      }
    }
    if (pick(20) == 0) line += std::string(static_cast<std::size_t>(pick(200)), 'A');
    text += line;
    text += pick(10) == 0 ? "\r\n" : "\n";
  }
  if (pick(2) == 0) text.pop_back();
  return text;
}

}  // namespace tabrix::testing
