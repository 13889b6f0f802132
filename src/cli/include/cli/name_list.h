// The list of files of --files-from: more aux file names, one a line, or
// separated by NUL bytes (--null, as find -print0 writes them).
#pragma once

#include <string>
#include <vector>

namespace tabrix {

// Reads every name of the list ("-": standard input). Names are separated
// by line ends (LF or CR LF), or by NUL bytes when nullSeparated, and are
// otherwise taken as they stand, blanks and all; empty names are passed
// over. A NUL byte in a list of lines shows a list of the other kind, of
// which only the first name would be found: it is refused. Returns an empty
// text on success, else the message.
std::string readNameList(const std::string& listName, bool nullSeparated,
                         std::vector<std::string>& names);

}  // namespace tabrix
