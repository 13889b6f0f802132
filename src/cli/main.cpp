// Tabrix: converts a KYRAL aux file into a tab-delimited table.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/messages.h"
#include "cli/program_run.h"
#include "system/process_signals.h"
#include "system/program_arguments.h"
#include "system/standard_streams.h"

int main(int argc, char** argv) {
  const tabrix::ClosedStandardStreams closed = tabrix::openClosedStandardStreams();
  tabrix::ignoreSignalsThatCutARunShort();
  try {
    const std::vector<std::string> texts = tabrix::programArguments(argc, argv);
    const std::vector<std::string_view> arguments(texts.begin(), texts.end());
    return tabrix::runTabrix(tabrix::programName(argc, argv), arguments, closed);
  } catch (const std::bad_alloc&) {
    // Memory ran out where the run could not tell of it itself.
    tabrix::consoleMessage(tabrix::messages::kRunOutOfMemory);
    return 1;
  }
}
