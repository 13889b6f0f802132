// What the first bytes of an input say it holds, and which archive members
// are aux files.
#include "input/content_kind.h"

#include <string>

#include <gtest/gtest.h>

#include "input/archive_members.h"
#include "support/compress.h"

namespace tabrix {
namespace {

using namespace std::string_literals;

TEST(ContentKind, ZstdIsKnownAlsoByASkippableFrameInFront) {
  struct Case {
    std::string bytes;
    ContentKind kind;
  };
  const std::string text = " START OF KYRAL FILE\n TITLE=\"x\"\n";
  const Case cases[] = {
      {testing::compress(testing::Compressor::Zstd, text), ContentKind::Zstd},
      // What pzstd writes: a skippable frame (0x184D2A50) before each frame.
      {testing::pzstd(text, 8), ContentKind::Zstd},
      // Any of the sixteen skippable magic numbers, 0x184D2A50 to ...5F.
      {"\x5F\x2A\x4D\x18\x00\x00\x00\x00"s, ContentKind::Zstd},
      {"\x60\x2A\x4D\x18\x00\x00\x00\x00"s, ContentKind::Binary},
      {"P*M?" + text, ContentKind::Text},
  };
  for (const Case& c : cases) EXPECT_EQ(recognizeContent(c.bytes), c.kind) << c.bytes;
}

TEST(ContentKind, LinesEndedByCarriageReturnsAloneAreTold) {
  struct Case {
    std::string bytes;
    bool carriageReturnsAlone;
  };
  const Case cases[] = {
      {" START OF KYRAL FILE\r TITLE=\"x\"\r", true},
      {" START OF KYRAL FILE\r\n TITLE=\"x\"\r\n", false},  // CR LF, as Windows writes them
      {" START OF KYRAL FILE\n TITLE=\"x\"\n", false},
      {" START OF KYRAL FILE TITLE=\"x\"", false},  // one line, without any end
      {"", false},
      {"\r\0\r\0binary"s, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(endsLinesWithCarriageReturnsAlone(c.bytes), c.carriageReturnsAlone) << c.bytes;
  }
}

TEST(ArchiveMemberName, MarksAnAuxFileInAnyLetterCase) {
  struct Case {
    const char* name;
    bool aux;
  };
  const Case cases[] = {
      {"run.aux", true},       {"run.AUX", true},       {"dir/x.Aux.GZ", true},
      {"x.aux.Zst", true},     {"x.aux.BZ2", true},     {"x.AUX.xz", true},
      {".aux", false},         {"run.auxx", false},     {"run.txt.gz", false},
      {"run.aux.zip", false},  {"run.gz", false},       {"aux", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isAuxMemberName(c.name), c.aux) << c.name;
}

}  // namespace
}  // namespace tabrix
