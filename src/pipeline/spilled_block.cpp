/*
 * Passes a block's bytes to block_ and writes what that takes to a temporary file, from which
 * lookups later read by offset. Writes go on at the file's current position, so a successful read
 * ends by seeking back to the end. The first failure is kept, and from then on both writing and
 * reading refuse.
 */
#include "spilled_block.h"

#include <cerrno>

#include "analysis/molecule_keys.h"

namespace tabrix {

// The block begins at offset 0, so that its offsets are also offsets in the file.
SpilledBlock::SpilledBlock(SpillFile file)
    : file_(std::move(file)), block_(0, moleculeKeySet()), bytes_(*this) {}

std::unique_ptr<SpilledBlock> SpilledBlock::begin() {
  SpillFile file = openSpillFile();
  if (file == nullptr) return nullptr;
  return std::unique_ptr<SpilledBlock>(new SpilledBlock(std::move(file)));
}

bool SpilledBlock::write(std::string_view bytes) {
  if (failure_.kind != ReadFailure::Kind::None) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
    failure_ = {ReadFailure::Kind::Read, errno != 0 ? errno : EIO, {}};
    return false;
  }
  written_ += bytes.size();
  return true;
}

std::size_t SpilledBlock::take(std::string_view bytes) {
  const std::size_t took = block_.take(bytes);
  // The bytes taken go to the file: the closing line too, which the
  // lookups see as the block's last line.
  write(bytes.substr(0, took));
  return took;
}

bool SpilledBlock::readAt(std::uint64_t offset, char* buffer, std::size_t size,
                          std::size_t& got) const {
  got = 0;
  if (failure_.kind != ReadFailure::Kind::None) return false;
  // C requires a flush or a seek between writing a stream and reading it.
  if (std::fflush(file_.get()) != 0 || !seekSpillFile(file_.get(), offset)) {
    failure_ = {ReadFailure::Kind::Read, errno != 0 ? errno : EIO, {}};
    return false;
  }
  got = std::fread(buffer, 1, size, file_.get());
  // Fewer bytes without a stream error mean the end of the file, which is no failure: got tells
  // how many came.
  if (got < size && std::ferror(file_.get()) != 0) {
    failure_ = {ReadFailure::Kind::Read, errno != 0 ? errno : EIO, {}};
    return false;
  }
  // Back to the end, where the next bytes are written.
  if (!seekSpillFile(file_.get(), written_)) {
    failure_ = {ReadFailure::Kind::Read, errno != 0 ? errno : EIO, {}};
    return false;
  }
  return true;
}

bool SpilledBlock::takenAfterTheBlock(std::string& into) const {
  // With the block's end at 1000, 1200 bytes written and 50 already in the string, it grows to
  // 250, and goes back to 50 when the read falls short.
  const std::uint64_t from = block_.end();
  if (from >= written_) return true;
  const std::size_t had = into.size();
  into.resize(had + static_cast<std::size_t>(written_ - from));
  std::size_t got = 0;
  if (!readAt(from, into.data() + had, into.size() - had, got) || got != into.size() - had) {
    into.resize(had);
    return false;
  }
  return true;
}

std::size_t SpilledBlock::FileBytes::read(std::uint64_t offset, char* buffer,
                                          std::size_t size) const {
  std::size_t got = 0;
  block_.readAt(offset, buffer, size, got);
  return got;
}

AuxLineStore SpilledBlock::store() { return block_.store(bytes_); }

}  // namespace tabrix
