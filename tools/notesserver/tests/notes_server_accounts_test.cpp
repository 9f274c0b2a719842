// Which account a request acts on: registered tokens, and tokens the stand-in account provider
// issued, which all act on the account the provider names for them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "platform/base/json_reader.h"
#include "tools/accountprovider/account_provider.h"
#include "tools/notesserver/notes_server.h"
#include "tools/testserver/test_ca.h"

namespace {

// Builds a valid body whose target version is the given text, left out when empty. The node's
// client id is c followed by the target, so each new target sends a new node: "" gives c, and "1"
// gives c1.
std::string upSyncToVersion(const std::string& targetVersion) {
  return std::string(R"({"clientTimestamp": "2024-05-01T10:20:30Z",
    "requestHeader": {"clientPlatform": "IOS", "clientSessionId": "s.1", "clientLocale": "en", "capabilities": [],
                      "clientVersion": {}},)") +
         (targetVersion.empty() ? "" : R"("targetVersion": ")" + targetVersion + R"(",)") +
         R"("nodes": [{"kind": "notes#node", "id": "c)" + targetVersion + R"(", "type": "NOTE", "isArchived": "false",
                       "labelIds": [], "timestamps": {"kind": "notes#timestamp"}}]})";
}

class NotesServerAccountsTest : public ::testing::Test {
 protected:
  // The provider and the notes server each get their own loopback certificate from one authority,
  // which the client trusts.
  NotesServerAccountsTest()
      : provider_(authority_.issueLoopback()), notes_(notesserver::NotesServer::https(authority_.issueLoopback())) {
    provider_.addClient({"notes-client", "secret"});
    provider_.addAccount({"1001", "ada@example.com", true, "Ada"});
    provider_.addAccount({"2002", "bo@example.com", true, "Bo"});
  }

  // The answer's status and its "toVersion" (empty when refused).
  std::pair<int, std::string> sync(const std::string& token, const std::string& targetVersion) {
    // A new client per call, trusting only the test authority.
    httplib::SSLClient client("localhost", notes_->port());
    client.set_ca_cert_path(authority_.certificateFile().c_str());
    client.enable_server_certificate_verification(true);
    auto answer = client.Post(notesserver::kChangesPath, httplib::Headers{{"Authorization", "Bearer " + token}},
                              upSyncToVersion(targetVersion), "application/json");
    // A failed connection reads as status 0.
    if (!answer) return {0, ""};
    auto parsed = platform::json::parse(answer->body);
    const platform::json::Value* version = parsed && parsed->object() ? parsed->object()->find("toVersion") : nullptr;
    return {answer->status, version && version->string() ? *version->string() : std::string()};
  }

  testserver::TestCertificateAuthority authority_;
  accountprovider::AccountProvider provider_;
  std::unique_ptr<notesserver::NotesServer> notes_;
};

TEST_F(NotesServerAccountsTest, EveryTokenTheProviderIssuedForOneAccountActsOnThatAccount) {
  notes_->setAccountProvider(provider_.host(), authority_.certificateFile().string());
  // Two shares in a row, each with a new token of the same account.
  const auto first = provider_.issueAccessToken("notes-client", "1001");
  const auto second = provider_.issueAccessToken("notes-client", "1001");
  // The first sync stores one node at version 1. The second, with another token, targets version 1
  // and stores c1 at version 2. That target is accepted only if both tokens reach one account,
  // since a fresh account at 0 would refuse it.
  EXPECT_EQ(sync(first, ""), (std::pair<int, std::string>{200, "1"}));
  EXPECT_EQ(sync(second, "1"), (std::pair<int, std::string>{200, "2"})) << "the second token knows the first's version";
  EXPECT_EQ(notes_->account("1001").nodes().size(), 2u);
  // Another account's token acts on that account; a token the provider never issued on none.
  EXPECT_EQ(sync(provider_.issueAccessToken("notes-client", "2002"), ""), (std::pair<int, std::string>{200, "1"}));
  EXPECT_EQ(notes_->account("2002").nodes().size(), 1u);
  EXPECT_EQ(sync("made-up", "").first, 401);
  notes_->addAccessToken("registered", "3003");
  EXPECT_EQ(sync("registered", "").first, 200) << "registered tokens come first";
}

TEST_F(NotesServerAccountsTest, WithoutAProviderEveryTokenAcceptedIsAnAccountOfItsOwn) {
  notes_->setAcceptAnyToken(true);
  EXPECT_EQ(sync("t1", "").first, 200);
  // t1's sync raised only its own account; t2's account is still at 0, so target 1 is ahead and
  // gets 400.
  EXPECT_EQ(sync("t2", "1").first, 400) << "t2 is another account, at version 0";
}

TEST_F(NotesServerAccountsTest, ATargetVersionPastSixtyFourBitsIsAheadAndTheServerGoesOn) {
  notes_->setAcceptAnyToken(true);
  // Twenty-three digits overflow 64 bits and read as a version far ahead, giving 400; the next
  // request still gets 200.
  EXPECT_EQ(sync("t1", "99999999999999999999999").first, 400);
  EXPECT_EQ(sync("t1", "").first, 200);
}

TEST_F(NotesServerAccountsTest, TheProviderCheckFindsTheProviderAndNamesWhatFails) {
  EXPECT_EQ(notesserver::NotesServer::accountProviderProblem(provider_.host(), authority_.certificateFile().string()),
            std::nullopt);
  testserver::TestCertificateAuthority stranger;
  // A certificate authority that did not sign the provider's certificate makes the check fail, and
  // the message names the host.
  const auto untrusted =
      notesserver::NotesServer::accountProviderProblem(provider_.host(), stranger.certificateFile().string());
  ASSERT_TRUE(untrusted);
  EXPECT_NE(untrusted->find("no account provider answers at " + provider_.host()), std::string::npos) << *untrusted;
  // Nothing listens on the discard service's port here.
  const auto closed = notesserver::NotesServer::accountProviderProblem("localhost:9", authority_.certificateFile().string());
  ASSERT_TRUE(closed);
  EXPECT_NE(closed->find("localhost:9"), std::string::npos) << *closed;
}

}  // namespace
