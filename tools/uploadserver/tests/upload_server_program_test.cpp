// vell-uploadserver as its parent sees it: the first line of its output is a port on 127.0.0.1
// that speaks the upload protocol; closing its standard input ends it cleanly.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "tools/testserver/child_program.h"
#include "tools/testserver/command_line.h"
#include "tools/uploadserver/upload_server.h"

namespace uploadserver {
namespace {

// Runs the real program as a child process; the first line it prints must be the port it listens
// on.
TEST(UploadServerProgram, PrintsItsPortServesUploadsAndEndsWithItsInput) {
  testserver::ChildProgram server(VELL_UPLOADSERVER_PROGRAM, {});
  ASSERT_TRUE(server.running());
  std::string line = server.readLine();
  int port = std::atoi(line.c_str());
  EXPECT_GT(port, 0) << line;

  // The guard makes a missing port fail only the expectation above instead of also attempting a
  // connection to port 0.
  if (port > 0) {
    httplib::Client client("127.0.0.1", port);
    // The declared length 5 matches the "hello" chunk below, so a single "upload, finalize"
    // finishes the upload.
    httplib::Headers headers{{kProtocolHeader, "resumable"}, {kCommandHeader, "start"}, {kContentLengthHeader, "5"}};
    auto start = client.Post(UploadServer::kStartPath, headers, "", "application/json");
    ASSERT_TRUE(start);
    std::string url = start->get_header_value(kURLHeader);
    ASSERT_NE(url.find("/upload/session/"), std::string::npos);
    // Only the path of the returned URL is sent, since this client already targets the host and
    // port.
    auto chunk = client.Put(url.substr(url.find("/upload/session/")),
                            httplib::Headers{{kCommandHeader, "upload, finalize"}, {kOffsetHeader, "0"}}, "hello",
                            "application/octet-stream");
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->get_header_value(kStatusHeader), "final");
    EXPECT_NE(chunk->body.find("\"size\":5"), std::string::npos);
  }

  // main returns 0 only once serveUntilClosed has come back and the server is destroyed.
  EXPECT_EQ(server.waitForExit(), 0);
}

TEST(UploadServerProgram, TakesHelpAndRefusesOptionsAndBadSettings) {
  // Single quotes keep a program path with spaces as one shell word.
  const std::string program = std::string("'") + VELL_UPLOADSERVER_PROGRAM + "'";
  auto help = testserver::runCommandLine(program + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: vell-uploadserver"), std::string::npos) << help.output;
  // Both an unknown option and an invalid setting must end with status 64 before any port is
  // printed; stderr is discarded here.
  for (const std::string& line : {program + " --bogus", "env VELL_FIXED_TIME=abc " + program}) {
    auto out = testserver::runCommandLine("(" + line + " </dev/null 2>/dev/null)");
    EXPECT_EQ(out.status, 64) << line;
    EXPECT_EQ(out.output, "") << line << ": no port printed";
  }
  // Here stderr is kept, so the refusal message must appear in the captured output.
  auto refused = testserver::runCommandLine(program + " --bogus </dev/null");
  EXPECT_NE(refused.output.find("vell-uploadserver: unknown option --bogus"), std::string::npos) << refused.output;
}

}  // namespace
}  // namespace uploadserver
