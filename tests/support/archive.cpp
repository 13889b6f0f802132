/*
 * Builds archives in a string through libarchive's write callbacks. makeArchive and makeTar both
 * end in writeArchive, which sets format and filter, opens the writer, and adds the members in
 * order. withSizesInLocalHeaders works on finished zip bytes instead: it walks the local headers
 * and the central directory side by side and copies CRCs and sizes from the second into the first.
 */
#include "support/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <stdexcept>

namespace tabrix::testing {
namespace {

// libarchive calls this with each finished block; client is the string given to
// archive_write_open. Returning the full length says that nothing is left to write.
la_ssize_t append(archive*, void* client, const void* buffer, size_t length) {
  static_cast<std::string*>(client)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

std::string writeArchive(ArchiveFormat format, const std::vector<TarMember>& members) {
  std::string bytes;
  archive* writer = archive_write_new();
  if (format == ArchiveFormat::Zip || format == ArchiveFormat::ZipStored ||
      format == ArchiveFormat::ZipEncrypted) {
    archive_write_set_format_zip(writer);
    if (format == ArchiveFormat::ZipStored) {
      archive_write_set_format_option(writer, "zip", "compression", "store");
    }
    // Encryption and passphrase are set before the writer is opened; a libarchive built without
    // this encryption ends in the exception.
    if (format == ArchiveFormat::ZipEncrypted &&
        (archive_write_set_options(writer, "zip:encryption=zipcrypt") != ARCHIVE_OK ||
         archive_write_set_passphrase(writer, "pw") != ARCHIVE_OK)) {
      throw std::runtime_error(archive_error_string(writer));
    }
  } else {
    archive_write_set_format_pax_restricted(writer);
    if (format == ArchiveFormat::TarGz) archive_write_add_filter_gzip(writer);
  }
  // Otherwise libarchive would pad the last block with zeros to its full block size.
  archive_write_set_bytes_in_last_block(writer, 1);
  if (archive_write_open(writer, &bytes, nullptr, append, nullptr) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(writer));
  }
  for (const TarMember& member : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    // The size comes from the contents, so a link, which has none, gets 0.
    archive_entry_set_size(entry, static_cast<la_int64_t>(member.contents.size()));
    archive_entry_set_filetype(entry, member.symlinkTo.empty() ? AE_IFREG : AE_IFLNK);
    archive_entry_set_perm(entry, 0644);
    if (!member.linkTo.empty()) archive_entry_set_hardlink(entry, member.linkTo.c_str());
    if (!member.symlinkTo.empty()) archive_entry_set_symlink(entry, member.symlinkTo.c_str());
    archive_write_header(writer, entry);
    archive_write_data(writer, member.contents.data(), member.contents.size());
    archive_entry_free(entry);
  }
  // Closing writes the end of the archive through append, so bytes is complete only after this
  // call.
  archive_write_close(writer);
  archive_write_free(writer);
  return bytes;
}

// Goes from the highest byte down: 34 12 gives 0x1234. The cast keeps bytes from 0x80 up from
// being sign-extended.
std::uint32_t littleEndian(const std::string& bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void putLittleEndian(std::string& bytes, std::size_t at, std::size_t count, std::uint32_t value) {
  for (std::size_t i = 0; i < count; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

std::string withSizesInLocalHeaders(const std::string& zip) {
  // The central directory's entries, in the members' order, hold their
  // CRCs and sizes.
  std::size_t entry = zip.find("PK\x01\x02");
  std::size_t local = 0;
  std::string out;
  // Ends when local reaches the central directory or the entries run out; a text without entries
  // comes back unchanged.
  while (entry != std::string::npos && zip.compare(local, 4, "PK\x03\x04") == 0) {
    std::string header = zip.substr(local, 30);
    const std::uint32_t flags = littleEndian(header, 6, 2);
    // Bit 3 announces a data descriptor, which the copy no longer has.
    putLittleEndian(header, 6, 2, flags & ~8u);
    putLittleEndian(header, 14, 4, littleEndian(zip, entry + 16, 4));  // CRC
    const std::uint32_t packed = littleEndian(zip, entry + 20, 4);
    putLittleEndian(header, 18, 4, packed);
    putLittleEndian(header, 22, 4, littleEndian(zip, entry + 24, 4));
    const std::size_t named = littleEndian(header, 26, 2) + littleEndian(header, 28, 2);
    out += header + zip.substr(local + 30, named + packed);
    // A descriptor is a CRC and two sizes of 4 bytes each, so 12 bytes, or 16 with a signature.
    local += 30 + named + packed;
    // The data descriptor, with its signature, goes.
    if ((flags & 8u) != 0) local += zip.compare(local, 4, "PK\x07\x08") == 0 ? 16 : 12;
    // A central entry is 46 fixed bytes, then name, extra field and comment, whose lengths are at
    // 28, 30 and 32.
    entry += 46 + littleEndian(zip, entry + 28, 2) + littleEndian(zip, entry + 30, 2) +
             littleEndian(zip, entry + 32, 2);
    if (zip.compare(entry, 4, "PK\x01\x02") != 0) entry = std::string::npos;
  }
  return out + zip.substr(local);
}

std::string makeArchive(ArchiveFormat format,
                        const std::vector<std::pair<std::string, std::string>>& members) {
  std::vector<TarMember> files;
  for (const auto& [name, contents] : members) files.push_back({name, contents});
  return writeArchive(format, files);
}

std::string makeTar(const std::vector<TarMember>& members) {
  return writeArchive(ArchiveFormat::Tar, members);
}

}  // namespace tabrix::testing
