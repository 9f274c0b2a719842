// vell-eventlogserver: the stand-in event-log service as a program, for the demo. It listens on
// 127.0.0.1 on a free port with a certificate of a test CA made at start (under TMPDIR), prints the
// port as the first line of its standard output and the CA certificate's file as the second (trust
// it with VELL_CA_FILE), prints one line per upload received, and runs until its standard input ends
// or it gets SIGINT or SIGTERM. It takes no options but --help.
#include <cstdio>
#include <exception>

#include "platform/base/command_line.h"
#include "platform/base/settings.h"
#include "tools/eventlogserver/event_log_server.h"
#include "tools/testserver/serve_until_closed.h"

namespace {

constexpr const char* kUsage =
    "usage: vell-eventlogserver\n"
    "Serves the event-log service over HTTPS on 127.0.0.1, prints its port and its test CA's file, one\n"
    "line per upload received, and runs until its standard input ends.\n";

}  // namespace

int main(int argc, char** argv) {
  if (auto status = platform::answerHelpOnlyCommandLine(argc, argv, "vell-eventlogserver", kUsage)) return *status;
  if (int refused = platform::refuseInvalidSettings("vell-eventlogserver")) return refused;
  testserver::prepareServeUntilClosed();

  std::unique_ptr<testserver::TestCertificateAuthority> authority;
  std::unique_ptr<eventlogserver::EventLogServer> server;
  try {
    authority = std::make_unique<testserver::TestCertificateAuthority>("Vell Event Log Test CA");
    server = eventlogserver::EventLogServer::https(authority->issueLoopback());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "vell-eventlogserver: %s\n", failure.what());
    return 1;
  }
  std::printf("%d\n%s\n", server->port(), authority->certificateFile().c_str());
  std::fflush(stdout);

  // Reports each upload as it arrives.
  std::size_t reported = 0;
  testserver::serveUntilClosedReporting([&] {
    const auto uploads = server->uploads();
    for (; reported < uploads.size(); ++reported) {
      const auto& upload = uploads[reported];
      std::printf("upload %zu: status %d, %zu events%s%s\n", reported + 1, upload.status, upload.events.size(),
                  upload.authorization.empty() ? ", unauthorised" : ", authorised",
                  upload.problems.empty() ? "" : (", problem: " + upload.problems.front()).c_str());
    }
    std::fflush(stdout);
  });
  server.reset();
  return 0;
}
