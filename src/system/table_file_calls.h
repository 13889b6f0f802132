// The calls of the operating system that writing a table needs, each thin:
// what a table's name stands for, temporary files, renaming, copying bytes
// over a file, ending signals. The policy of replacing a table
// (ReplacementFile) is written once, above them; there is one
// implementation for POSIX systems and one for Windows.
#pragma once

#include <cstddef>
#include <string>

#include "system/file_handle.h"

namespace tabrix {

// A file's name as the system takes it, in room characters at most, kept
// where a signal handler can reach it.
#ifdef _WIN32
using NativeChar = wchar_t;
inline constexpr std::size_t kNativeNameRoom = 32768;
#else
using NativeChar = char;
inline constexpr std::size_t kNativeNameRoom = 4096;
#endif
// False when the name does not fit.
bool toNativeName(const std::string& path, NativeChar* name, std::size_t room);
// These two allocate nothing: a signal handler calls them.
void removeNativeFile(const NativeChar* name);
void pauseBriefly();  // about a millisecond

// From now on the run's ending signals (on Windows, the console's
// interrupt) call removeTemporaryFilesNow() first.
void handleEndingSignals();

// What a table's name stands for when the run opens it.
struct ExistingTable {
  bool exists = false;
  // A FIFO or a device, which takes the bytes as they come.
  bool direct = false;
  unsigned links = 0;
  // On POSIX systems, the old table's permissions and owner.
  unsigned mode = 0;
  unsigned owner = 0;
  unsigned group = 0;
};
// The file a table's name finally stands for: links followed on POSIX
// systems.
std::string tableTarget(const std::string& path);
// Looks at the table; false, with the system's error, when it cannot be
// written at all (a folder, an old table that is not writable).
bool examineTable(const std::string& target, ExistingTable& table, int& errorNumber);
FileHandle openDirectly(const std::string& path, int& errorNumber);
// The folder of a name, with its separator; empty for the working folder.
std::string folderOf(const std::string& path);
// A new temporary file in folder, open for reading and writing by its owner
// alone: without a name where the system allows it and naming allows it
// (path is then empty), else under a short name (one that fits wherever
// the table's own does).
// The names take folder's length and this many characters more, and are
// made within the room path has for them: with enough, without allocating.
enum class Naming { MayBeUnnamed, Named };
inline constexpr std::size_t kTemporaryNameLength = 32;
FileHandle createTemporary(const std::string& folder, std::string& path, int& errorNumber,
                           Naming naming);
// Gives an unnamed temporary file a new short name in folder; the system's
// error, 0 when it went well.
int nameTemporary(const FileHandle& file, const std::string& folder, std::string& path);
// The system's folder for temporary files, with its separator.
std::string temporaryFolder();
// A new table takes the old one's permissions and, where allowed, its
// owner; without an old one, the permissions of a new file.
void givePermissions(const FileHandle& file, const ExistingTable& table);

// Gives the temporary file the table's name; the system's error, 0 when it
// went well.
int renameOver(const std::string& temporary, const std::string& target);
// Whether a rename failed because no other file may replace the table.
bool replacementRefused(int errorNumber);
FileHandle openForCopying(const std::string& temporary);
// Opens the old table to copy the new bytes over it, for reading and
// writing, and locks it: a second run that copies over the same table
// waits here until the first one's copy is done (the lock goes with the
// handle).
FileHandle openTableForCopying(const std::string& target, int& errorNumber);
// Writes the bytes of from over the file to, which ends up holding them
// alone; the room for them is taken first, so that a disk without it
// leaves to as it was. Allocates nothing: a signal handler may have
// stopped another thread in the middle of an allocation.
int copyBytes(const FileHandle& from, const FileHandle& to);
// The error of a copy not made because the run is ending.
int copyAbandoned();
// The error of a commit that memory ran out for.
int outOfMemory();
void removeFile(const std::string& path);

// The run's ending signals are held off on this thread while it lives (on
// POSIX systems; Windows runs its interrupt handler on a thread of its own).
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  alignas(16) unsigned char before_[256];  // the signal mask before
};

}  // namespace tabrix
