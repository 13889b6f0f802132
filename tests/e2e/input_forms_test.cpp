// The forms in which standard tools hand over aux files, told by their
// bytes: parallel compressors, gzip's zero padding, self-extracting zips,
// hard links in a tar, a tar whose first compressed block is large, and
// files that need more memory to decompress than Tabrix gives.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tabrix_program.h"
#include "support/archive.h"
#include "support/compress.h"

namespace tabrix::testing {
namespace {

std::string fixture(const std::string& name) {
  return readFile(testData("fixtures/" + name + ".aux"));
}

const std::string kShortIni = " START\r\n NUM\r\n FILE\r\n NAME\r\n STOP\r\n";

// The start of a program, as a self-extracting zip has in front of the zip.
std::string program() {
  // The explicit lengths keep the NUL bytes, at which a string made from the bare literal would
  // end. In the loop the literal is split after \x7F because the E that follows is a hex digit and
  // would join the escape. The result has 8 + 2857 * 14 = 40006 bytes.
  std::string bytes = std::string("MZ\x90\0\x03\0\0\0", 8);
  while (bytes.size() < 40000) bytes += std::string("\x7F" "ELF\0\x01\x02 code ", 14);
  return bytes;
}

TEST(InputForm, EachGivesThePlainTarsTable) {
  const std::string propanal = fixture("closed_shell_propanal");
  const std::string allene = fixture("symmetric_allene");
  const std::string tar = makeArchive(ArchiveFormat::Tar, {{"propanal.aux", propanal},
                                                           {"allene.aux", allene}});
  const std::string zeros(3000, '\0');
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"tar", tar},
      {"tar compressed by pzstd", pzstd(tar, 16384)},
      {"aux files compressed by pzstd", pzstd(propanal + allene, 16384)},
      {"gzip with zero padding", compress(Compressor::Gzip, propanal + allene) + zeros},
      {"tar of gzip files with zero padding",
       makeArchive(ArchiveFormat::Tar,
                   {{"propanal.aux.gz", compress(Compressor::Gzip, propanal) + zeros},
                    {"allene.aux.gz", compress(Compressor::Gzip, allene) + zeros}})},
      {"self-extracting zip",
       program() + makeArchive(ArchiveFormat::Zip, {{"propanal.aux", propanal},
                                                    {"allene.aux", allene}})},
  };
  // The rows without FILE, which names the members as each form has them.
  const std::string ini =
      " START\r\n NUM\r\n NAME\r\n HEAT OF FORMATION (Kcal/mol)\r\n HOMO\r\n STOP\r\n";
  std::string plain;
  for (const Case& c : cases) {
    TemporaryDirectory d;
    writeFile(d.file("Tabrix.ini"), ini);
    writeFile(d.file("runs"), c.bytes);
    const RunResult result = runTabrix(d, {"runs"});
    EXPECT_EQ(result.exitStatus, 0) << c.name << ": " << result.standardOutput;
    EXPECT_EQ(result.standardOutput + result.standardError, "") << c.name;
    const std::string table = readFile(d.file("runs.mgx"));
    if (plain.empty()) {
      plain = table;
      ASSERT_NE(plain.find("\r\n2\tAllene\t"), std::string::npos) << plain;
    }
    EXPECT_EQ(table, plain) << c.name << ": " << firstDifference(plain, table);
  }
}

// A tar that holds a file under three names, a link to a link, and a link
// to a file it does not hold.
std::string tarWithHardLinks() {
  // An entry with a third field is a hard link to that name and has no bytes of its own. Here
  // d.AUX leads to b.aux and from there to a.aux, so its row must show Propanal.
  return makeTar({{"a.aux", fixture("closed_shell_propanal")},
                  {"b.aux", "", "a.aux"},
                  {"c.aux", fixture("symmetric_allene")},
                  {"d.AUX", "", "b.aux"},
                  {"e.aux", "", "gone.aux"}});
}

