// What the first bytes of a file say it holds: a compressed file is read
// through its decompressor, and a file that gave no molecule is told apart
// from an aux file, which is plain text.
#pragma once

#include <cstddef>
#include <string_view>

namespace tabrix {

enum class ContentKind { Text, Gzip, Bzip2, Xz, Zstd, Zip, Utf16, Binary };

// Bytes enough to tell every compressed kind by its magic number.
inline constexpr std::size_t kCompressionMagicBytes = 6;

// Bytes enough to recognise every kind.
inline constexpr std::size_t kContentSample = 4096;

// The kind of content that starts with these bytes (up to kContentSample of
// them): a compressed format by its magic number, UTF-16 text by its byte
// order mark or by NUL bytes in every other place, any other NUL byte as
// binary.
ContentKind recognizeContent(std::string_view firstBytes);

// Whether text that starts with these bytes ends its lines with carriage
// returns alone, as old Mac editors wrote them: it holds a carriage return
// and no line feed. An aux file is read by its line feeds, so such a file
// reads as one line.
bool endsLinesWithCarriageReturnsAlone(std::string_view firstBytes);

// The kind's usual name ("gzip", "zip", "UTF-16", ...), empty for text.
std::string_view contentKindName(ContentKind kind);

}  // namespace tabrix
