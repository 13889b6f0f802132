// Archives read with libarchive: tar and zip, from a stream of their plain
// bytes (Tabrix decompresses a compressed archive itself, within its
// decompressors' memory limits), with no seeking, so zip members are read
// by their local headers.
#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "failing_reader.h"
#include "input/archive_members.h"
#include "system/spill_file.h"

namespace tabrix {
namespace {

// Reading an archive again for its hard links may give libarchive at most
// this many bytes in all, for each byte of the first reading so far, and
// this many more: enough for any number of links to files near the start,
// and for many to files anywhere, while a small archive of countless links
// to a file far in cannot keep Tabrix reading for ever.
constexpr std::uint64_t kRereadPerByte = 16;
constexpr std::uint64_t kRereadAllowance = std::uint64_t{4} << 30;

// The bytes given to the readings again of one archive, and their limit.
struct Rereading {
  std::uint64_t used = 0;
  std::uint64_t limit = 0;
};

class LibArchiveMembers : public ArchiveMembers {
 public:
  // rereading: null for the archive's first reading; for a reading again,
  // the budget of the first, which it counts its bytes in.
  LibArchiveMembers(std::unique_ptr<ByteReader> source, ArchiveRereader reread,
                    Rereading* rereading)
      : source_(std::move(source)), reread_(std::move(reread)), rereading_(rereading),
        archive_(archive_read_new()), entry_(archive_entry_new()), buffer_(std::size_t{1} << 16) {
    if (archive_ == nullptr || entry_ == nullptr) throw std::bad_alloc();
    // Each fails only for want of memory, which libarchive then does not
    // stand.
    if (archive_read_support_format_tar(archive_.get()) != ARCHIVE_OK ||
        archive_read_support_format_gnutar(archive_.get()) != ARCHIVE_OK ||
        archive_read_support_format_zip(archive_.get()) != ARCHIVE_OK) {
      throw std::bad_alloc();
    }
    // Opened step by step: archive_read_open() goes on when the memory for
    // its callback's data could not be had, and fails on it.
    if (archive_read_set_read_callback(archive_.get(), &LibArchiveMembers::readSource) !=
            ARCHIVE_OK ||
        archive_read_set_callback_data(archive_.get(), this) != ARCHIVE_OK) {
      throw std::bad_alloc();
    }
    if (archive_read_open1(archive_.get()) != ARCHIVE_OK) fail();
  }
  LibArchiveMembers(const LibArchiveMembers&) = delete;
  LibArchiveMembers& operator=(const LibArchiveMembers&) = delete;

  bool next() override {
    while (nextEntry()) {
      if (!isAuxMemberName(name_)) continue;
      if (kind_ == Entry::File || kind_ == Entry::Link) return true;
      if (kind_ == Entry::SymbolicLink) {
        if (passedLinks_.first.size() < PassedLinks::kKept) {
          passedLinks_.first.emplace_back(name_, link_);
        }
        ++passedLinks_.count;
      }
    }
    return false;
  }
  const PassedLinks& passedLinks() const override { return passedLinks_; }
  const std::string& memberName() const override { return name_; }
  std::unique_ptr<ByteReader> memberBytes() override {
    if (kind_ == Entry::Link) return linkedBytes(link_, entries_ - 1);
    return std::make_unique<MemberReader>(*this, *this);
  }
  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return source_->fileBytesRead(); }

 private:
  enum class Entry {
    File,   // a regular file, its bytes here
    Link,   // a hard link, its bytes those of the file it names
    SymbolicLink,  // link_ holds its target
    Other,  // a directory, a device...
  };

