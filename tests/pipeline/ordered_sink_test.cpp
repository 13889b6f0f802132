#include "ordered_sink.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

#include "support/run_program.h"

namespace tabrix {
namespace {

using testing::readFile;
using testing::TemporaryDirectory;

class KeptReport : public RunReport {
 public:
  void failure(std::string_view text) override { told.push_back("failure: " + std::string(text)); }
  void note(std::string_view text) override { told.push_back("note: " + std::string(text)); }
  std::vector<std::string> told;
};

// A step of an input: rows (each row "<NUM mark>\t<text>"), or an end.
std::unique_ptr<OutputStep> rows(std::size_t input, std::uint64_t number,
                                std::vector<std::string> texts) {
  auto step = std::make_unique<OutputStep>();
  step->input = input;
  step->number = number;
  step->marked = true;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    step->rows.append(1, '\0').append(std::to_string(i + 1)).append(1, '\0');
    step->rows.append("\t").append(texts[i]).append("\r\n");
  }
  step->rowCount = static_cast<std::int64_t>(texts.size());
  return step;
}

std::unique_ptr<OutputStep> end(std::size_t input, std::uint64_t number, std::string failure = {},
                               OutputStep::Kind kind = OutputStep::Kind::InputEnd) {
  auto step = std::make_unique<OutputStep>();
  step->input = input;
  step->number = number;
  step->kind = kind;
  step->endsUnit = kind == OutputStep::Kind::InputEnd;
  step->failure = std::move(failure);
  step->whenNoRow = "input " + std::to_string(input) + " holds no molecule";
  return step;
}

struct SinkCase {
  const char* name;
  std::size_t inputs;
  std::vector<std::unique_ptr<OutputStep>> (*steps)();
  std::string table;  // "" when none is written
  std::vector<std::string> told;
  bool failed;
  int outOfMemory = -1;  // the input that fails for want of memory before its steps come
};

const std::string kHead = "NUM\tTEXT\r\n-\t-\r\n";

std::vector<SinkCase> sinkCases() {
  const std::string& head = kHead;
  std::vector<SinkCase> cases;
  cases.push_back({"two inputs", 2,
                   [] {
                     std::vector<std::unique_ptr<OutputStep>> p;
                     p.push_back(rows(0, 0, {"a", "b"}));
                     p.push_back(rows(0, 1, {"c"}));
                     p.push_back(end(0, 2));
                     p.push_back(rows(1, 0, {"d"}));
                     p.push_back(end(1, 1));
                     return p;
                   },
                   head + "1\ta\r\n2\tb\r\n3\tc\r\n4\td\r\n", {}, false});
  cases.push_back({"an input that fails between two", 3,
                   [] {
                     std::vector<std::unique_ptr<OutputStep>> p;
                     p.push_back(rows(0, 0, {"a"}));
                     p.push_back(end(0, 1));
                     p.push_back(rows(1, 0, {"x", "y"}));
                     auto failing = rows(1, 1, {"z"});
                     failing->failure = "input 1 is cut off";
                     p.push_back(std::move(failing));
                     p.push_back(end(1, 2));
                     p.push_back(rows(2, 0, {"b"}));
                     p.push_back(end(2, 1));
                     return p;
                   },
                   head + "1\ta\r\n2\tb\r\n", {"failure: input 1 is cut off"}, true});
  cases.push_back({"an archive of three members, the second cut off", 1,
                   [] {
                     std::vector<std::unique_ptr<OutputStep>> p;
                     p.push_back(rows(0, 0, {"m1"}));
                     p.push_back(end(0, 1, {}, OutputStep::Kind::UnitEnd));
                     p.push_back(rows(0, 2, {"m2"}));
                     p.push_back(end(0, 3, "member 2 is cut off", OutputStep::Kind::UnitEnd));
                     p.push_back(rows(0, 4, {}));
                     p.push_back(end(0, 5, {}, OutputStep::Kind::UnitEnd));
                     p.push_back(end(0, 6));
                     p.back()->endsUnit = false;  // the archive's end: its members were the units
                     return p;
                   },
                   head + "1\tm1\r\n", {"failure: member 2 is cut off",
                                        "note: input 0 holds no molecule"}, true});
  cases.push_back({"every input fails: the old table stays", 2,
                   [] {
                     std::vector<std::unique_ptr<OutputStep>> p;
                     p.push_back(rows(0, 0, {"a"}));
                     p.push_back(end(0, 1, "input 0 failed"));
                     p.push_back(end(1, 0, "input 1 failed"));
                     return p;
                   },
                   "", {"failure: input 0 failed", "failure: input 1 failed"}, true});
  cases.push_back({"no molecule at all: an empty table", 1,
                   [] {
                     std::vector<std::unique_ptr<OutputStep>> p;
                     p.push_back(rows(0, 0, {}));
                     p.push_back(end(0, 1));
                     return p;
                   },
                   "", {"note: input 0 holds no molecule"}, false});

  cases.push_back({"an input out of memory: none of its rows, the others' all", 3,
                   [] {
                     std::vector<std::unique_ptr<OutputStep>> p;
                     p.push_back(rows(0, 0, {"a"}));
                     p.push_back(end(0, 1));
                     p.push_back(rows(1, 0, {"x"}));
                     p.push_back(end(1, 1, {}, OutputStep::Kind::UnitEnd));
                     p.push_back(rows(1, 2, {"y"}));
                     p.push_back(end(1, 3));
                     p.push_back(rows(2, 0, {"b"}));
                     p.push_back(end(2, 1));
                     return p;
                   },
                   head + "1\ta\r\n2\tb\r\n",
                   {"failure: There is not enough memory to convert the AUX file 'in'"}, true, 1});
  return cases;
}

void PrintTo(const SinkCase& c, std::ostream* out) { *out << c.name; }

class OrderedSinkOrders : public ::testing::TestWithParam<SinkCase> {};

// The sink takes the steps of a table of all inputs in every order they may
// come in, and writes the same table: NUM counted across it, the rows of an
// aux file that failed taken back, the messages in the order of the inputs;
// the memory it held is given back.
TEST_P(OrderedSinkOrders, WriteTheSameTable) {
  const SinkCase& c = GetParam();
  const std::string& head = kHead;
  std::mt19937 random(7);
  for (int order = 0; order < 30; ++order) {
    TemporaryDirectory d;
    RunPlan plan;
    plan.mode = TableMode::OneOfAll;
    plan.tables.push_back({d.file("all.mgx"), false});
    for (std::size_t i = 0; i < c.inputs; ++i) plan.inputs.push_back({"in", false, 0, 0});
    KeptReport report;
    MemoryBudget budget(order % 2 == 0 ? 1 : 1 << 20);  // nothing held in memory, or all
    SpillStore spill;
    OrderedSink sink(plan, {head, false}, report, budget, spill);
    int openError = 0;
    ASSERT_EQ(sink.open(0, openError), "");
    if (c.outOfMemory >= 0) sink.failForWantOfMemory(static_cast<std::size_t>(c.outOfMemory));
    std::vector<std::unique_ptr<OutputStep>> steps = c.steps();
    if (order > 0) std::shuffle(steps.begin(), steps.end(), random);
    for (std::unique_ptr<OutputStep>& step : steps) sink.take(std::move(step));
    const std::string where = "order " + std::to_string(order);
    EXPECT_EQ(testing::exists(d.file("all.mgx")) ? readFile(d.file("all.mgx")) : "", c.table) << where;
    EXPECT_EQ(report.told, c.told) << where;
    EXPECT_EQ(sink.anyFailed(), c.failed) << where;
    EXPECT_EQ(sink.oldestUnsettled(), c.inputs) << where;
    EXPECT_EQ(budget.used(), 0u) << where;
  }
}

INSTANTIATE_TEST_SUITE_P(OrderedSink, OrderedSinkOrders, ::testing::ValuesIn(sinkCases()),
                         [](const auto& info) {
                           std::string name;
                           for (const char c : std::string(info.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(c)) != 0) name += c;
                           }
                           return name;
                         });

