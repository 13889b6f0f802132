// Reading a table the tests wrote: the data line of a one-row table, cut
// into its cells.
#pragma once

#include <string>
#include <vector>

namespace tabrix::testing {

inline std::vector<std::string> dataCells(const std::string& table) {
  std::string line = table.substr(table.find("\r\n", table.find("\r\n") + 2) + 2);
  line.resize(line.find("\r\n"));
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
    cells.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  cells.push_back(line.substr(start));
  return cells;
}

}  // namespace tabrix::testing
