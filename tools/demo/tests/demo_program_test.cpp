// vell-demo's command line: --help, and what it refuses before it starts.
#include <gtest/gtest.h>

#include <string>

#include "tools/testserver/command_line.h"

namespace {

// Each refused case must exit with status 64, name its reason after the program's prefix, and
// never print the demo's heading, which shows the refusal came before the demo started.
TEST(DemoProgram, TakesHelpAndRefusesOptionsAndBadSettingsBeforeItStarts) {
  // The path is quoted because every line goes to a shell.
  const std::string program = std::string("'") + VELL_DEMO_PROGRAM + "'";
  auto help = testserver::runCommandLine(program + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: vell-demo"), std::string::npos) << help.output;
  struct Case {
    std::string line;
    std::string says;
  } cases[] = {
      {program + " --bogus", "vell-demo: unknown option --bogus"},
      {"env VELL_FIXED_TIME=abc " + program, "vell-demo: VELL_FIXED_TIME=abc"},
  };
  for (const auto& c : cases) {
    auto run = testserver::runCommandLine(c.line);
    EXPECT_EQ(run.status, 64) << c.line << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.line << "\n" << run.output;
    EXPECT_EQ(run.output.find("Vell platform demo"), std::string::npos) << "it did not start: " << run.output;
  }
}

}  // namespace