// The steps held ahead of the table count what they take besides their
// rows, so that thousands of small aux files waiting for a slow one fill the
// budget, and the run starts no more of them, as their rows alone would not.
TEST(OrderedSink, StepsHeldAheadCountMoreThanTheirRows) {
  TemporaryDirectory d;
  RunPlan plan;
  plan.mode = TableMode::OneOfAll;
  plan.tables.push_back({d.file("all.mgx"), false});
  plan.inputs.assign(2001, {"in", false, 0, 0});
  KeptReport report;
  MemoryBudget budget(std::size_t{256} << 10);
  SpillStore spill;
  OrderedSink sink(plan, {kHead, false}, report, budget, spill);
  int openError = 0;
  ASSERT_EQ(sink.open(0, openError), "");
  // Input 0 is slow: the 2000 after it wait, each a row of 4 bytes.
  for (std::size_t input = 1; input <= 2000; ++input) {
    sink.take(rows(input, 0, {"x"}));
    sink.take(end(input, 1));
  }
  EXPECT_TRUE(budget.exhausted()) << budget.used();
  sink.take(rows(0, 0, {"first"}));
  sink.take(end(0, 1));
  EXPECT_EQ(budget.used(), 0u);
  const std::string table = readFile(d.file("all.mgx"));
  const std::string start = kHead + "1\tfirst\r\n2\tx\r\n";
  EXPECT_EQ(table.substr(0, start.size()), start);
}

