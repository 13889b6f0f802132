// The list of files of --files-from: more aux file names, one a line, or
// separated by NUL bytes (--null, as find -print0 writes them).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tabrix {

// Names held in one buffer, their bytes one after the other and where each
// ends: a list of a million names takes their bytes and a number each.
class NameList {
 public:
  NameList() = default;
  NameList(std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) add(name);
  }
  void add(std::string_view name) {
    bytes_.append(name);
    ends_.push_back(bytes_.size());
  }
  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(start, ends_[i] - start);
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

// Reads every name of the list ("-": standard input). Names are separated
// by line ends (LF or CR LF), or by NUL bytes when nullSeparated, and are
// otherwise taken as they stand, blanks and all; empty names are passed
// over. A NUL byte in a list of lines shows a list of the other kind, of
// which only the first name would be found: it is refused. Returns an empty
// text on success, else the message.
std::string readNameList(const std::string& listName, bool nullSeparated, NameList& names);

}  // namespace tabrix
