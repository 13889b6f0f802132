// The list of files of --files-from: more aux file names, one a line.
#pragma once

#include <string>
#include <vector>

namespace tabrix {

// Reads every name of the list ("-": standard input), one a line without
// its line end (LF or CR LF); empty lines are passed over. Returns an empty
// text on success, else the message.
std::string readNameList(const std::string& listName, std::vector<std::string>& names);

}  // namespace tabrix
