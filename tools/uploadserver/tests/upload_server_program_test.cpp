// vell-uploadserver as its parent sees it: the first line of its output is a port on 127.0.0.1
// that speaks the upload protocol; closing its standard input ends it cleanly.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "tools/uploadserver/upload_server.h"

extern char** environ;

namespace uploadserver {
namespace {

TEST(UploadServerProgram, PrintsItsPortServesUploadsAndEndsWithItsInput) {
  int in[2], out[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  char* argv[] = {const_cast<char*>(VELL_UPLOADSERVER_PROGRAM), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, VELL_UPLOADSERVER_PROGRAM, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);

  std::string line;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  int port = std::atoi(line.c_str());
  EXPECT_GT(port, 0) << line;

  if (port > 0) {
    httplib::Client client("127.0.0.1", port);
    httplib::Headers headers{{kProtocolHeader, "resumable"}, {kCommandHeader, "start"}, {kContentLengthHeader, "5"}};
    auto start = client.Post(UploadServer::kStartPath, headers, "", "application/json");
    ASSERT_TRUE(start);
    std::string url = start->get_header_value(kURLHeader);
    ASSERT_NE(url.find("/upload/session/"), std::string::npos);
    auto chunk = client.Put(url.substr(url.find("/upload/session/")),
                            httplib::Headers{{kCommandHeader, "upload, finalize"}, {kOffsetHeader, "0"}}, "hello",
                            "application/octet-stream");
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->get_header_value(kStatusHeader), "final");
    EXPECT_NE(chunk->body.find("\"size\":5"), std::string::npos);
  }

  ::close(in[1]);
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace uploadserver
