// vell-accountprovider as its parent sees it: the first lines of its output are its port and the
// CA certificate to trust; the accounts named on its command line hold the given refresh tokens of
// the sign-in library's client; closing its standard input ends it cleanly.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "SSOAuth/SSOConfiguration.h"
#include "tools/accountprovider/account_provider.h"

extern char** environ;

namespace {

std::string readLine(int fd) {
  std::string line;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

TEST(AccountProviderProgram, ServesTheAccountsOfItsCommandLineUntilItsInputEnds) {
  int in[2], out[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const char* argv[] = {VELL_ACCOUNTPROVIDER_PROGRAM, "--client", "host.apps.test", "", "--account", "1001",
                        "ada@zmail.com", "rt-from-mainapp", nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, VELL_ACCOUNTPROVIDER_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);

  const int port = std::atoi(readLine(out[0]).c_str());
  const std::string caFile = readLine(out[0]);
  ::close(out[0]);
  EXPECT_GT(port, 0);
  EXPECT_FALSE(caFile.empty());

  if (port > 0) {
    httplib::SSLClient client("localhost", port);
    client.set_ca_cert_path(caFile.c_str());
    client.enable_server_certificate_verification(true);
    SSOConfiguration library("test");
    httplib::Params form{{"grant_type", "refresh_token"},
                         {"refresh_token", "rt-from-mainapp"},
                         {"client_id", library.libraryClientID()},
                         {"client_secret", library.libraryClientSecret()}};
    auto answer = client.Post(accountprovider::kTokenPath, form);
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200) << answer->body;
    EXPECT_NE(answer->body.find("\"access_token\""), std::string::npos) << answer->body;
  }

  ::close(in[1]);
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