  // The current member's bytes, as libarchive decodes them from archive;
  // progress is that of shown, the archive's first reading.
  class MemberReader : public ByteReader {
   public:
    MemberReader(LibArchiveMembers& archive, const LibArchiveMembers& shown)
        : archive_(archive), shown_(shown) {}
    // A member whose bytes libarchive will not give (encrypted, or of a
    // wrong CRC) fails alone, and the archive goes on to the next one;
    // when the archive itself cannot be read on, it fails.
    std::int64_t read(char* buffer, std::size_t size) override {
      const la_ssize_t got = archive_read_data(archive_.archive_.get(), buffer, size);
      if (got >= 0) return got;
      if (got == ARCHIVE_FATAL || archive_.sourceFailure_.kind != ReadFailure::Kind::None ||
          archive_errno(archive_.archive_.get()) == ENOMEM) {
        archive_.fail();
        failure_ = archive_.failure_;
      } else {
        const char* reason = archive_error_string(archive_.archive_.get());
        failure_ = {ReadFailure::Kind::BadMember, 0, reason != nullptr ? reason : "it is damaged"};
      }
      return -1;
    }
    const ReadFailure& failure() const override { return failure_; }
    std::uint64_t fileBytesRead() const override { return shown_.fileBytesRead(); }

   private:
    LibArchiveMembers& archive_;
    const LibArchiveMembers& shown_;
    ReadFailure failure_;
  };

  // The bytes of a file that hard links stand for, as they are read for the
  // first of them, kept in a temporary file for the others: links to one
  // file cost one reading of it. The copies of the last few files linked
  // to are kept.
  static constexpr std::size_t kCopiesKept = 8;
  struct LinkedCopy {
    std::string name;
    SpillFile file;
    bool whole = false;  // every byte of the file was read and kept
  };

  // Reads the file for a hard link, keeping a copy of its bytes.
  class CopyingReader : public ByteReader {
   public:
    CopyingReader(std::unique_ptr<ByteReader> from, LinkedCopy& copy)
        : from_(std::move(from)), copy_(copy) {}
    std::int64_t read(char* buffer, std::size_t size) override {
      const std::int64_t got = from_->read(buffer, size);
      if (got == 0 && copy_.file != nullptr) copy_.whole = std::fflush(copy_.file.get()) == 0;
      if (got > 0 && copy_.file != nullptr &&
          std::fwrite(buffer, 1, static_cast<std::size_t>(got), copy_.file.get()) !=
              static_cast<std::size_t>(got)) {
        copy_.file.reset();  // no copy: the next link reads the archive again
      }
      return got;
    }
    const ReadFailure& failure() const override { return from_->failure(); }
    std::uint64_t fileBytesRead() const override { return from_->fileBytesRead(); }

   private:
    std::unique_ptr<ByteReader> from_;
    LinkedCopy& copy_;
  };

  // The copy's bytes, read back from its start.
  class CopyReader : public ByteReader {
   public:
    CopyReader(std::FILE* file, const LibArchiveMembers& shown) : file_(file), shown_(shown) {}
    std::int64_t read(char* buffer, std::size_t size) override {
      const std::size_t got = std::fread(buffer, 1, size, file_);
      if (got == 0 && std::ferror(file_) != 0) {
        failure_ = {ReadFailure::Kind::Read, errno != 0 ? errno : EIO, {}};
        return -1;
      }
      return static_cast<std::int64_t>(got);
    }
    const ReadFailure& failure() const override { return failure_; }
    std::uint64_t fileBytesRead() const override { return shown_.fileBytesRead(); }

   private:
    std::FILE* file_;
    const LibArchiveMembers& shown_;
    ReadFailure failure_;
  };

  // Moves to the next entry of any kind; false at the archive's end, or
  // when it cannot be read (failure_ then says why).
  bool nextEntry() {
    if (failure_.kind != ReadFailure::Kind::None) return false;
    // Into an entry of its own: libarchive's reader does not check that the
    // entry it makes for itself could be made.
    archive_entry* entry = entry_.get();
    const int result = archive_read_next_header2(archive_.get(), entry);
    if (result == ARCHIVE_EOF) {
      if (rereading_ == nullptr) readSourceToItsEnd();
      return false;
    }
    if (result < ARCHIVE_WARN) {
      fail();
      return false;
    }
    ++entries_;
    const char* name = archive_entry_pathname(entry);
    const char* link = archive_entry_hardlink(entry);
    name_ = name != nullptr ? name : "";
    link_ = link != nullptr ? link : "";
    // A hard link without bytes of its own stands for an earlier file; one
    // with them (as pax allows) is a file.
    if (name == nullptr) {
      kind_ = Entry::Other;
    } else if (link != nullptr && archive_entry_size(entry) == 0) {
      kind_ = Entry::Link;
    } else if (link == nullptr && archive_entry_filetype(entry) == AE_IFLNK) {
      kind_ = Entry::SymbolicLink;
      const char* target = archive_entry_symlink(entry);
      link_ = target != nullptr ? target : "";
    } else {
      kind_ = link != nullptr || archive_entry_filetype(entry) == AE_IFREG ? Entry::File
                                                                           : Entry::Other;
    }
    return true;
  }

