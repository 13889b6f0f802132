// Memory mapped page by page on Windows.
#include "system/mapped_memory.h"

#include <windows.h>

namespace tabrix {

void* allocateMapped(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes == 0 ? 1 : bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void freeMapped(void* block) {
  if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace tabrix
