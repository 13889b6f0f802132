// A mapped aux file that another program shortens while Tabrix reads it
// raises SIGBUS on the vanished pages. The guard turns that into a message
// naming the file and exit status 1, instead of a crash.
#pragma once

#include <string>

namespace tabrix {

void guardMappedFile(const std::string& auxFileName);

}  // namespace tabrix
