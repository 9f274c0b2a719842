// vell-accountprovider as its parent sees it: the first lines of its output are its port and the
// CA certificate to trust; the accounts named on its command line hold the given refresh tokens of
// the sign-in library's client; the account named by --approve is the one its sign-in pages sign
// in; closing its standard input ends it cleanly.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "SSOAuth/SSOConfiguration.h"
#include "tools/accountprovider/account_provider.h"
#include "tools/testserver/child_program.h"

namespace {

TEST(AccountProviderProgram, ServesTheAccountsOfItsCommandLineUntilItsInputEnds) {
  testserver::ChildProgram program(VELL_ACCOUNTPROVIDER_PROGRAM, {"--client", "host.apps.test", "", "--account", "1001",
                                                                  "ada@zmail.com", "rt-from-mainapp"});
  ASSERT_TRUE(program.running());
  const int port = std::atoi(program.readLine().c_str());
  const std::string caFile = program.readLine();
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

  EXPECT_EQ(program.waitForExit(), 0);
}

TEST(AccountProviderProgram, SignsInTheApprovingAccountAndDeniesWithoutOne) {
  struct Case {
    bool approve;
    const char* answer;
  };
  for (const Case c : {Case{true, "code="}, Case{false, "error=access_denied"}}) {
    SCOPED_TRACE(c.answer);
    std::vector<std::string> args{"--client", "host.apps.test", "", "--account", "1001", "ada@zmail.com"};
    if (c.approve) args.insert(args.end(), {"--approve", "1001"});
    testserver::ChildProgram program(VELL_ACCOUNTPROVIDER_PROGRAM, args);
    ASSERT_TRUE(program.running());
    const int port = std::atoi(program.readLine().c_str());
    const std::string caFile = program.readLine();
    ASSERT_GT(port, 0);

    httplib::SSLClient client("localhost", port);
    client.set_ca_cert_path(caFile.c_str());
    client.enable_server_certificate_verification(true);
    auto answer = client.Get(std::string(accountprovider::kAuthorizationPath) +
                             "?client_id=host.apps.test&response_type=code&redirect_uri=com.test.host%3A%2Fcallback");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    const std::string location = answer->get_header_value("Location");
    EXPECT_EQ(location.rfind("com.test.host:/callback?", 0), 0u) << answer->status << " " << location;
    EXPECT_NE(location.find(c.answer), std::string::npos) << location;
    EXPECT_EQ(program.waitForExit(), 0);
  }
}

}  // namespace
