// vell-eventlogserver's command line: --help, and what it refuses before it serves.
#include <gtest/gtest.h>

#include <string>

#include "tools/testserver/command_line.h"

namespace {

// Runs the program through a shell: --help must exit 0 and print the usage, and each bad option or
// setting must exit 64 before any port is printed.
TEST(EventLogServerProgram, TakesHelpAndRefusesOptionsAndBadSettingsBeforeItServes) {
  // Quoted so that a path containing spaces stays one shell word.
  const std::string program = std::string("'") + VELL_EVENTLOGSERVER_PROGRAM + "'";
  auto help = testserver::runCommandLine(program + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: vell-eventlogserver"), std::string::npos) << help.output;
  struct Case {
    std::string line;
    std::string says;
  } cases[] = {
      {program + " --bogus", "vell-eventlogserver: unknown option --bogus"},
      {program + " extra", "vell-eventlogserver: unknown option extra"},
      {"env VELL_FIXED_TIME=abc " + program, "vell-eventlogserver: VELL_FIXED_TIME=abc"},
  };
  for (const auto& c : cases) {
    // Stderr is dropped here, so empty output means nothing reached stdout; the second run keeps
    // stderr so the message can be looked for.
    auto out = testserver::runCommandLine("(" + c.line + " </dev/null 2>/dev/null)");
    EXPECT_EQ(out.status, 64) << c.line;
    EXPECT_EQ(out.output, "") << c.line << ": no port printed";
    auto run = testserver::runCommandLine(c.line + " </dev/null");
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.line << "\n" << run.output;
  }
}

}  // namespace
