// Runs over files that were there before them: a run that fails (a
// signal, an input that fails, a table that cannot be written) leaves every
// file as it was and adds none, in the folder of the table or in the
// temporary folder; a run that succeeds writes its table alone, under
// every name the table has.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/tabrix_program.h"
#include "support/sanitizers.h"
#include "support/archive.h"
#include "support/compress.h"


namespace tabrix::testing {
namespace {

const std::string kPropanal = readFile(testData("fixtures/closed_shell_propanal.aux"));
const std::string kPropanalTable = readFile(testData("expected/closed_shell_propanal.template.mgx"));
const std::string kOldTable = "an old table\r\n";

// What a folder holds, at every level: a file's bytes, a link's target,
// and a mark for a folder and for a FIFO.
std::map<std::string, std::string> contentsOf(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> contents;
  for (auto at = fs::recursive_directory_iterator(root); at != fs::recursive_directory_iterator();
       ++at) {
    const std::string name = at->path().lexically_relative(root).string();
    // ThreadSanitizer's runtime makes a file of its own in TMPDIR for a
    // moment, which a run ended by a signal in that moment leaves behind:
    // it is no file of the run's.
    if (at->path().filename().string().rfind("tsan.rodata.", 0) == 0) continue;
    if (at->is_symlink()) {
      contents[name] = "<link to " + fs::read_symlink(at->path()).string() + ">";
    } else if (at->is_directory()) {
      contents[name] = "<folder>";
    } else if (at->is_regular_file()) {
      contents[name] = readFile(at->path().string());
    } else {
      contents[name] = "<not a regular file>";
    }
  }
  return contents;
}

// The names whose contents differ, for a test's message.
std::string differences(const std::map<std::string, std::string>& expected,
                        const std::map<std::string, std::string>& actual) {
  std::string names;
  for (const auto& [name, bytes] : expected) {
    const auto other = actual.find(name);
    if (other == actual.end()) {
      names += " '" + name + "' is gone;";
    } else if (other->second != bytes) {
      names += " '" + name + "' holds [" + other->second.substr(0, 200) + "];";
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (expected.count(name) == 0) names += " '" + name + "' is new;";
  }
  return names;
}

// Whether the process holds a file under root open that has no name (a
// temporary table made unnamed, which the system shows as deleted).
bool holdsUnnamedFileUnder(int processId, const std::string& root) {
  namespace fs = std::filesystem;
  const std::string folder = fs::canonical(root).string() + "/";
  std::error_code error;
  for (auto at = fs::directory_iterator("/proc/" + std::to_string(processId) + "/fd", error);
       !error && at != fs::directory_iterator(); at.increment(error)) {
    std::error_code unreadable;
    const std::string target = fs::read_symlink(at->path(), unreadable).string();
    if (!unreadable && target.starts_with(folder) && target.ends_with(" (deleted)")) return true;
  }
  return false;
}

// Whether the temporary table stands anywhere under root, waited for up to
// ten seconds: a file that was not there before, or one without a name
// that the process holds open. The run creates and removes files
// meanwhile: what vanishes while it is looked at is passed.
bool temporaryTableStands(const std::string& root, const std::map<std::string, std::string>& before,
                          int processId) {
  namespace fs = std::filesystem;
  for (int i = 0; i < 1000; ++i) {
    std::error_code error;
    for (auto at = fs::recursive_directory_iterator(root, error);
         !error && at != fs::recursive_directory_iterator(); at.increment(error)) {
      if (before.count(at->path().lexically_relative(root).string()) == 0) return true;
    }
    if (holdsUnnamedFileUnder(processId, root)) return true;
    usleep(10000);
  }
  return false;
}

// A run over files that were there before it: its inputs, an old table,
// the table's other names. The temporary folder is one of its own (tmp),
// so that what the run leaves there shows.
struct Scene {
  TemporaryDirectory directory;
  std::vector<std::string> arguments;
  RunOptions options;
  int fifoWriter = -1;  // keeps a FIFO aux file open, so that the run waits on it
  Scene() = default;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene() {
    if (fifoWriter >= 0) close(fifoWriter);
  }
  std::string file(const std::string& name) const { return directory.file(name); }
  // An aux file that is a FIFO with a writer that sends nothing: the run
  // waits on it until a signal ends it.
  void waitingAux(const std::string& name) {
    ASSERT_EQ(mkfifo(file(name).c_str(), 0644), 0);
    fifoWriter = open(file(name).c_str(), O_RDWR);
    ASSERT_GE(fifoWriter, 0);
  }
};

struct OverOldFiles {
  std::string name;
  std::function<void(Scene&)> setUp;
  int exitStatus = 1;
  std::string message = {};  // a part of the console; empty for none
  // The files the run writes, with the bytes they must hold; every other
  // file is left as it was, and no file is added.
  std::map<std::string, std::string> written = {};
  // Sent once the temporary table stands; the run must then end by it.
  int signal = 0;
  bool needsPermissionBits = false;
  std::function<void(const Scene&)> check = {};
};

void PrintTo(const OverOldFiles& c, std::ostream* out) { *out << c.name; }

class RunOverOldFiles : public ::testing::TestWithParam<OverOldFiles> {};

TEST_P(RunOverOldFiles, WritesOnlyItsTable) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  const OverOldFiles& c = GetParam();
  if (c.needsPermissionBits && !permissionBitsCanBind()) {
    GTEST_SKIP() << "permission bits cannot bind Tabrix here";
  }
  Scene scene;
  writeFile(scene.file("Tabrix.ini"), readFile(testData("template.ini")));
  ASSERT_EQ(mkdir(scene.file("tmp").c_str(), 0700), 0);
  scene.options.environment = {"TMPDIR=" + scene.file("tmp")};
  scene.options.obeyPermissionBits = c.needsPermissionBits;
  c.setUp(scene);
  if (IsSkipped()) return;
  std::map<std::string, std::string> expected = contentsOf(scene.directory.path());
  for (const auto& [name, bytes] : c.written) expected[name] = bytes;
  bool temporarySeen = false;
  if (c.signal != 0) {
    scene.options.whileRunning = [&](int processId) {
      temporarySeen = temporaryTableStands(scene.directory.path(), expected, processId);
      kill(processId, c.signal);
    };
  }
  const RunResult result = runTabrix(scene.directory, scene.arguments, scene.options);
  const std::string console = unwrapped(result.standardOutput + result.standardError);
  if (c.signal != 0) {
    EXPECT_TRUE(temporarySeen);
    EXPECT_EQ(result.endingSignal, c.signal) << console;
  } else {
    EXPECT_EQ(result.exitStatus, c.exitStatus) << console;
  }
  if (!c.message.empty()) {
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
  }
  const std::map<std::string, std::string> actual = contentsOf(scene.directory.path());
  EXPECT_TRUE(actual == expected) << differences(expected, actual);
  if (c.check) c.check(scene);
}

const std::string kAllene = readFile(testData("fixtures/symmetric_allene.aux"));
const std::string kCutGzip = compress(Compressor::Gzip, kPropanal).substr(0, 2000);
const std::string kLongName(246, 'n');  // with ".mgx", a table name of 250 characters
// An old table larger than the new one, so that a copy over it must cut
// it back.
const std::string kLargeOldTable = std::string(100000, 'o') + "\r\n";

const std::string kAlleneTable = readFile(testData("expected/symmetric_allene.template.mgx"));
// The table of a.aux (propanal) and b.aux (allene), the rows of a cut-off
// aux file between them taken back.
const std::string kTableOfBoth =
    kPropanalTable + kAlleneTable.substr(kAlleneTable.find("\r\n-\t-\r\n") + 7);

// A tar of two aux files, cut in the middle of the second one.
std::string tarCutInItsSecondMember() {
  const std::string tar =
      makeArchive(ArchiveFormat::Tar, {{"first.aux", kPropanal}, {"second.aux", kAllene}});
  const std::size_t second = tar.find("second.aux");
  return tar.substr(0, second + 512 + kAllene.size() / 2);
}

// A table with a second name, and the aux file it is made from.
void hardLinkedTable(Scene& s, const std::string& aux, const std::string& oldTable) {
  writeFile(s.file(aux), aux == "run.aux.gz" ? kCutGzip : kPropanal);
  writeFile(s.file("run.mgx"), oldTable);
  ASSERT_EQ(link(s.file("run.mgx").c_str(), s.file("backup.mgx").c_str()), 0);
  s.arguments = {aux};
}

void expectStillLinked(const Scene& s) {
  struct stat table {};
  struct stat backup {};
  ASSERT_EQ(stat(s.file("run.mgx").c_str(), &table), 0);
  ASSERT_EQ(stat(s.file("backup.mgx").c_str(), &backup), 0);
  EXPECT_EQ(table.st_ino, backup.st_ino);
  EXPECT_EQ(table.st_nlink, 2u);
}

// The aux file and its old table in a folder that takes no new file.
void inAFolderWithoutWritePermission(Scene& s, const std::string& auxBytes) {
  ASSERT_EQ(mkdir(s.file("closed").c_str(), 0755), 0);
  writeFile(s.file("closed/run.aux"), auxBytes);
  writeFile(s.file("closed/run.mgx"), kOldTable);
  chmod(s.file("closed/run.mgx").c_str(), 0640);
  chmod(s.file("closed").c_str(), 0555);
  s.arguments = {"closed/run.aux"};
}

// An input with a second name, and another input.
void hardLinkedInput(Scene& s) {
  writeFile(s.file("a.aux"), kPropanal);
  writeFile(s.file("b.aux"), kAllene);
  ASSERT_EQ(link(s.file("a.aux").c_str(), s.file("elsewhere.aux").c_str()), 0);
}

// One table of three aux files, the second cut off, over an old table
// named table.mgx in folder.
void twoGoodAuxFilesAndACutOffOne(Scene& s, const std::string& folder) {
  writeFile(s.file("a.aux"), kPropanal);
  writeFile(s.file("cut.aux.gz"), kCutGzip);
  writeFile(s.file("b.aux"), kAllene);
  writeFile(s.file(folder + "table.mgx"), kOldTable);
  s.arguments = {"-o", folder + "table.mgx", "a.aux", "cut.aux.gz", "b.aux"};
}

// A run that waits on its aux file, a FIFO, until a signal ends it.
OverOldFiles endedBy(int signal, std::string name) {
  return {"EndedBy" + name,
          [](Scene& s) {
            writeFile(s.file("f.mgx"), kOldTable);
            s.waitingAux("f.aux");
            s.arguments = {"f.aux"};
          },
          -1, {}, {}, signal};
}

// Runs whose aux files fail, the old table under another name or in a
// folder that takes no new file.
std::vector<OverOldFiles> failingConversions() {
  return {
      {"HardLinkedTableAndACutOffGzipFile",
       [](Scene& s) { hardLinkedTable(s, "run.aux.gz", kOldTable); }, 1,
       "could not be decompressed", {}, 0, false, expectStillLinked},
      {"TableInAFolderWithoutWritePermission",
       [](Scene& s) { inAFolderWithoutWritePermission(s, kCutGzip); }, 1,
       "could not be decompressed", {}, 0, true},
      {"TableInAFolderWithoutWritePermissionAndNoTemporaryFolder",
       [](Scene& s) {
         inAFolderWithoutWritePermission(s, kPropanal);
         s.options.environment = {"TMPDIR=" + s.file("missing")};
       },
       1, "cannot be opened: Permission denied", {}, 0, true},
      {"TableOf250Characters",
       [](Scene& s) {
         writeFile(s.file(kLongName + ".aux.gz"), kCutGzip);
         writeFile(s.file(kLongName + ".mgx"), kOldTable);
         s.arguments = {kLongName + ".aux.gz"};
       },
       1, "could not be decompressed"},
      // The members before the cut converted, the cut one failed: the table
      // holds the first member's rows, and the exit status tells the failure.
      {"TarCutInItsSecondMember",
       [](Scene& s) {
         writeFile(s.file("two.tar"), tarCutInItsSecondMember());
         writeFile(s.file("two.mgx"), kOldTable);
         s.arguments = {"two.tar"};
       },
       1, "could not be read as an archive", {{"two.mgx", kPropanalTable}}},
      // The rows of the cut-off file are taken back from the temporary
      // table, wherever it stands, before it is copied over the old one.
      {"HardLinkedTableOfThreeAuxFilesTheSecondCutOff",
       [](Scene& s) {
         twoGoodAuxFilesAndACutOffOne(s, "");
         ASSERT_EQ(link(s.file("table.mgx").c_str(), s.file("backup.mgx").c_str()), 0);
       },
       1, "could not be decompressed", {{"table.mgx", kTableOfBoth}, {"backup.mgx", kTableOfBoth}}},
      {"TableOfThreeAuxFilesTheSecondCutOffInAFolderWithoutWritePermission",
       [](Scene& s) {
         ASSERT_EQ(mkdir(s.file("closed").c_str(), 0755), 0);
         twoGoodAuxFilesAndACutOffOne(s, "closed/");
         chmod(s.file("closed").c_str(), 0555);
       },
       1, "could not be decompressed", {{"closed/table.mgx", kTableOfBoth}}, 0, true},
  };
}

// Runs refused before they read a byte: their table would be an input.
std::vector<OverOldFiles> refusedRuns() {
  return {
      {"OutputNamesAnInputWithASecondName",
       [](Scene& s) {
         hardLinkedInput(s);
         s.arguments = {"-o", "a.aux", "a.aux", "b.aux"};
       },
       1, "is the AUX file itself"},
      {"OutputIsTheSecondNameOfAnInput",
       [](Scene& s) {
         hardLinkedInput(s);
         s.arguments = {"-o", "elsewhere.aux", "a.aux", "b.aux"};
       },
       1, "is the AUX file itself"},
      {"OutputIsTheListOfFiles",
       [](Scene& s) {
         writeFile(s.file("a.aux"), kPropanal);
         writeFile(s.file("list"), "a.aux\n");
         s.arguments = {"-o", "list", "--files-from", "list"};
       },
       1, "is the list of files itself"},
      // Standard input is read from the file the table would replace.
      {"OutputIsTheFileOfStandardInput",
       [](Scene& s) {
         writeFile(s.file("run.aux"), kPropanal);
         s.options.standardInputFrom = "run.aux";
         s.arguments = {"-o", "run.aux", "-"};
       },
       1, "is the AUX file itself"},
      {"OutputIsStandardInputByName",
       [](Scene& s) {
         writeFile(s.file("run.aux"), kPropanal);
         s.options.standardInputFrom = "run.aux";
         s.arguments = {"-o", "/dev/stdin", "-"};
       },
       1, "is the AUX file itself"},
      {"OutputIsTheListOnStandardInput",
       [](Scene& s) {
         writeFile(s.file("a.aux"), kPropanal);
         writeFile(s.file("list"), "a.aux\n");
         s.options.standardInputFrom = "list";
         s.arguments = {"-o", "list", "--files-from", "-"};
       },
       1, "is the list of files itself"},
      {"OutputIsTheInitializationFile",
       [](Scene& s) {
         writeFile(s.file("a.aux"), kPropanal);
         s.arguments = {"-o", "Tabrix.ini", "a.aux"};
       },
       1, "is the initialization file"},
      {"OutputIsTheInitializationFileOfIni",
       [](Scene& s) {
         writeFile(s.file("a.aux"), kPropanal);
         writeFile(s.file("columns.ini"), " START\n NUM\n STOP\n");
         s.arguments = {"--ini", "columns.ini", "-o", "columns.ini", "a.aux"};
       },
       1, "is the initialization file"},
  };
}

// A run whose table is in a folder that takes no new file, so that its
// temporary table stands in the temporary folder, waits for its aux file.
void waitsInAFolderWithoutWritePermission(Scene& s) {
  ASSERT_EQ(mkdir(s.file("closed").c_str(), 0755), 0);
  writeFile(s.file("closed/f.mgx"), kOldTable);
  s.waitingAux("closed/f.aux");
  chmod(s.file("closed").c_str(), 0555);
  s.arguments = {"closed/f.aux"};
}

// Runs that a signal ends while they wait for their aux file.
std::vector<OverOldFiles> runsEndedBySignals() {
  std::vector<OverOldFiles> runs;
  const std::pair<int, std::string> signals[] = {
      {SIGINT, "Sigint"},       {SIGTERM, "Sigterm"},     {SIGHUP, "Sighup"},
      {SIGQUIT, "Sigquit"},     {SIGABRT, "Sigabrt"},     {SIGXCPU, "Sigxcpu"},
      {SIGALRM, "Sigalrm"},     {SIGUSR1, "Sigusr1"},     {SIGUSR2, "Sigusr2"},
      {SIGVTALRM, "Sigvtalrm"}, {SIGPROF, "Sigprof"},     {SIGPOLL, "Sigpoll"},
      {SIGPWR, "Sigpwr"},       {SIGRTMIN, "Sigrtmin"},   {SIGRTMAX, "Sigrtmax"},
  };
  for (const auto& [signal, name] : signals) runs.push_back(endedBy(signal, name));
  // No handler runs for a SIGKILL: the temporary table has no name to
  // leave behind (where the system makes files without one).
  runs.push_back(endedBy(SIGKILL, "Sigkill"));
  runs.push_back({"TableInAFolderWithoutWritePermissionEndedBySigkill",
                  waitsInAFolderWithoutWritePermission, -1, {}, {}, SIGKILL, true});
  // The temporary table beside a hard-linked table, and in the temporary
  // folder for a table whose folder takes no new file.
  runs.push_back({"HardLinkedTableEndedBySigint",
                  [](Scene& s) {
                    writeFile(s.file("run.mgx"), kOldTable);
                    ASSERT_EQ(link(s.file("run.mgx").c_str(), s.file("backup.mgx").c_str()), 0);
                    s.waitingAux("run.aux");
                    s.arguments = {"run.aux"};
                  },
                  -1, {}, {}, SIGINT, false, expectStillLinked});
  runs.push_back({"TableInAFolderWithoutWritePermissionEndedBySigterm",
                  waitsInAFolderWithoutWritePermission, -1, {}, {}, SIGTERM, true});
  return runs;
}

std::vector<OverOldFiles> failingRuns() {
  std::vector<OverOldFiles> runs;
  for (std::vector<OverOldFiles> part : {failingConversions(), refusedRuns(), runsEndedBySignals()}) {
    for (OverOldFiles& run : part) runs.push_back(std::move(run));
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(AFailingRunKeepsTheTableAndEveryInput, RunOverOldFiles,
                         ::testing::ValuesIn(failingRuns()),
                         [](const auto& info) { return info.param.name; });

// A successful run replaces the table's bytes under every name it has and
// leaves no temporary file anywhere.
std::vector<OverOldFiles> successfulRuns() {
  return {
      {"HardLinkedTableLargerThanTheNewOne",
       [](Scene& s) { hardLinkedTable(s, "run.aux", kLargeOldTable); }, 0, {},
       {{"run.mgx", kPropanalTable}, {"backup.mgx", kPropanalTable}}, 0, false, expectStillLinked},
      {"HardLinkedTableSmallerThanTheNewOne",
       [](Scene& s) { hardLinkedTable(s, "run.aux", "x"); }, 0, {},
       {{"run.mgx", kPropanalTable}, {"backup.mgx", kPropanalTable}}, 0, false, expectStillLinked},
      {"TableInAFolderWithoutWritePermission",
       [](Scene& s) { inAFolderWithoutWritePermission(s, kPropanal); }, 0, {},
       {{"closed/run.mgx", kPropanalTable}}, 0, true,
       [](const Scene& s) {
         struct stat info {};
         ASSERT_EQ(stat(s.file("closed/run.mgx").c_str(), &info), 0);
         EXPECT_EQ(info.st_mode & 07777, 0640u);
       }},
      // No other file may take the name of another user's table in a
      // folder with the sticky bit: the new bytes are copied over it.
      {"TableOfAnotherUserInAFolderWithTheStickyBit",
       [](Scene& s) {
         if (geteuid() != 0) GTEST_SKIP() << "only root can give files to another user";
         ASSERT_EQ(mkdir(s.file("shared").c_str(), 0755), 0);
         writeFile(s.file("shared/run.mgx"), kOldTable);
         chmod(s.file("shared/run.mgx").c_str(), 0666);
         ASSERT_EQ(chown(s.file("shared/run.mgx").c_str(), 65534, 65534), 0);
         ASSERT_EQ(chown(s.file("shared").c_str(), 65534, 65534), 0);
         chmod(s.file("shared").c_str(), 01777);
         writeFile(s.file("p.aux"), kPropanal);
         s.arguments = {"-o", "shared/run.mgx", "p.aux"};
       },
       0, {}, {{"shared/run.mgx", kPropanalTable}}, 0, true,
       [](const Scene& s) {
         struct stat info {};
         ASSERT_EQ(stat(s.file("shared/run.mgx").c_str(), &info), 0);
         EXPECT_EQ(info.st_uid, 65534u);
       }},
      {"NewTableOf250Characters",
       [](Scene& s) {
         writeFile(s.file(kLongName + ".aux"), kPropanal);
         s.arguments = {kLongName + ".aux"};
       },
       0, {}, {{kLongName + ".mgx", kPropanalTable}}},
      {"NewTableOf255Characters",
       [](Scene& s) {
         writeFile(s.file("p.aux"), kPropanal);
         s.arguments = {"-o", std::string(251, 'n') + ".mgx", "p.aux"};
       },
       0, {}, {{std::string(251, 'n') + ".mgx", kPropanalTable}}},
      {"OldTableOf250Characters",
       [](Scene& s) {
         writeFile(s.file(kLongName + ".aux"), kPropanal);
         writeFile(s.file(kLongName + ".mgx"), kOldTable);
         s.arguments = {kLongName + ".aux"};
       },
       0, {}, {{kLongName + ".mgx", kPropanalTable}}},
  };
}

INSTANTIATE_TEST_SUITE_P(ASuccessfulRunReplacesTheTableUnderEveryName, RunOverOldFiles,
                         ::testing::ValuesIn(successfulRuns()),
                         [](const auto& info) { return info.param.name; });

// A signal that was ignored when the run started (nohup, say) does not end
// it: the run converts what its writer sends after the signal.
TEST(TableReplacement, ASignalIgnoredAtTheStartStaysIgnored) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), readFile(testData("template.ini")));
  ASSERT_EQ(mkfifo(d.file("f.aux").c_str(), 0644), 0);
  const std::map<std::string, std::string> atStart = contentsOf(d.path());
  RunOptions options;
  options.whileRunning = [&](int processId) {
    const int writer = open(d.file("f.aux").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    EXPECT_TRUE(temporaryTableStands(d.path(), atStart, processId));
    kill(processId, SIGHUP);
    usleep(100000);
    EXPECT_EQ(write(writer, kPropanal.data(), kPropanal.size()),
              static_cast<ssize_t>(kPropanal.size()));
    close(writer);
  };
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &before);
  const RunResult result = runTabrix(d, {"f.aux"}, options);
  sigaction(SIGHUP, &before, nullptr);
  EXPECT_EQ(result.exitStatus, 0) << result.standardOutput << result.standardError;
  EXPECT_EQ(readFile(d.file("f.mgx")), kPropanalTable);
}

}  // namespace
}  // namespace tabrix::testing
