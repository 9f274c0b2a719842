// A program a test starts apart and may kill at any moment (to leave its work half done), with its
// standard output (and, when asked, its standard error) in a file.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace testserver {

class KillableProgram {
 public:
  // Starts `program` with the arguments, in this process's environment; started() tells whether it did.
  KillableProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& output, bool errorsToOutput) {
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errorsToOutput) ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    ::posix_spawn_file_actions_destroy(&actions);
  }
  ~KillableProgram() { kill(); }
  KillableProgram(const KillableProgram&) = delete;
  KillableProgram& operator=(const KillableProgram&) = delete;

  bool started() const { return pid_ > 0; }
  // Ends the program at once (SIGKILL), whatever it is doing, and waits until it is gone.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace testserver