  // The archive's end is not its source's: the bytes after it (a tar's
  // padding, a zip's directory) are read too, so that a compressed
  // archive's decompressor reaches its own end and checks its trailer (a
  // gzip's CRC, which covers every member read before).
  void readSourceToItsEnd() {
    std::int64_t got = 0;
    while ((got = source_->read(buffer_.data(), buffer_.size())) > 0) {
    }
    if (got < 0) failure_ = source_->failure();
  }

  static std::unique_ptr<ByteReader> linkFailure(std::string reason) {
    return std::make_unique<FailingReader>(
        ReadFailure{ReadFailure::Kind::HardLink, 0, std::move(reason)});
  }

  // The bytes of the file a hard link names: the first file of that name
  // among the archive's first `before` entries (where tar writes the file
  // its later links stand for), found by reading the archive again. The
  // reading again goes on from link to link, so that links to files in the
  // archive's order (as tar writes them) cost one more pass in all; it
  // starts again from the archive's start only for a file it has passed
  // (the names passed are kept in a filter of fixed size, whose false
  // finds only start it again). A link to a link is followed to its file.
  std::unique_ptr<ByteReader> linkedBytes(std::string target, std::uint64_t before) {
    // A copy kept is of the first file of its name, which every later link
    // to that name stands for.
    for (LinkedCopy& copy : copies_) {
      if (copy.whole && copy.name == target && seekSpillFile(copy.file.get(), 0)) {
        return std::make_unique<CopyReader>(copy.file.get(), *this);
      }
    }
    if (!reread_) {
      return linkFailure("the archive comes from a pipe, which cannot be read again for '" +
                         target + "'");
    }
    rereadingOwn_.limit = kRereadPerByte * bytesGiven_ + kRereadAllowance;
    for (;;) {
      const std::size_t hash = std::hash<std::string>{}(target);
      if (again_ == nullptr || again_->failure_.kind != ReadFailure::Kind::None ||
          againPassed_.holds(hash) || again_->entries_ >= before) {
        again_ = std::make_unique<LibArchiveMembers>(reread_(), ArchiveRereader{}, &rereadingOwn_);
        againPassed_.clear();
      }
      bool found = false;
      while (!found && again_->entries_ < before && again_->nextEntry()) {
        found = again_->name_ == target &&
                (again_->kind_ == Entry::File || again_->kind_ == Entry::Link);
        if (!found) againPassed_.add(std::hash<std::string>{}(again_->name_));
      }
      if (again_->failure_.kind != ReadFailure::Kind::None) {
        return std::make_unique<FailingReader>(again_->failure_);
      }
      if (!found) return linkFailure("the archive holds no file '" + target + "' before the link");
      // The file is passed once its bytes are read.
      againPassed_.add(hash);
      if (again_->kind_ == Entry::File) {
        auto bytes = std::make_unique<MemberReader>(*again_, *this);
        // The oldest copy makes room for this one.
        if (copies_.size() == kCopiesKept) copies_.erase(copies_.begin());
        copies_.push_back({target, openSpillFile(), false});
        if (copies_.back().file == nullptr) return bytes;
        return std::make_unique<CopyingReader>(std::move(bytes), copies_.back());
      }
      // Each link followed stands before the one that named it.
      target = again_->link_;
      before = again_->entries_ - 1;
    }
  }

