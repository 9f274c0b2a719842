// vell-uploadserver: the loopback upload peer as a program of its own, so that a benchmark can
// measure its client without the server's buffers in the same process. It listens on 127.0.0.1 on
// a free port, prints that port as the first line of its standard output, keeps received uploads
// in a temporary folder on disk, and runs until its standard input ends (its parent closed the
// pipe or exited) or it gets SIGINT or SIGTERM; the folder is removed on the way out.
#include <cstdio>
#include <exception>

#include "tools/testserver/program_lifetime.h"
#include "tools/uploadserver/upload_server.h"

int main() {
  testserver::blockStopSignals();

  std::unique_ptr<uploadserver::UploadServer> server;
  try {
    server = uploadserver::UploadServer::http();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "vell-uploadserver: %s\n", failure.what());
    return 1;
  }
  std::printf("%d\n", server->port());
  std::fflush(stdout);

  testserver::waitForStopRequest();
  server.reset();
  return 0;
}