// A table that cannot be taken back (a FIFO, standard output) holds an aux
// file's rows until the file ends: beyond a little memory they wait in the
// spill file, as they would wait in a table file, so that memory does not
// grow with the aux file; once it ends they go out in order.
TEST(OrderedSink, RowsHeldForATableThatCannotBeTakenBackWaitInTheSpillFile) {
  TemporaryDirectory d;
  ASSERT_EQ(mkfifo(d.file("all.mgx").c_str(), 0600), 0);
  std::string written;
  std::thread reader([&] { written = readFile(d.file("all.mgx")); });
  RunPlan plan;
  plan.mode = TableMode::OneOfAll;
  plan.tables.push_back({d.file("all.mgx"), false});
  plan.inputs = {{"first", false, 0, 0}, {"second", false, 0, 0}};
  KeptReport report;
  MemoryBudget budget(std::size_t{1} << 30);  // never short: the rows spill all the same
  SpillStore spill;
  OrderedSink sink(plan, {kHead, false}, report, budget, spill);
  int openError = 0;
  ASSERT_EQ(sink.open(0, openError), "");
  const std::string text(1000, 'r');
  std::string table = kHead;
  std::size_t mostHeld = 0;
  for (std::uint64_t step = 0; step < 400; ++step) {
    sink.take(rows(0, step, std::vector<std::string>(20, text)));
    mostHeld = std::max(mostHeld, budget.used());
    for (int row = 0; row < 20; ++row) {
      table += std::to_string(step * 20 + static_cast<std::uint64_t>(row) + 1) + "\t" + text + "\r\n";
    }
  }
  sink.take(end(0, 400));
  sink.take(rows(1, 0, {"last"}));
  sink.take(end(1, 1));
  table += "8001\tlast\r\n";
  reader.join();
  EXPECT_TRUE(written == table) << testing::firstDifference(table, written);
  EXPECT_LT(mostHeld, std::size_t{3} << 20);  // of 8 MB of rows
  EXPECT_EQ(budget.used(), 0u);
}

}  // namespace
}  // namespace tabrix
