// Whether a stream goes to a terminal, where progress may be shown.
#pragma once

#include <cstdio>

namespace tabrix {

bool isTerminal(std::FILE* stream);

}  // namespace tabrix
