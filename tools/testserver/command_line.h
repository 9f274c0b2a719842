// Running a shell command line from a test and collecting what it printed: for the stand-in
// programs and the extension programs that tests run as children.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testserver {

struct CommandOutcome {
  int status = -1;     // the exit status; -1 when it did not exit normally or did not start
  std::string output;  // standard output and standard error, interleaved
};

// Runs `commandLine` through the shell and waits for it to end.
inline CommandOutcome runCommandLine(const std::string& commandLine) {
  CommandOutcome run;
  if (FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

}  // namespace testserver