TEST(HardLinkInATar, IsConvertedAsTheFileItLinksTo) {
  const std::string missing =
      "AUX file 'runs:e.aux' is a hard link, and the bytes of the file it links to could not "
      "be read: the archive holds no file 'gone.aux' before the link";
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"tar", tarWithHardLinks()},
      {"tar.gz", compress(Compressor::Gzip, tarWithHardLinks())},
      {"tar.xz", compress(Compressor::Xz, tarWithHardLinks())},
  };
  for (const Case& c : cases) {
    TemporaryDirectory d;
    writeFile(d.file("Tabrix.ini"), kShortIni);
    writeFile(d.file("runs"), c.bytes);
    const RunResult result = runTabrix(d, {"-o", "all.mgx", "runs"});
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    const std::string messages = unwrapped(result.standardOutput + result.standardError);
    EXPECT_NE(messages.find(missing), std::string::npos) << c.name << ": " << messages;
    EXPECT_EQ(readFile(d.file("all.mgx")),
              "NUM\tFILE\tNAME\r\n-\t-\t-\r\n"
              "1\truns:a.aux\tPropanal\r\n"
              "2\truns:b.aux\tPropanal\r\n"
              "3\truns:c.aux\tAllene\r\n"
              "4\truns:d.AUX\tPropanal\r\n")
        << c.name;
  }
}

TEST(HardLinkInATar, ReadFromAPipeIsNamedAsNotConverted) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  RunOptions options;
  options.standardInput = tarWithHardLinks();
  const RunResult result = runTabrix(d, {"-o", "all.mgx", "-"}, options);
  EXPECT_EQ(result.exitStatus, 1);
  const std::string messages = unwrapped(result.standardOutput + result.standardError);
  for (const std::string link : {"b.aux' is a hard link", "d.AUX' is a hard link"}) {
    EXPECT_NE(messages.find("AUX file '-:" + link), std::string::npos) << messages;
  }
  EXPECT_NE(messages.find("the archive comes from a pipe, which cannot be read again for "
                          "'a.aux'"),
            std::string::npos)
      << messages;
  EXPECT_EQ(readFile(d.file("all.mgx")),
            "NUM\tFILE\tNAME\r\n-\t-\t-\r\n1\t-:a.aux\tPropanal\r\n2\t-:c.aux\tAllene\r\n");
}

// About 1 MB of aux text that compresses no better than real numbers do.
std::string largeAux() {
  // The real file comes first so that the member still gives the Propanal row; the lines added
  // after it are only bulk.
  std::string aux = fixture("closed_shell_propanal");
  // The fixed seed gives the same bytes on each run and platform, since the standard defines the
  // output of mt19937. A distribution class would lose that, as its results may differ between
  // libraries; hence the plain remainder below.
  std::mt19937 random(7);
  // Whole lines are added, so the size can pass the mark a little: a line has at most 2 + 8 * (1 +
  // 6 + 3) + 1 = 83 bytes.
  while (aux.size() < 1'000'000) {
    aux += " #";
    for (int i = 0; i < 8; ++i) {
      aux += ' ';
      aux += std::to_string(random() % 1000000);
      aux += ".25";
    }
    aux += "\n";
  }
  return aux;
}

TEST(CompressedTar, WhoseFirstMemberIsLargeIsReadAsAnArchive) {
  const std::string tar = makeArchive(
      ArchiveFormat::Tar, {{"large.aux", largeAux()}, {"allene.aux", fixture("symmetric_allene")}});
  // A bzip2 block of 900 kB gives no byte before it has all been read.
  for (const auto& [name, compressor] : {std::pair{"runs.tar.bz2", Compressor::Bzip2},
                                         std::pair{"runs.tar.zst", Compressor::Zstd}}) {
    TemporaryDirectory d;
    writeFile(d.file("Tabrix.ini"), kShortIni);
    writeFile(d.file(name), compress(compressor, tar));
    const RunResult result = runTabrix(d, {name});
    EXPECT_EQ(result.exitStatus, 0) << name << ": " << result.standardOutput;
    EXPECT_EQ(readFile(d.file("runs.mgx")),
              "NUM\tFILE\tNAME\r\n-\t-\t-\r\n"
              "1\t" + std::string(name) + ":large.aux\tPropanal\r\n"
              "2\t" + std::string(name) + ":allene.aux\tAllene\r\n")
        << name;
  }
}

