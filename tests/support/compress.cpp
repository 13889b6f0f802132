/*
 * Compresses test data in memory, each result being a complete compressed text. compress picks one
 * of four plain helpers that size a buffer for the worst case, fill it in one call and cut it to
 * the length written. The other functions shape the container: pzstd and xzInBlocks split the text
 * into parts, while xzWithDictionary and zstdWithWindow compress normally and then overwrite the
 * header byte that declares how much memory a decoder needs.
 */
#include "support/compress.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <bit>
#include <initializer_list>
#include <stdexcept>

namespace tabrix::testing {
namespace {

std::string gzip(const std::string& text) {
  z_stream stream{};
  // 15 is the largest window, and adding 16 asks zlib for a gzip header and trailer in place of
  // its own.
  if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&stream, text.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // A single call with Z_FINISH must reach the end of the stream, so the buffer has to hold the
  // whole output.
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string bzip2(const std::string& text) {
  // bzip2 can make a text longer: 1000 bytes get 1000 + 10 + 1024 = 2034. The call replaces length
  // with the bytes used.
  unsigned length = static_cast<unsigned>(text.size() + text.size() / 100 + 1024);
  std::string out(length, '\0');
  if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(text.data()),
                               static_cast<unsigned>(text.size()), 9, 0, 0) != BZ_OK) {
    throw std::runtime_error("BZ2_bzBuffToBuffCompress");
  }
  out.resize(length);
  return out;
}

std::string xz(const std::string& text) {
  std::string out(lzma_stream_buffer_bound(text.size()), '\0');
  std::size_t position = 0;
  if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                              reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                              reinterpret_cast<std::uint8_t*>(out.data()), &position,
                              out.size()) != LZMA_OK) {
    throw std::runtime_error("lzma_easy_buffer_encode");
  }
  out.resize(position);
  return out;
}

std::string zstd(const std::string& text) {
  std::string out(ZSTD_compressBound(text.size()), '\0');
  const std::size_t length = ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3);
  if (ZSTD_isError(length)) throw std::runtime_error("ZSTD_compress");
  out.resize(length);
  return out;
}

void appendLittleEndian(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

std::string compress(Compressor compressor, const std::string& text) {
  switch (compressor) {
    case Compressor::Gzip: return gzip(text);
    case Compressor::Bzip2: return bzip2(text);
    case Compressor::Xz: return xz(text);
    case Compressor::Zstd: return zstd(text);
  }
  // Reached only by a value that is none of the enumerators.
  return {};
}

// Puts a skippable frame before each zstd frame, with the compressed size of that frame as its
// 4-byte content, so a reader can find the frames without decoding them. With frameBytes 4, a text
// of 10 bytes becomes frames of 4, 4 and 2. frameBytes must not be 0, or the loop never advances;
// an empty text gives no frame.
std::string pzstd(const std::string& text, std::size_t frameBytes) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); at += frameBytes) {
    const std::string frame = zstd(text.substr(at, frameBytes));
    appendLittleEndian(out, 0x184D2A50);
    appendLittleEndian(out, 4);
    appendLittleEndian(out, static_cast<std::uint32_t>(frame.size()));
    out += frame;
  }
  return out;
}

std::string xzInBlocks(const std::string& text, std::uint64_t blockBytes) {
  lzma_mt options{};
  options.threads = 2;
  options.block_size = blockBytes;
  options.preset = 1;
  options.check = LZMA_CHECK_CRC64;
  lzma_stream stream = LZMA_STREAM_INIT;
  // The options' timeout is 0, so the one lzma_code call below blocks until the threads are done.
  if (lzma_stream_encoder_mt(&stream, &options) != LZMA_OK) {
    throw std::runtime_error("lzma_stream_encoder_mt");
  }
  // Each block adds its own header and index entry, for which 64 bytes are set aside: 10000 bytes
  // in blocks of 4096 get 3 * 64 = 192 more.
  std::string out(lzma_stream_buffer_bound(text.size()) + (text.size() / blockBytes + 1) * 64, '\0');
  stream.next_in = reinterpret_cast<const std::uint8_t*>(text.data());
  stream.avail_in = text.size();
  stream.next_out = reinterpret_cast<std::uint8_t*>(out.data());
  stream.avail_out = out.size();
  const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
  out.resize(out.size() - stream.avail_out);
  // The encoder is freed before the result is checked, so the exception does not leak it.
  lzma_end(&stream);
  if (result != LZMA_STREAM_END) throw std::runtime_error("lzma_code");
  return out;
}

