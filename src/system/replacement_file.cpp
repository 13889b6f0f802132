// Replacing a table only once the new one is complete: the policy, the
// same on every system, above the thin calls of table_file_calls.h.
#include "system/replacement_file.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "system/system_errors.h"
#include "table_file_calls.h"

namespace tabrix {
namespace {

// The temporary files being written, where a signal handler can reach
// them: a handler can use only what stands ready in static storage. A slot
// is free (0), being filled (1) or holds a name (2); several tables may be
// written at once.
constexpr std::size_t kSlots = 64;
NativeChar gNames[kSlots][kNativeNameRoom];
std::atomic<int> gStates[kSlots];
// Copies over old tables under way, which an ending signal lets finish, and
// whether the run is ending, after which no copy starts.
std::atomic<int> gCopying{0};
std::atomic<bool> gEnding{false};

// From the first temporary file on, the run's ending signals remove the
// temporary files first, and so does a library that ends the process
// itself (libarchive does, when it runs out of memory).
void removeTemporaryFilesAtTheEnd() {
  static const bool handled = [] {
    handleEndingSignals();
    std::atexit(removeTemporaryFilesNow);
    return true;
  }();
  (void)handled;
}

// Lists a temporary file; returns its slot, or kSlots when none was free
// (the file then goes unlisted, and only a signal would leave it behind).
std::size_t listTemporaryFile(const std::string& path) {
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    int expected = 0;
    if (!gStates[slot].compare_exchange_strong(expected, 1)) continue;
    if (!toNativeName(path, gNames[slot], kNativeNameRoom)) {
      gStates[slot].store(0);
      return kSlots;
    }
    gStates[slot].store(2);
    return slot;
  }
  return kSlots;
}

void unlistTemporaryFile(std::size_t slot) {
  if (slot < kSlots) gStates[slot].store(0);
}

// A temporary file made in folder and listed at once, when it has a name:
// an ending signal that comes meanwhile waits until the file is listed, so
// that it finds it.
FileHandle createListed(const std::string& folder, std::string& path, std::size_t& slot,
                        int& errorNumber, Naming naming = Naming::MayBeUnnamed) {
  const EndingSignalsHeld held;
  FileHandle file = createTemporary(folder, path, errorNumber, naming);
  slot = file.isOpen() && !path.empty() ? listTemporaryFile(path) : kSlots;
  return file;
}

// Gives an unnamed temporary file a name in folder, listed at once.
int nameListed(const FileHandle& file, const std::string& folder, std::string& path,
               std::size_t& slot) {
  const EndingSignalsHeld held;
  const int error = nameTemporary(file, folder, path);
  slot = error == 0 ? listTemporaryFile(path) : kSlots;
  return error;
}

// Copies the old table's bytes aside, then the new ones over it: a copy
// that fails part way (a write error, a disk that fills) puts the old bytes
// back, so that the table is old or new, never both. The table stays
// locked meanwhile, so that a second run copying over it waits its turn.
// No ending signal is taken on this thread meanwhile, and one handled on
// another thread waits for the end. Only a SIGKILL can stop the copy part
// way: the old bytes then stand in the file aside, beside the temporary
// file, where they also stay when they cannot be put back.
int copyOverTable(const FileHandle& temporary, const std::string& table,
                  const std::string& asideFolder, std::string& asideName) {
  int error = 0;
  const FileHandle old = openTableForCopying(table, error);
  if (!old.isOpen()) return error;
  // Named, so that the old bytes outlast a run killed during the copy.
  std::size_t slot = kSlots;
  FileHandle aside = createListed(asideFolder, asideName, slot, error, Naming::Named);
  if (!aside.isOpen()) return error;
  bool putBack = true;
  {
    const EndingSignalsHeld held;
    gCopying.fetch_add(1);
    // When the run is ending, the old table stays as it is.
    if (gEnding.load()) {
      error = copyAbandoned();
    } else if ((error = copyBytes(old, aside)) == 0 && (error = copyBytes(temporary, old)) != 0) {
      putBack = copyBytes(aside, old) == 0;
    }
    // Old bytes that could not be put back are the only ones left: no
    // ending signal may remove them.
    if (!putBack) unlistTemporaryFile(slot);
    gCopying.fetch_sub(1);
  }
  unlistTemporaryFile(slot);
  aside.close();
  if (putBack) removeFile(asideName);
  return error;
}

}  // namespace

