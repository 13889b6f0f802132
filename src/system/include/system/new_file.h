// Creating a file that must not exist yet: the template initialization file.
#pragma once

#include <string>
#include <string_view>

namespace tabrix {

// Creates path with the given contents unless a file of that name exists,
// so that runs started together in one directory never see a half-written
// file nor overwrite one. Returns true when path exists afterwards; created
// tells whether this call made it.
bool createFileIfAbsent(const std::string& path, std::string_view contents, bool& created,
                        int& errorNumber);

}  // namespace tabrix