// Changes only the declared dictionary; the compressed data stays as xz made it. dictionaryBytes
// must be a power of two or three times one, since the property byte can express no other sizes.
std::string xzWithDictionary(const std::string& text, std::uint64_t dictionaryBytes) {
  std::string out = xz(text);
  // The stream header (12 bytes), then the block header: its size in 4-byte
  // units less one, its flags (the filter count less one; a compressed and
  // an uncompressed size follow when bits 6 and 7 are set), the sizes as
  // variable-length numbers, the filter's ID (LZMA2, 0x21), its properties'
  // size (1) and the property byte, which encodes the dictionary; padding
  // and the header's CRC32 end it.
  const std::size_t header = 12;
  const std::size_t headerSize = (static_cast<unsigned char>(out[header]) + 1u) * 4u;
  const auto flags = static_cast<unsigned char>(out[header + 1]);
  std::size_t at = header + 2;
  for (const unsigned bit : {0x40u, 0x80u}) {
    if ((flags & bit) == 0) continue;
    while ((static_cast<unsigned char>(out[at]) & 0x80) != 0) ++at;
    ++at;
  }
  // at now stands on the filter's ID. Anything but a lone LZMA2 filter with one property byte
  // would put the change below in the wrong place.
  if ((flags & 3) != 0 || out[at] != 0x21 || out[at + 1] != 1) {
    throw std::runtime_error("unexpected xz block header");
  }
  // 2^(n/2 + 12) for an even n, 3 * 2^((n - 1)/2 + 11) for an odd one.
  const int log = std::countr_zero(dictionaryBytes);
  // 64 MiB is 2^26, so log is 26 and the byte 2 * (26 - 12) = 28. 96 MiB is 3 * 2^25, so log is 25
  // and the byte 2 * (25 - 11) + 1 = 29.
  const bool triple = dictionaryBytes >> log == 3;
  out[at + 2] = static_cast<char>(triple ? 2 * (log - 11) + 1 : 2 * (log - 12));
  // The CRC covers the header without its own last 4 bytes. It must be computed after the property
  // byte changes, or a decoder rejects the header.
  const std::uint32_t crc = lzma_crc32(reinterpret_cast<const std::uint8_t*>(out.data() + header),
                                       headerSize - 4, 0);
  std::string crcBytes;
  appendLittleEndian(crcBytes, crc);
  out.replace(header + headerSize - 4, 4, crcBytes);
  return out;
}

std::string zstdWithWindow(const std::string& text, int windowLog) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  // With the content size known, zstd may write a short text as a single segment, which has no
  // window descriptor to change.
  ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
  ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, 20);
  std::string out(ZSTD_compressBound(text.size()), '\0');
  const std::size_t length =
      ZSTD_compress2(context, out.data(), out.size(), text.data(), text.size());
  ZSTD_freeCCtx(context);
  if (ZSTD_isError(length)) throw std::runtime_error("ZSTD_compress2");
  out.resize(length);
  // The frame header descriptor (after the 4-byte magic number) shows no
  // content size and no single segment, so the window descriptor follows:
  // the window's log less 10, times 8.
  if ((static_cast<unsigned char>(out[4]) & 0xE0) != 0) {
    throw std::runtime_error("unexpected zstd frame header");
  }
  // For a windowLog of 27 the byte is 17 * 8 = 136; its low three bits, which add eighths of the
  // window, stay 0. No checksum covers the frame header, so nothing else has to change.
  out[5] = static_cast<char>((windowLog - 10) << 3);
  return out;
}

}  // namespace tabrix::testing
