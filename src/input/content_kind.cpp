#include "input/content_kind.h"

#include <cstddef>

namespace tabrix {
namespace {

bool startsWith(std::string_view bytes, std::string_view magic) {
  return bytes.substr(0, magic.size()) == magic;
}

// Text in UTF-16 holds a NUL byte in every other place wherever it is plain
// ASCII, as the lines of an aux file would be.
bool looksLikeUtf16(std::string_view bytes) {
  if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF")) return true;
  if (bytes.size() < 8) return false;
  std::size_t evenNuls = 0;
  std::size_t oddNuls = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    evenNuls += bytes[i] == '\0';
    oddNuls += bytes[i + 1] == '\0';
  }
  const std::size_t pairs = bytes.size() / 2;
  return (evenNuls * 10 >= pairs * 9 && oddNuls == 0) || (oddNuls * 10 >= pairs * 9 && evenNuls == 0);
}

}  // namespace

ContentKind recognizeContent(std::string_view bytes) {
  using namespace std::string_view_literals;
  bytes = bytes.substr(0, kContentSample);
  if (startsWith(bytes, "\x1F\x8B"sv)) return ContentKind::Gzip;
  if (startsWith(bytes, "BZh"sv)) return ContentKind::Bzip2;
  if (startsWith(bytes, "\xFD" "7zXZ\0"sv)) return ContentKind::Xz;
  if (startsWith(bytes, "\x28\xB5\x2F\xFD"sv)) return ContentKind::Zstd;
  // A skippable frame (its magic number 0x184D2A50 to 0x184D2A5F, written
  // little-endian) before the first zstd frame, as pzstd writes one before
  // each frame to tell its size.
  if (bytes.size() >= 4 && (bytes[0] & 0xF0) == 0x50 && bytes.substr(1, 3) == "\x2A\x4D\x18"sv) {
    return ContentKind::Zstd;
  }
  if (startsWith(bytes, "PK\x03\x04"sv)) return ContentKind::Zip;
  if (looksLikeUtf16(bytes)) return ContentKind::Utf16;
  if (bytes.find('\0') != std::string_view::npos) return ContentKind::Binary;
  return ContentKind::Text;
}

bool endsLinesWithCarriageReturnsAlone(std::string_view bytes) {
  bytes = bytes.substr(0, kContentSample);
  return recognizeContent(bytes) == ContentKind::Text &&
         bytes.find('\r') != std::string_view::npos && bytes.find('\n') == std::string_view::npos;
}

std::string_view contentKindName(ContentKind kind) {
  switch (kind) {
    case ContentKind::Gzip: return "gzip";
    case ContentKind::Bzip2: return "bzip2";
    case ContentKind::Xz: return "xz";
    case ContentKind::Zstd: return "zstd";
    case ContentKind::Zip: return "zip";
    case ContentKind::Utf16: return "UTF-16";
    case ContentKind::Binary: return "binary";
    case ContentKind::Text: break;
  }
  return {};
}

}  // namespace tabrix
