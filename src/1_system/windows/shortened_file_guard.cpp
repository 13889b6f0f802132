// Windows reads the aux file into memory instead of mapping it: nothing can
// vanish under the reader.
#include "system/shortened_file_guard.h"

namespace tabrix {

void guardAgainstShortenedFile(std::string_view) {}

}  // namespace tabrix
