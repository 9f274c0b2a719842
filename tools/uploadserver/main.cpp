// vell-uploadserver: the loopback upload peer as a program of its own, so that a benchmark can
// measure its client without the server's buffers in the same process. It listens on 127.0.0.1 on
// a free port, prints that port as the first line of its standard output, keeps received uploads
// in a temporary folder on disk (under TMPDIR), and runs until its standard input ends (its parent
// closed the pipe or exited) or it gets SIGINT or SIGTERM; the folder is removed on the way out.
// It takes no options but --help.
#include <cstdio>
#include <exception>

#include "platform/base/command_line.h"
#include "platform/base/settings.h"
#include "tools/testserver/serve_until_closed.h"
#include "tools/uploadserver/upload_server.h"

namespace {

constexpr const char* kUsage =
    "usage: vell-uploadserver\n"
    "Serves the resumable upload protocol over HTTP on 127.0.0.1, prints its port, and runs until its\n"
    "standard input ends.\n";

}  // namespace

int main(int argc, char** argv) {
  if (auto status = platform::answerHelpOnlyCommandLine(argc, argv, "vell-uploadserver", kUsage)) return *status;
  if (int refused = platform::refuseInvalidSettings("vell-uploadserver")) return refused;
  testserver::prepareServeUntilClosed();
  std::unique_ptr<uploadserver::UploadServer> server;
  try {
    server = uploadserver::UploadServer::http();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "vell-uploadserver: %s\n", failure.what());
    return 1;
  }
  std::printf("%d\n", server->port());
  std::fflush(stdout);
  testserver::serveUntilClosed();
  server.reset();
  return 0;
}