void removeTemporaryFilesNow() {
  gEnding.store(true);
  while (gCopying.load() > 0) pauseBriefly();
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    if (gStates[slot].load() == 2) removeNativeFile(gNames[slot]);
  }
}

ReplacementFile ReplacementFile::open(const std::string& path, int& errorNumber) {
  errorNumber = 0;
  ReplacementFile file;
  file.target_ = tableTarget(path);
  ExistingTable existing;
  if (!examineTable(file.target_, existing, errorNumber)) return {};
  if (existing.direct) {
    file.file_ = openDirectly(path, errorNumber);
    return file;
  }
  removeTemporaryFilesAtTheEnd();
  int error = 0;
  std::string temporary;
  file.file_ = createListed(folderOf(file.target_), temporary, file.slot_, error);
  const bool beside = file.file_.isOpen();
  if (!beside) {
    // A folder that takes no new file: a new table cannot be made there at
    // all, and an existing one gets the bytes of a temporary file made
    // elsewhere. Out of file descriptors, the run itself must wait.
    // Where neither can be made, the folder's error tells why.
    int elsewhere = 0;
    if (existing.exists && !shortOfDescriptors(error)) {
      file.file_ = createListed(temporaryFolder(), temporary, file.slot_, elsewhere);
    }
    if (!file.file_.isOpen()) {
      errorNumber = error;
      return {};
    }
  }
  file.replacing_ = true;
  file.temporary_ = temporary;
  file.folder_ = beside ? folderOf(file.target_) : temporaryFolder();
  // The names the commit may give, their room taken now: a commit makes
  // no allocation, which could fail half way.
  file.temporary_.reserve(file.folder_.size() + kTemporaryNameLength);
  file.aside_.reserve(file.folder_.size() + kTemporaryNameLength);
  // A table of several hard links takes the bytes, so that every name
  // shows the new table; it keeps its own permissions and owner.
  file.copyOver_ = !beside || (existing.exists && existing.links > 1);
  if (!file.copyOver_) givePermissions(file.file_, existing);
  return file;
}

int ReplacementFile::commit() noexcept {
  try {
    return commitOrThrow();
  } catch (const std::bad_alloc&) {
    // Before the old table was touched: it stays as it was.
    discard();
    return outOfMemory();
  }
}

int ReplacementFile::commitOrThrow() {
  if (!replacing_) return file_.close();
  int error = 0;
  if (!copyOver_) {
    // An unnamed file is named beside the table first: only a name can
    // take the table's place.
    if (temporary_.empty()) error = nameListed(file_, folder_, temporary_, slot_);
    if (error == 0) error = file_.close();
    if (error == 0) {
      error = renameOver(temporary_, target_);
      // A table that no other file may replace (another user's in a folder
      // with the sticky bit, a file mounted on its own, one that a Windows
      // program holds open) takes the new bytes in place.
      if (error != 0 && replacementRefused(error)) {
        file_ = openForCopying(temporary_);
        copyOver_ = file_.isOpen();
      }
    }
  }
  if (copyOver_) error = copyOverTable(file_, target_, folder_, aside_);
  file_.close();
  if (!temporary_.empty() && (copyOver_ || error != 0)) removeFile(temporary_);
  unlistTemporaryFile(slot_);
  temporary_.clear();
  replacing_ = false;
  return error;
}

void ReplacementFile::discard() {
  file_.close();
  if (!replacing_) return;
  if (!temporary_.empty()) removeFile(temporary_);
  unlistTemporaryFile(slot_);
  temporary_.clear();
  replacing_ = false;
}

ReplacementFile::~ReplacementFile() { discard(); }

}  // namespace tabrix
