// A mapped aux file that another program shortens while Tabrix reads it
// raises SIGBUS on the vanished pages. The guard turns that into a message,
// the removal of the table being written, and exit status 1, instead of a
// crash.
#pragma once

#include <string_view>

namespace tabrix {

// consoleText is written to standard output as it stands (the message's
// console lines, line ends included), then the run pauses three seconds
// and ends with status 1.
void guardAgainstShortenedFile(std::string_view consoleText);

}  // namespace tabrix
