// Feeds archives through the archive reader and the molecule stream. The
// input is read as an archive's bytes, whatever it holds, as a damaged
// archive would be; then it is put as an aux file into a tar, a compressed
// tar or a zip archive, now and then with a byte changed or cut off, and
// read back. Besides crashes and sanitizer reports, it aborts when an
// archive made intact does not give the plain input's table, or fails.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "analysis/electronic_structure.h"
#include "auxfile/input_bytes.h"
#include "auxfile/molecule_stream.h"
#include "cli/initialization_file.h"
#include "input/archive_members.h"
#include "input/content_kind.h"
#include "input/decompression.h"
#include "input/opened_input.h"
#include "support/archive.h"
#include "table/row_composition.h"
#include "table/table_writer.h"

namespace {

using tabrix::fuzzing::check;
using tabrix::fuzzing::MemoryReader;
using tabrix::fuzzing::tableOf;


struct Result {
  std::string tables;  // of every aux member, one after the other
  bool failed = false;
};

// Reads the bytes as an archive of aux files, as Tabrix does.
Result convertArchive(const std::string& bytes, const tabrix::PropertySelection& selection) {
  Result result;
  // libarchive reads an archive's plain bytes: Tabrix decompresses it first.
  std::unique_ptr<tabrix::ByteReader> reader = std::make_unique<MemoryReader>(bytes);
  const tabrix::ContentKind kind = tabrix::recognizeContent(bytes);
  if (tabrix::isCompressed(kind)) reader = tabrix::decompressorOf(kind, std::move(reader));
  const std::unique_ptr<tabrix::ArchiveMembers> archive = tabrix::openArchive(std::move(reader));
  while (archive->next()) {
    const std::unique_ptr<tabrix::AuxInput> input =
        tabrix::auxInputOf(archive->memberBytes(), tabrix::InputSharing::Shared);
    result.tables += tableOf(*input, selection);
    result.failed = result.failed || input->failure().kind != tabrix::ReadFailure::Kind::None;
  }
  result.failed = result.failed || archive->failure().kind != tabrix::ReadFailure::Kind::None;
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  tabrix::SelectionProblem problem = tabrix::SelectionProblem::None;
  static const tabrix::PropertySelection selection = [&] {
    std::string all = " START\n";
    for (const tabrix::Property& property : tabrix::kColumnTable) all += "  " + std::string(property.name) + "\n";
    return tabrix::selectProperties(all + " STOP\n", problem);
  }();

  // The bytes as an archive: whatever they hold, they give no crash.
  convertArchive(input, selection);
  if (size < 4) return 0;
  tabrix::TextInput text(input);
  const std::string plain = tableOf(text, selection);

  // Put into an archive intact, they give the same table; changed, whatever
  // they give comes without a crash.
  using tabrix::testing::ArchiveFormat;
  const auto format = static_cast<ArchiveFormat>(data[0] % 3);
  std::string packed = tabrix::testing::makeArchive(
      format, {{"notes.txt", "not an aux file\n"}, {"run/molecule.aux", input}});
  const bool changed = (data[1] & 1) != 0;
  if (changed) {
    const std::size_t at = (static_cast<std::size_t>(data[2]) << 8 | data[3]) % packed.size();
    packed[at] = static_cast<char>(packed[at] ^ (data[size - 1] | 1));
    if ((data[1] & 2) != 0) packed.resize(at);  // cut off there instead
  }
  const Result read = convertArchive(packed, selection);
  // A member that starts like a compressed file is decompressed: the plain
  // table is that of other bytes then.
  const bool looksCompressed = tabrix::isCompressed(tabrix::recognizeContent(input));
  if (!changed && !looksCompressed) {
    check(!read.failed);
    check(read.tables == plain);
  }
  return 0;
}