TEST(CompressedAuxFile, NeedingMoreThanA128MiBWindowIsRefusedAndKeepsTheOldTable) {
  const std::string aux = fixture("closed_shell_propanal");
  const std::uint64_t gibibyte = std::uint64_t{1} << 30;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"big.aux.xz", xzWithDictionary(aux, gibibyte)},  // xz --lzma2=dict=1GiB
      {"big.aux.zst", zstdWithWindow(aux, 30)},          // zstd --long=30
  };
  for (const Case& c : cases) {
    TemporaryDirectory d;
    writeFile(d.file("Tabrix.ini"), kShortIni);
    writeFile(d.file(c.name), c.bytes);
    writeFile(d.file("big.mgx"), "an old table\r\n");
    const RunResult result = runTabrix(d, {c.name});
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    EXPECT_NE(unwrapped(result.standardOutput + result.standardError)
                  .find("AUX file '" + std::string(c.name) +
                        "' could not be decompressed: it needs a dictionary or window larger "
                        "than 128 MiB, the most memory Tabrix gives a decompressor"),
              std::string::npos)
        << c.name << ": " << result.standardOutput << result.standardError;
    EXPECT_EQ(readFile(d.file("big.mgx")), "an old table\r\n") << c.name;
  }
}

}  // namespace
}  // namespace tabrix::testing

namespace tabrix::testing {
namespace {

// Lines ended by carriage returns alone make one line of a whole file: the
// user is told, for a plain file, a compressed one and an archive's member.
TEST(CarriageReturnLineEnds, AreTold) {
  TemporaryDirectory d;
  const std::string aux = " START OF KYRAL FILE\r TITLE=\"cr\"\r HEAT_OF_FORMATION=-1.0\r";
  writeFile(d.file("cr.aux"), aux);
  writeFile(d.file("cr.aux.gz"), compress(Compressor::Gzip, aux));
  writeFile(d.file("cr.tar"), makeArchive(ArchiveFormat::Tar, {{"m.aux", aux}}));
  for (const std::string name : {"cr.aux", "cr.aux.gz", "cr.tar"}) {
    const RunResult result = runTabrix(d, {"-o", "all.mgx", name});
    EXPECT_EQ(result.exitStatus, 0) << name;
    const std::string label = name == "cr.tar" ? "cr.tar:m.aux" : name;
    EXPECT_NE(unwrapped(result.standardError)
                  .find("AUX file '" + label + "' uses carriage returns alone as line ends"),
              std::string::npos)
        << name << ": " << result.standardError;
  }
}

// A file whose size is 0 may yet hold bytes, as the files of /proc do: it
// is read to its end like any other. /proc/self/cmdline is the program's
// own command line, whose last argument here is a molecule's block (and
// the name of an aux file that holds one).
TEST(ZeroSizedFile, IsReadToItsEnd) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  if (!exists("/proc/self/cmdline")) GTEST_SKIP() << "no /proc here";
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), " START\r\n NUM\r\n NAME\r\n STOP\r\n");
  const std::string block = "\n START OF KYRAL FILE\n TITLE=\"from proc\"\n";
  writeFile(d.file(block), block);
  RunOptions options;
  options.standardOutputIsData = true;
  const RunResult result = runTabrix(d, {"-o", "-", "/proc/self/cmdline", block}, options);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "NUM\tNAME\r\n-\t-\r\n1\tfrom proc\r\n2\tfrom proc\r\n");
}

}  // namespace
}  // namespace tabrix::testing
