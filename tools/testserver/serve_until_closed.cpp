/*
 * Blocks SIGINT and SIGTERM so that serveUntilClosed can take them with sigwait instead of default
 * delivery, and turns the end of standard input into a SIGTERM from a detached thread.
 */
#include "tools/testserver/serve_until_closed.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace testserver {

namespace {

sigset_t stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

void prepareServeUntilClosed() {
  sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

void serveUntilClosed() {
  // The end of standard input stops the server as a signal does.
  std::thread([] {
    char buffer[256];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    ::kill(::getpid(), SIGTERM);
  }).detach();
  sigset_t signals = stopSignals();
  int received = 0;
  sigwait(&signals, &received);
}

void serveUntilClosedReporting(const std::function<void()>& report) {
  std::atomic<bool> stopping{false};
  // stopping is captured by reference; the join before returning keeps it alive for the thread,
  // and the report after the join gives the final state once more.
  std::thread reporter([&] {
    while (!stopping) {
      report();
      ::usleep(100000);
    }
  });
  serveUntilClosed();
  stopping = true;
  reporter.join();
  report();
}

}  // namespace testserver
