// Memory mapped page by page on POSIX systems.
#include "system/mapped_memory.h"

#include <cstdint>

#include <sys/mman.h>

namespace tabrix {
namespace {

// The block's length stands in front of it, in room that keeps the block
// aligned for any object.
constexpr std::size_t kHeader = 64;

}  // namespace

void* allocateMapped(std::size_t bytes) {
  if (bytes > SIZE_MAX - kHeader) return nullptr;
  const std::size_t length = bytes + kHeader;
  void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  *static_cast<std::size_t*>(mapped) = length;
  return static_cast<char*>(mapped) + kHeader;
}

void freeMapped(void* block) {
  if (block == nullptr) return;
  char* mapped = static_cast<char*>(block) - kHeader;
  ::munmap(mapped, *reinterpret_cast<std::size_t*>(mapped));
}

}  // namespace tabrix
