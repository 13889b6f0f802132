// Compressed aux files, read through a decompressor chosen by the file's
// first bytes, never by its name.
#pragma once

#include <memory>
#include <string_view>

#include "system/byte_reader.h"
#include "input/content_kind.h"

namespace tabrix {

// The decompressor of a compressed kind (gzip, bzip2, xz, zstd) over
// source, which holds the compressed bytes from their first on; nullptr
// when this build cannot read that kind. Concatenated streams, as parallel
// compressors write them, are read one after the other.
std::unique_ptr<ByteReader> gzipDecompressor(std::unique_ptr<ByteReader> source);
std::unique_ptr<ByteReader> bzip2Decompressor(std::unique_ptr<ByteReader> source);
std::unique_ptr<ByteReader> xzDecompressor(std::unique_ptr<ByteReader> source);
std::unique_ptr<ByteReader> zstdDecompressor(std::unique_ptr<ByteReader> source);

// Whether a kind is one of the compressed ones.
bool isCompressed(ContentKind kind);

// The decompressor of a compressed kind over source; nullptr when the kind
// is not compressed or this build cannot read it.
std::unique_ptr<ByteReader> decompressorOf(ContentKind kind, std::unique_ptr<ByteReader> source);

}  // namespace tabrix
