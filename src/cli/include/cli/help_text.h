// The text of --help: the usage lines, what the build reads, the options.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabrix {

// The lines of --help for the program's name as called, the compressed
// forms the build reads ("gzip, bzip2, xz, zstd", empty for none), whether
// it reads archives and whether it expands patterns itself.
std::vector<std::string> helpLines(std::string_view program, std::string_view compressedForms,
                                   bool archives, bool expandsPatterns = false);

// The words of text in lines of at most width characters, the lines after
// the first indented by two blanks; a word longer than a line stands alone.
std::vector<std::string> wrapParagraph(std::string_view text, std::size_t width);

}  // namespace tabrix
