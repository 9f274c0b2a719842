// A process killed with SIGKILL while it appends leaves a queue that the next run reads without
// error and uploads without the torn record.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <random>
#include <thread>

#include "../../fetcher/tests/FetcherTestSupport.h"
#include "MetricsTestSupport.h"

extern char** environ;

namespace {

using namespace metricstest;

// The appender program: it forks appenders on `folder` and kills them when told.
class AppenderProgram {
 public:
  explicit AppenderProgram(const fs::path& folder) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("no pipes");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = VELL_METRICS_APPENDER, argument = folder.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) throw std::runtime_error("cannot start the appender");
    input_ = in[1];
    output_ = ::fdopen(out[0], "r");
  }
  ~AppenderProgram() {
    ::close(input_);  // the program ends with its input
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    std::fclose(output_);
  }

  // Starts an appender and answers its first line once its first event is on disk.
  std::string startAppending() { return command('a'); }
  // Kills the appender with SIGKILL; answers "killed" once it is gone.
  std::string kill() { return command('k'); }

 private:
  std::string command(char byte) {
    if (::write(input_, &byte, 1) != 1) return "no command";
    char line[32] = {};
    if (std::fgets(line, sizeof line, output_) == nullptr) return "no answer";
    return std::string(line);
  }

  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
};

TEST_F(UploadTest, QueueOfKilledAppendersUploadsEveryWholeRecordAndNoTornOne) {
  std::random_device seedSource;
  const unsigned seed = seedSource();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment(0, 3000);
  constexpr int kKills = 50;
  {
    AppenderProgram program(folder_.path());
    for (int i = 0; i < kKills; ++i) {
      ASSERT_EQ(program.startAppending(), "ready\n");
      // This picks when to kill; nothing waits for a result.
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      ASSERT_EQ(program.kill(), "killed\n");
    }
  }

  const auto files = eventFiles(folder_.path());
  ASSERT_FALSE(files.empty());

  logger_->setAccountToAuthorizerBlock(
      [](const std::string&) { return std::make_shared<fetchertest::TestAuthorizer>(); });
  ASSERT_TRUE(flushAndWait(60));

  EXPECT_TRUE(server_->problems().empty()) << server_->problems().front();
  // Every file that held a whole record went out as one request; the rest were dropped.
  EXPECT_LE(server_->uploadCount(), files.size());
  EXPECT_GE(server_->uploadCount(), 1u);
  EXPECT_TRUE(eventFiles(folder_.path()).empty());
  // Each run numbered its events from 0: a file continues the run's numbering without a gap.
  std::size_t events = 0;
  for (const auto& upload : server_->uploads()) {
    ASSERT_FALSE(upload.events.empty());
    for (std::size_t i = 1; i < upload.events.size(); ++i) {
      EXPECT_EQ(upload.events[i]->eventCode(), upload.events[i - 1]->eventCode() + 1);
    }
    events += upload.events.size();
  }
  EXPECT_GT(events, static_cast<std::size_t>(kKills));
}

}  // namespace