  static la_ssize_t readSource(archive* handle, void* client, const void** buffer) {
    auto* self = static_cast<LibArchiveMembers*>(client);
    const std::int64_t got = self->source_->read(self->buffer_.data(), self->buffer_.size());
    if (got < 0) {
      self->sourceFailure_ = self->source_->failure();
      archive_set_error(handle, EIO, "the file could not be read");
      return -1;
    }
    self->bytesGiven_ += static_cast<std::uint64_t>(got);
    if (Rereading* budget = self->rereading_; budget != nullptr) {
      budget->used += static_cast<std::uint64_t>(got);
      if (budget->used > budget->limit) {
        self->sourceFailure_ = {ReadFailure::Kind::HardLink, 0,
                                "reading the archive again for hard links has passed its limit (" +
                                    std::to_string(kRereadAllowance >> 30) + " GiB and " +
                                    std::to_string(kRereadPerByte) +
                                    " times the bytes read of the archive)"};
        archive_set_error(handle, EIO, "the archive was read again too often");
        return -1;
      }
    }
    *buffer = self->buffer_.data();
    return static_cast<la_ssize_t>(got);
  }

  void fail() {
    if (failure_.kind != ReadFailure::Kind::None) return;
    if (sourceFailure_.kind != ReadFailure::Kind::None) {
      failure_ = sourceFailure_;
      return;
    }
    // libarchive could not allocate: the run tells it as any allocation
    // that fails.
    if (archive_errno(archive_.get()) == ENOMEM) throw std::bad_alloc();
    const char* reason = archive_error_string(archive_.get());
    failure_ = {ReadFailure::Kind::BadArchive, 0, reason != nullptr ? reason : "it is damaged"};
  }

  std::unique_ptr<ByteReader> source_;
  ArchiveRereader reread_;
  Rereading* rereading_;
  Rereading rereadingOwn_;       // the budget of this reading's readings again
  // The reading again for hard links, kept from link to link, and the
  // hashes of the names of the entries it has passed.
  // Names, by their hashes, in a fixed room: whether a name was added is
  // told surely when it was, and rarely when it was not.
  class NameFilter {
   public:
    void add(std::size_t hash) {
      if (bits_.empty()) bits_.assign(kBits, false);
      bits_[hash % kBits] = true;
      bits_[(hash >> 32 ^ hash * 0x9E3779B97F4A7C15u) % kBits] = true;
    }
    bool holds(std::size_t hash) const {
      return !bits_.empty() && bits_[hash % kBits] &&
             bits_[(hash >> 32 ^ hash * 0x9E3779B97F4A7C15u) % kBits];
    }
    void clear() { bits_.clear(); }

   private:
    static constexpr std::size_t kBits = std::size_t{1} << 22;  // half a megabyte
    std::vector<bool> bits_;
  };
  std::unique_ptr<LibArchiveMembers> again_;
  NameFilter againPassed_;
  std::deque<LinkedCopy> copies_;  // of the files the last hard links stood for
  std::uint64_t bytesGiven_ = 0;  // to libarchive
  // Freed however the reading ends, also when its making fails part way.
  struct ArchiveFree {
    void operator()(archive* handle) const { archive_read_free(handle); }
  };
  std::unique_ptr<archive, ArchiveFree> archive_;
  struct EntryFree {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
  };
  std::unique_ptr<archive_entry, EntryFree> entry_;
  std::vector<char> buffer_;
  std::uint64_t entries_ = 0;  // read so far, the current one included
  std::string name_;
  std::string link_;
  Entry kind_ = Entry::Other;
  PassedLinks passedLinks_;
  ReadFailure failure_;
  ReadFailure sourceFailure_;
};

}  // namespace

std::unique_ptr<ArchiveMembers> openArchive(std::unique_ptr<ByteReader> source,
                                            ArchiveRereader reread) {
  return std::make_unique<LibArchiveMembers>(std::move(source), std::move(reread), nullptr);
}

}  // namespace tabrix
