// Finding and opening the files Tabrix reads: the aux file and the
// initialization file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "system/file_handle.h"

namespace tabrix {

// False only when the name or a directory on its path does not exist.
bool fileExists(const std::string& path);

// Opens the aux file (or the list of files) for reading. A directory fails
// with the system's error for a directory; a FIFO waits for its writer.
FileHandle openForReading(const std::string& path, int& errorNumber);

// Standard input, to read an aux file from; its bytes are taken as they
// come, with no translation of line ends.
FileHandle openStandardInput();

// The first count bytes (fewer when the file is shorter) of a regular file,
// read without moving its position; false when the file is no regular file
// (a pipe, a terminal), whose bytes can be read only once.
bool peekRegularFile(const FileHandle& handle, std::size_t count, std::string& bytes);

// True when path names the file that is open behind handle.
bool isSameFile(const FileHandle& handle, const std::string& path);

// Reads a file by name from its start in pieces of at most pieceSize
// bytes, handing each to consume until it returns false or the file ends.
// False, with the system's error, when the file cannot be opened or read.
bool readInPieces(const std::string& path, std::size_t pieceSize,
                  const std::function<bool(std::string_view)>& consume, int& errorNumber);

}  // namespace tabrix
