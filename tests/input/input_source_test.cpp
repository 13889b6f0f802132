// What openSource makes of a file: a self-extracting zip is read as the zip
// after its program, an aux file is never taken for a zip, and a
// compressed file tells the memory of its decompressor.
#include "input/input_source.h"

#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "input/decompression.h"
#include "support/archive.h"
#include "support/compress.h"
#include "support/memory_reader.h"
#include "support/run_program.h"
#include "system/input_files.h"

namespace tabrix {
namespace {

using namespace std::string_literals;

InputSource sourceOf(const testing::TemporaryDirectory& directory, const std::string& bytes) {
  const std::string path = directory.file("input");
  testing::writeFile(path, bytes);
  int error = 0;
  FileHandle file = openForReading(path, error);
  EXPECT_TRUE(file.isOpen()) << error;
  return openSource(std::move(file));
}

// The name and bytes of every aux member, in archive order.
std::vector<std::string> membersOf(InputSource& source) {
  std::vector<std::string> members;
  while (source.archive->next()) {
    const std::string name = source.archive->memberName();
    InputSource member = memberSource(source.archive->memberBytes());
    members.push_back(name + "=" + testing::readAll(*member.bytes).bytes);
  }
  EXPECT_EQ(source.archive->failure().kind, ReadFailure::Kind::None)
      << source.archive->failure().reason;
  return members;
}

TEST(OpenSource, ReadsAZipAfterAProgramButNeverAfterText) {
  const std::string zip = testing::makeArchive(
      testing::ArchiveFormat::Zip, {{"a.aux", " START OF KYRAL FILE\n"}, {"b.aux", "b\n"}});
  // The start of a program, as a self-extracting zip has in front.
  std::string program = "MZ\x90\0\x03\0\0\0"s;
  while (program.size() < 70000) program += "\x7F" "ELF\0\x01\x02 code "s;
  // Longer than the bytes looked at, as aux files are.
  std::string aux = " START OF KYRAL FILE\n TITLE=\"Propanal\"\n";
  while (aux.size() < 8000) aux += " EIGENVALUES[004]=\n  -23.509  -19.667  -16.852  -16.072\n";
  struct Case {
    const char* name;
    std::string bytes;
    InputSource::Kind kind;
  };
  const Case cases[] = {
      {"zip", zip, InputSource::Kind::Archive},
      {"self-extracting zip", program + zip, InputSource::Kind::Archive},
      // An aux file followed by a zip is still an aux file.
      {"text, then a zip", aux + zip, InputSource::Kind::File},
      // Binary bytes that end as a zip's end record alone are no zip.
      {"program and an end record alone", program + zip.substr(zip.rfind("PK\x05\x06"s)),
       InputSource::Kind::File},
      {"program and a zip without its last byte", program + zip.substr(0, zip.size() - 1),
       InputSource::Kind::File},
  };
  for (const Case& c : cases) {
    testing::TemporaryDirectory directory;
    InputSource source = sourceOf(directory, c.bytes);
    ASSERT_EQ(source.kind, c.kind) << c.name;
    if (c.kind == InputSource::Kind::File) {
      EXPECT_EQ(source.size, c.bytes.size()) << c.name;
      continue;
    }
    EXPECT_EQ(membersOf(source),
              (std::vector<std::string>{"a.aux= START OF KYRAL FILE\n", "b.aux=b\n"}))
        << c.name;
  }
}

TEST(OpenSource, TellsTheMemoryOfTheDecompressor) {
  testing::TemporaryDirectory directory;
  const std::string text = " START OF KYRAL FILE\n TITLE=\"Propanal\"\n";
  EXPECT_EQ(sourceOf(directory, text).memory, 0u);
  // xz -9: a dictionary of 64 MiB.
  const InputSource xz = sourceOf(directory, testing::xzWithDictionary(text, 64u << 20));
  EXPECT_EQ(xz.kind, InputSource::Kind::Stream);
  EXPECT_GE(xz.memory, std::size_t{64} << 20);
  EXPECT_LT(xz.memory, std::size_t{66} << 20);
}

// A member whose bytes cannot be had (of a wrong CRC, or encrypted) fails
// alone and the archive goes on; a symbolic link named *.aux is passed
// over and told.
TEST(ArchiveMembers, AnUnreadableMemberFailsAloneAndLinksArePassedOver) {
  const std::string a = " START OF KYRAL FILE\n TITLE=\"a\"\n";
  const std::string b = " START OF KYRAL FILE\n TITLE=\"b, whose bytes are damaged\"\n";
  std::string badCrc = testing::withSizesInLocalHeaders(testing::makeArchive(
      testing::ArchiveFormat::ZipStored, {{"a.aux", a}, {"b.aux", b}, {"c.aux", a}}));
  badCrc[badCrc.find("damaged")] = 'D';
  // A zip read front to back is its members' local entries: those of
  // several zips, one after the other, make one whose middle member is
  // encrypted.
  const auto localEntries = [](testing::ArchiveFormat format, const std::string& name,
                               const std::string& bytes) {
    const std::string zip =
        testing::withSizesInLocalHeaders(testing::makeArchive(format, {{name, bytes}}));
    return zip.substr(0, zip.find("PK\x01\x02"));
  };
  const std::string encrypted = localEntries(testing::ArchiveFormat::Zip, "a.aux", a) +
                                localEntries(testing::ArchiveFormat::ZipEncrypted, "b.aux", b) +
                                testing::withSizesInLocalHeaders(testing::makeArchive(
                                    testing::ArchiveFormat::Zip, {{"c.aux", a}}));
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> members;  // name=bytes, or name! for a member that failed
    std::vector<std::pair<std::string, std::string>> links;
  };
  const Case cases[] = {
      {"a zip member of a wrong CRC", badCrc, {"a.aux=" + a, "b.aux!", "c.aux=" + a}, {}},
      {"an encrypted zip member", encrypted, {"a.aux=" + a, "b.aux!", "c.aux=" + a}, {}},
      {"symbolic links in a tar",
       testing::makeTar({{"a.aux", a}, {"l.aux", "", "", "a.aux"}, {"x.txt", "", "", "a.aux"},
                         {"c.aux", a}}),
       {"a.aux=" + a, "c.aux=" + a}, {{"l.aux", "a.aux"}}},
  };
  for (const Case& c : cases) {
    testing::TemporaryDirectory directory;
    InputSource source = sourceOf(directory, c.bytes);
    ASSERT_EQ(source.kind, InputSource::Kind::Archive) << c.name;
    std::vector<std::string> members;
    while (source.archive->next()) {
      const testing::ReadOut out = testing::readAll(*source.archive->memberBytes());
      const bool failed = out.failure.kind == ReadFailure::Kind::BadMember;
      members.push_back(source.archive->memberName() + (failed ? "!" : "=" + out.bytes));
    }
    EXPECT_EQ(source.archive->failure().kind, ReadFailure::Kind::None)
        << c.name << ": " << source.archive->failure().reason;
    EXPECT_EQ(members, c.members) << c.name;
    EXPECT_EQ(source.archive->passedLinks().first, c.links) << c.name;
    EXPECT_EQ(source.archive->passedLinks().count, c.links.size()) << c.name;
  }
}

// A compressed archive is read past the archive's own end to the end of
// its compressed stream, whose trailer checks every member read before: a
// damaged one fails, as a plain compressed file does.
TEST(OpenSource, ACompressedArchiveIsCheckedToItsTrailer) {
  const std::string tar = testing::makeArchive(
      testing::ArchiveFormat::Tar,
      {{"a.aux", " START OF KYRAL FILE\n TITLE=\"a\"\n"}, {"b.aux", " START OF KYRAL FILE\n"}});
  const std::string gzip = testing::compress(testing::Compressor::Gzip, tar);
  const std::string xz = testing::compress(testing::Compressor::Xz, tar);
  const auto flipped = [](std::string bytes, std::size_t fromEnd) {
    bytes[bytes.size() - fromEnd] = static_cast<char>(bytes[bytes.size() - fromEnd] ^ 0x55);
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    ReadFailure::Kind failure;
  };
  const Case cases[] = {
      {"whole tar.gz", gzip, ReadFailure::Kind::None},
      {"tar.gz of a wrong CRC", flipped(gzip, 8), ReadFailure::Kind::Corrupt},
      {"tar.gz of a wrong length", flipped(gzip, 2), ReadFailure::Kind::Corrupt},
      // The check of the last block, before the index.
      {"tar.xz of a wrong check", flipped(xz, 40), ReadFailure::Kind::Corrupt},
  };
  for (const Case& c : cases) {
    testing::TemporaryDirectory directory;
    InputSource source = sourceOf(directory, c.bytes);
    ASSERT_EQ(source.kind, InputSource::Kind::Archive) << c.name;
    while (source.archive->next()) testing::readAll(*source.archive->memberBytes());
    EXPECT_EQ(source.archive->failure().kind, c.failure)
        << c.name << ": " << source.archive->failure().reason;
  }
}

// A compressed file written while it is read fails at its end, whatever its
// format, as a plain one does: its times tell, even when its bytes stay.
TEST(OpenSource, ACompressedFileWrittenWhileItIsReadFailsAtItsEnd) {
  std::string text;
  while (text.size() < 100000) text += " START OF KYRAL FILE\n TITLE=\"Propanal\"\n";
  for (const testing::Compressor format : {testing::Compressor::Gzip, testing::Compressor::Bzip2,
                                           testing::Compressor::Xz, testing::Compressor::Zstd}) {
    for (const bool written : {false, true}) {
      testing::TemporaryDirectory directory;
      const std::string packed = testing::compress(format, text);
      InputSource source = sourceOf(directory, packed);
      ASSERT_EQ(source.kind, InputSource::Kind::Stream);
      if (written) {
        struct stat info {};
        ASSERT_EQ(stat(directory.file("input").c_str(), &info), 0);
        timespec times[2] = {info.st_atim, info.st_mtim};
        times[1].tv_sec += 1;
        ASSERT_EQ(utimensat(AT_FDCWD, directory.file("input").c_str(), times, 0), 0);
      }
      const testing::ReadOut out = testing::readAll(*source.bytes);
      EXPECT_EQ(out.failure.kind, written ? ReadFailure::Kind::Changed : ReadFailure::Kind::None)
          << static_cast<int>(format) << (written ? ", written" : "");
    }
  }
}

}  // namespace
}  // namespace tabrix
