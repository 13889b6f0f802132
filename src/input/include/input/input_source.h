// An input as Tabrix reads it, opened once and told by its first bytes,
// which are read once: a plain regular file, read in parts at their
// offsets; the plain bytes of a stream, decompressed when compressed; or
// an archive of aux files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "input/archive_members.h"
#include "input/content_kind.h"
#include "input/decompression.h"
#include "system/byte_reader.h"
#include "system/file_handle.h"
#include "system/file_reading.h"

namespace tabrix {

struct InputSource {
  enum class Kind {
    File,     // a regular file of plain bytes, read by offset
    Stream,   // plain bytes read front to back (decompressed, if need be)
    Archive,  // an archive of aux files, member by member
  };
  Kind kind = Kind::Stream;
  // File: the open file, where its bytes begin and how many there are.
  FileHandle file;
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  // File: the file as it stood when it was opened, before any byte was
  // read; once its bytes are read, a file that no longer stands so was
  // written meanwhile.
  FileIdentity opened;
  // Stream: its bytes, the first ones included.
  std::unique_ptr<ByteReader> bytes;
  // Stream: its decompressor, behind bytes, when it is compressed.
  Decompressor* decompressor = nullptr;
  // Archive: its members; null, with archiveKind set, when this build
  // cannot read archives.
  std::unique_ptr<ArchiveMembers> archive;
  ArchiveKind archiveKind = ArchiveKind::None;
  // The plain bytes the input begins with, for telling what it holds when
  // it gives no molecule (and whether its lines end in carriage returns
  // alone: endsLinesWithCarriageReturnsAlone).
  std::string firstBytes;
  // Bytes of the file taken so far, for showing progress of a stream.
  const ByteReader* progress = nullptr;
  // Bytes of memory the source holds while it is read, besides the text it
  // gives: its decompressor's (dictionary or window, state and buffers)
  // and, for an archive, the archive reader's. 0 for plain bytes. A hard
  // link in a tar read from a file takes as much again while it is read
  // (the archive is read a second time).
  std::size_t memory = 0;
};

// Bytes looked at to tell what an input holds.
inline constexpr std::size_t kSniffedBytes = 4096;

// The source behind an open file (or standard input). A regular file of
// plain bytes is read from where its position stands (standard input may
// be a file read in part already). A regular file whose first bytes are
// binary, and whose end is a zip's, is the zip archive after them (a
// self-extracting zip: a program with the archive appended).
// threads: what the decompressor of a compressed file may decode with.
InputSource openSource(FileHandle file, const DecoderThreads& threads = {});

// The source of an archive's member: a stream, decompressed when its first
// bytes show a compressed kind.
InputSource memberSource(std::unique_ptr<ByteReader> member);

}  // namespace tabrix
