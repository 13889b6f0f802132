// The blocks of a bzip2 stream as units decoded alone: a block's bits,
// which begin and end anywhere in a byte, held with where they begin and
// how many they are, and made a stream of their own to be decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "decompressors/mapped_bytes.h"
#include "decompressors/parallel_units.h"

namespace tabrix {

// libbz2 holds about 64 KiB of state, and 4 bytes for every byte of a block
// (100,000 to 900,000 bytes, the digit after "BZh" in hundreds of
// thousands).
inline constexpr std::size_t kBzip2StateMemory = std::size_t{64} << 10;
inline constexpr std::size_t kBzip2MemoryPerBlockDigit = 4 * 100000;

// The codec of a bzip2 file's blocks, from its first byte on.
std::unique_ptr<UnitCodec> bzip2Blocks();

// The unit of a block: bitCount bits of bytes from firstBit (0 to 7) on,
// from its block magic to the next block's, of a stream of blocks of
// digit hundred thousand bytes.
MappedBytes bzip2BlockUnit(std::string_view bytes, std::uint64_t firstBit, std::uint64_t bitCount,
                           char digit);

// A unit as a bzip2 stream of its one block (nothing for a stream's end).
std::string bzip2UnitStream(std::string_view unit);

// Two blocks one after the other as one, for a block that a pattern in its
// bits cut in two; nothing when either is not a block, or both hold more
// than longest bytes.
std::optional<MappedBytes> joinBzip2Blocks(std::string_view first, std::string_view second,
                                           std::size_t longest);

}  // namespace tabrix
