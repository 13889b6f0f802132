// The name of the table file made from the aux file's name.
#pragma once

#include <string>
#include <string_view>

namespace tabrix {

// The aux file name without its last four characters, whatever they are,
// followed by ".mgx"; a compression suffix (".gz", ".bz2", ".xz", ".zst")
// goes first, so that run.aux.gz gives run.mgx. A character is one of
// UTF-8, so a name never loses part of one.
std::string tableFileName(std::string_view auxFileName);

}  // namespace tabrix
