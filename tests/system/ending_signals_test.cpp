// The table's temporary file and the signals that end the process.
#include <atomic>
#include <csignal>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "system/replacement_file.h"

namespace tabrix {
namespace {

using testing::TemporaryDirectory;

#ifndef _WIN32
std::atomic<int> gAlarms{0};
extern "C" void countAlarm(int) { ++gAlarms; }

struct sigaction actionOf(int signal) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  return action;
}

void setHandler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}
#endif

// The first temporary table hands the signals that end the process to the
// handler that removes it, but only those left at their default: one the
// process ignores stays ignored, and one its host handles (a fuzzer's or a
// test harness's timer) keeps that handler rather than end the process.
TEST(EndingSignals, OnlyThoseAtTheirDefaultActionAreTaken) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no such signals";
#else
  const struct sigaction alarm = actionOf(SIGALRM);
  const struct sigaction user1 = actionOf(SIGUSR1);
  const struct sigaction user2 = actionOf(SIGUSR2);
  setHandler(SIGALRM, countAlarm);
  setHandler(SIGUSR1, SIG_DFL);
  setHandler(SIGUSR2, SIG_IGN);

  TemporaryDirectory d;
  int error = 0;
  ReplacementFile table = ReplacementFile::open(d.file("t.mgx"), error);
  ASSERT_TRUE(table.isOpen()) << error;

  raise(SIGALRM);
  EXPECT_EQ(gAlarms, 1);
  EXPECT_EQ(actionOf(SIGALRM).sa_handler, countAlarm);
  EXPECT_EQ(actionOf(SIGUSR2).sa_handler, SIG_IGN);
  EXPECT_NE(actionOf(SIGUSR1).sa_handler, SIG_DFL);

  table.discard();
  sigaction(SIGALRM, &alarm, nullptr);
  sigaction(SIGUSR1, &user1, nullptr);
  sigaction(SIGUSR2, &user2, nullptr);
#endif
}

}  // namespace
}  // namespace tabrix
