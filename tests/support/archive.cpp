/*
 * Builds archives wholly in memory: both public functions hand their members to one writer, and
 * libarchive passes its output through a callback that gathers it in a string.
 */
#include "support/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace tabrix::testing {
namespace {

// The client pointer is the string given to archive_write_open; returning the full length tells
// libarchive that the whole block was taken.
la_ssize_t append(archive*, void* client, const void* buffer, size_t length) {
  static_cast<std::string*>(client)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

std::string writeArchive(ArchiveFormat format, const std::vector<TarMember>& members) {
  std::string bytes;
  archive* writer = archive_write_new();
  if (format == ArchiveFormat::Zip) {
    archive_write_set_format_zip(writer);
  } else {
    archive_write_set_format_pax_restricted(writer);
    if (format == ArchiveFormat::TarGz) archive_write_add_filter_gzip(writer);
  }
  // Without this, libarchive pads the last block with zeros up to its full block size.
  archive_write_set_bytes_in_last_block(writer, 1);
  if (archive_write_open(writer, &bytes, nullptr, append, nullptr) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(writer));
  }
  for (const TarMember& member : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_size(entry, static_cast<la_int64_t>(member.contents.size()));
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    if (!member.linkTo.empty()) archive_entry_set_hardlink(entry, member.linkTo.c_str());
    archive_write_header(writer, entry);
    archive_write_data(writer, member.contents.data(), member.contents.size());
    archive_entry_free(entry);
  }
  // Closing flushes what libarchive still buffers, and the archive's end, through the callback
  // into bytes, so it must come before the return.
  archive_write_close(writer);
  archive_write_free(writer);
  return bytes;
}

}  // namespace

std::string makeArchive(ArchiveFormat format,
                        const std::vector<std::pair<std::string, std::string>>& members) {
  std::vector<TarMember> files;
  // linkTo keeps its empty default, so no member becomes a hard link.
  for (const auto& [name, contents] : members) files.push_back({name, contents});
  return writeArchive(format, files);
}

std::string makeTar(const std::vector<TarMember>& members) {
  return writeArchive(ArchiveFormat::Tar, members);
}

}  // namespace tabrix::testing
