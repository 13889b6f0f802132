// The aux input on Windows: read in pieces, and decompressed when its first
// bytes show a compressed file.
#include "input/aux_input.h"

#include "input/content_kind.h"
#include "input/decompression.h"
#include "system/windows_names.h"

namespace tabrix {

std::unique_ptr<AuxInput> openAuxInput(FileHandle file, InputSharing sharing) {
  LARGE_INTEGER size{};
  const HANDLE handle = handleOf(file.descriptor());
  const bool regular = GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size);
  const std::uint64_t fileSize = regular ? static_cast<std::uint64_t>(size.QuadPart) : 0;
  std::unique_ptr<ByteReader> reader = fileReader(std::move(file));
  std::string first = takeFirstBytes(*reader, kCompressionMagicBytes);
  const bool compressed = isCompressed(recognizeContent(first));
  return readAuxInput(decompressedReader(std::move(reader), std::move(first), sharing),
                      fileSize, regular && !compressed, sharing);
}

}  // namespace tabrix
