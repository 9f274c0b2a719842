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
#include "tools/testserver/command_line.h"

namespace {

// Starts the provider with one client whose secret is the empty string and one account, user id
// 1001, holding a refresh token, then redeems that token over TLS, trusting only the CA file the
// program reports.
TEST(AccountProviderProgram, ServesTheAccountsOfItsCommandLineUntilItsInputEnds) {
  testserver::ChildProgram program(VELL_ACCOUNTPROVIDER_PROGRAM, {"--client", "host.apps.test", "", "--account", "1001",
                                                                  "ada@zmail.com", "rt-from-mainapp"});
  ASSERT_TRUE(program.running());
  // The first output line is the port and the second the CA certificate's path; atoi gives 0 for a
  // line that is not a number, which the checks below count as a failure.
  const int port = std::atoi(program.readLine().c_str());
  const std::string caFile = program.readLine();
  EXPECT_GT(port, 0);
  EXPECT_FALSE(caFile.empty());

  // This is a guard rather than an assert, so a missing port still reaches the exit check and the
  // child is still waited on.
  if (port > 0) {
    httplib::SSLClient client("localhost", port);
    client.set_ca_cert_path(caFile.c_str());
    client.enable_server_certificate_verification(true);
    SSOConfiguration library("test");
    // A refresh-token grant made as the sign-in library's own client, using the token the command
    // line gave account 1001.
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
  // One run per case: with --approve 1001 the redirect carries a code, and without it the same
  // request gets access_denied.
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
    // The redirect_uri decodes to com.test.host:/callback, which the Location header below must
    // begin with.
    auto answer = client.Get(std::string(accountprovider::kAuthorizationPath) +
                             "?client_id=host.apps.test&response_type=code&redirect_uri=com.test.host%3A%2Fcallback");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    const std::string location = answer->get_header_value("Location");
    // rfind from position 0 can only match at the start, so this is a prefix check of the callback
    // and its query mark.
    EXPECT_EQ(location.rfind("com.test.host:/callback?", 0), 0u) << answer->status << " " << location;
    EXPECT_NE(location.find(c.answer), std::string::npos) << location;
    EXPECT_EQ(program.waitForExit(), 0);
  }
}

TEST(AccountProviderProgram, RefusesWhatItCannotUseBeforeItStarts) {
  // The path is put in single quotes because each case goes to a shell as one command line.
  const std::string program = std::string("'") + VELL_ACCOUNTPROVIDER_PROGRAM + "'";
  struct Case {
    std::string line;
    std::string says;
  } cases[] = {
      {program + " --bogus", "unknown option --bogus"},
      {program + " --client only-an-id", "--client needs ID SECRET"},
      {program + " --account 1001", "--account needs USER_ID EMAIL"},
      {program + " --account 1001 not-an-email", "--account 1001 not-an-email: needs an e-mail address"},
      {program + " --approve", "--approve needs USER_ID"},
      {program + " --account 1001 ada@zmail.com --approve 4004", "--approve 4004: no --account has that user id"},
      {"env VELL_FIXED_TIME=abc " + program, "VELL_FIXED_TIME=abc"},
  };
  for (const auto& c : cases) {
    // With standard error thrown away, the output holds only standard output, so an empty string
    // shows that no port was printed. Reading from /dev/null ends any run that did start.
    auto out = testserver::runCommandLine("(" + c.line + " </dev/null 2>/dev/null)");
    EXPECT_EQ(out.status, 64) << c.line;
    EXPECT_EQ(out.output, "") << c.line << ": no port printed";
    // Run again with standard error kept, so the prefixed message and each case's reason can be
    // found.
    auto run = testserver::runCommandLine(c.line + " </dev/null");
    EXPECT_NE(run.output.find("vell-accountprovider: "), std::string::npos) << c.line << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.line << "\n" << run.output;
  }
  auto help = testserver::runCommandLine(program + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: vell-accountprovider"), std::string::npos) << help.output;
}

}  // namespace
