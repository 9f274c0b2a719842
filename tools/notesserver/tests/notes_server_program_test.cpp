// vell-notesserver as its parent sees it: its port and CA file on the first two lines, syncs over
// HTTPS that act on the account the token names, refusals with their reasons, and its state dumped
// as JSON when its standard input closes.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/json_reader.h"
#include "tools/testserver/child_program.h"

namespace {

const char* kBody = R"({"clientTimestamp": "2024-05-01T10:20:30Z",
  "requestHeader": {"clientPlatform": "IOS", "clientSessionId": "s.1", "clientLocale": "en", "capabilities": [],
                    "clientVersion": {}},
  "nodes": [{"kind": "notes#node", "id": "c1", "type": "NOTE", "isArchived": "false", "labelIds": [],
             "timestamps": {"kind": "notes#timestamp"}}]})";

TEST(NotesServerProgram, ServesSyncsPerTokenAndDumpsItsStateWhenItsInputCloses) {
  const auto dump = std::filesystem::temp_directory_path() / ("notesserver_dump_" + std::to_string(::getpid()) + ".json");
  testserver::ChildProgram server(VELL_NOTESSERVER_PROGRAM, {"--token", "t1=account-1", "--dump", dump.string()});
  ASSERT_TRUE(server.running());
  const int port = std::atoi(server.readLine().c_str());
  const std::string caFile = server.readLine();
  ASSERT_GT(port, 0);

  httplib::SSLClient client("localhost", port);
  client.set_ca_cert_path(caFile.c_str());
  client.enable_server_certificate_verification(true);
  auto post = [&](const std::string& token, const std::string& body) {
    return client.Post("/notes/v1/changes", httplib::Headers{{"Authorization", "Bearer " + token}}, body,
                       "application/json");
  };
  auto taken = post("t1", kBody);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->status, 200);
  auto answer = platform::json::parse(taken->body);
  ASSERT_TRUE(answer && answer->object());
  EXPECT_EQ(*answer->object()->find("toVersion")->string(), "1");

  auto unknown = post("t2", kBody);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 401);
  auto refused = post("t1", R"({"clientTimestamp": "yesterday"})");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_NE(refused->body.find("not an RFC 3339 date-time"), std::string::npos) << refused->body;

  EXPECT_EQ(server.waitForExit(), 0);
  std::ifstream in(dump);
  std::stringstream text;
  text << in.rdbuf();
  auto dumped = platform::json::parse(text.str());
  ASSERT_TRUE(dumped && dumped->object()) << text.str();
  const auto* account = dumped->object()->find("accounts")->object()->find("account-1");
  ASSERT_TRUE(account);
  EXPECT_EQ(account->object()->find("nodes")->array()->size(), 1u);
  std::filesystem::remove(dump);
}

}  // namespace
