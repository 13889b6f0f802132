#include "input/readable_forms.h"

namespace tabrix {

// The build names what it found: TABRIX_COMPRESSED_FORMS and
// TABRIX_READS_ARCHIVES come from the input layer's CMake file.
std::string_view compressedFormsRead() { return TABRIX_COMPRESSED_FORMS; }

bool archivesRead() { return TABRIX_READS_ARCHIVES != 0; }

}  // namespace tabrix
