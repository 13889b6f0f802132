// The machine's cores and memory limits on Windows.
#include "system/machine.h"

#include <bit>
#include <thread>

#include "system/windows_names.h"

namespace tabrix {

unsigned usableCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

// Windows has no limit of a process's address space to honour.
bool addressSpaceLimited() { return false; }
void shareMemoryPoolsAmongThreads() {}

void keepFreedMemoryForReuse() {}

}  // namespace tabrix
