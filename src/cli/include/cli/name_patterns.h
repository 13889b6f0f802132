// Patterns of file names (*.aux, runs\*\*.aux), expanded as a POSIX shell
// expands them, for the Windows command line, whose shells pass them on as
// typed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/folder_inputs.h"

namespace tabrix {

// Whether a name holds a pattern: a "*", a "?" or a "[".
bool isNamePattern(std::string_view name);

// Whether a file name matches a pattern of one path component: "*" any run
// of characters, "?" one character (a whole UTF-8 sequence), "[...]" one of
// the characters listed ("[a-c]" a range, "[!...]" or "[^...]" one not
// listed); any other character itself, ASCII letters in either case when
// ignoreCase. A leading "." is matched only by a "." of the pattern.
bool matchesNamePattern(std::string_view name, std::string_view pattern, bool ignoreCase);

// Appends to names the paths that match the pattern, in byte order,
// component by component: the folders along the way are listed with list
// (links to folders followed, as a shell does), the components without a
// pattern are taken as they stand, and the separators ("/", and "\" when
// backslashSeparates) as typed. Returns the number of paths added; 0 when
// none matches, or when a folder cannot be listed (which a shell takes for
// no match as well).
std::size_t expandNamePattern(std::string_view pattern, const FolderLister& list, bool ignoreCase,
                              bool backslashSeparates, std::vector<std::string>& names);

}  // namespace tabrix
