// vell-uploadserver: the loopback upload peer as a program of its own, so that a benchmark can
// measure its client without the server's buffers in the same process. It listens on 127.0.0.1 on
// a free port, prints that port as the first line of its standard output, keeps received uploads
// in a temporary folder on disk, and runs until its standard input ends (its parent closed the
// pipe or exited) or it gets SIGINT or SIGTERM; the folder is removed on the way out.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <thread>

#include "tools/uploadserver/upload_server.h"

int main() {
  // The signals are taken by sigwait below; every thread started from here on inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<uploadserver::UploadServer> server;
  try {
    server = uploadserver::UploadServer::http();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "vell-uploadserver: %s\n", failure.what());
    return 1;
  }
  std::printf("%d\n", server->port());
  std::fflush(stdout);

  // The end of standard input stops the server as a signal does.
  std::thread([] {
    char buffer[256];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    ::kill(::getpid(), SIGTERM);
  }).detach();

  int received = 0;
  sigwait(&stopSignals, &received);
  server.reset();
  return 0;
}
