// The child process of the kill test. It stays single-threaded and waits for commands on its
// standard input, one byte each:
//   'a'  forks an appender: a process that appends events to the event-log queue in <folder>
//        without end, numbering them through eventCode and varying their size; the appender
//        prints "ready" once its first event is on disk;
//   'k'  kills the appender with SIGKILL, reaps it and prints "killed" (or "survived").
// Forking from a loaded process makes an appender cheap to start, so many kills take little time.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "metrics/ZVLFellwoodLogger.h"
#include "platform/dispatch/dispatch_queue.h"

namespace {

[[noreturn]] void append(const char* folder) {
  ZVLFellwoodLoggerEnvironment environment;
  environment.logDirectory = folder;
  environment.application = std::make_shared<platform::Application>();
  environment.scheduleAfter = [](std::int64_t, std::function<void()>) {};  // this process never uploads
  auto logger = ZVLFellwoodLogger::make(environment);
  // Small files, so that kills also land on closing one file and opening the next; no cap, as the
  // appenders share the folder.
  logger->setMaxRequestNumBytes(256 * 1024);
  logger->setMaxQueueNumBytes(UINT64_MAX);

  for (std::int32_t number = 0;; ++number) {
    auto event = LogEvent::message();
    event->setEventCode(number);
    event->setSourceExtension(PBData::dataWithString(std::string(static_cast<std::size_t>(number % 97) * 40, 'x')));
    logger->logEvent(event, 128, "someone@example.com");
    if (number % 16 == 0) logger->queue()->sync([] {});
    if (number == 0) {
      std::printf("ready\n");
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: metrics_test_appender <log folder>\n");
    return 2;
  }
  pid_t appender = -1;
  char command = 0;
  while (::read(STDIN_FILENO, &command, 1) == 1) {
    if (command == 'a') {
      std::fflush(stdout);
      appender = ::fork();
      if (appender == 0) append(argv[1]);
      if (appender < 0) return 1;
    } else if (command == 'k' && appender > 0) {
      ::kill(appender, SIGKILL);
      int status = 0;
      while (::waitpid(appender, &status, 0) < 0) {
      }
      std::printf(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? "killed\n" : "survived\n");
      std::fflush(stdout);
      appender = -1;
    }
  }
  return 0;
}
