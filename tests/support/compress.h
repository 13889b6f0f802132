// Compressing test data in memory, with the same libraries Tabrix reads it
// with, so that no outside program is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tabrix::testing {

enum class Compressor { Gzip, Bzip2, Xz, Zstd };

std::string compress(Compressor compressor, const std::string& text);

// What pzstd writes: the text in zstd frames of frameBytes each, every one
// after a skippable frame that holds its compressed size.
std::string pzstd(const std::string& text, std::size_t frameBytes);

// What xz -T writes: the text in xz blocks of blockBytes each, every block
// header saying its sizes (which a block decoded on a thread of its own
// needs).
std::string xzInBlocks(const std::string& text, std::uint64_t blockBytes);

// An xz file of the text whose block declares a dictionary of
// dictionaryBytes (2^n or 3 * 2^n bytes), as xz -9 (64 MiB) or
// --lzma2=dict=1GiB writes it; the text is compressed with a small one,
// which any larger dictionary holds.
std::string xzWithDictionary(const std::string& text, std::uint64_t dictionaryBytes);

// A zstd frame of the text that declares a window of 2^windowLog bytes and
// no content size, as zstd -19 (23), --ultra -22 or --long=27 (27) write a
// stream; the text is compressed with a small window.
std::string zstdWithWindow(const std::string& text, int windowLog);

}  // namespace tabrix::testing
