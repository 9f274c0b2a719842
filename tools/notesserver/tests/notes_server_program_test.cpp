// vell-notesserver as its parent sees it: its port and CA file on the first two lines, syncs over
// HTTPS that act on the account the token names, refusals with their reasons, and its state dumped
// as JSON when its standard input closes.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/json_reader.h"
#include "tools/accountprovider/account_provider.h"
#include "tools/testserver/child_program.h"
#include "tools/testserver/command_line.h"
#include "tools/testserver/test_ca.h"

namespace {

// A minimal valid up-sync with one NOTE and no target version; an account's first sync with it
// answers toVersion 1.
const char* kBody = R"({"clientTimestamp": "2024-05-01T10:20:30Z",
  "requestHeader": {"clientPlatform": "IOS", "clientSessionId": "s.1", "clientLocale": "en", "capabilities": [],
                    "clientVersion": {}},
  "nodes": [{"kind": "notes#node", "id": "c1", "type": "NOTE", "isArchived": "false", "labelIds": [],
             "timestamps": {"kind": "notes#timestamp"}}]})";

TEST(NotesServerProgram, ServesSyncsPerTokenAndDumpsItsStateWhenItsInputCloses) {
  // The process id keeps concurrent runs from sharing one dump file.
  const auto dump = std::filesystem::temp_directory_path() / ("notesserver_dump_" + std::to_string(::getpid()) + ".json");
  // --token maps t1 to account-1, and --dump names the file the state goes to.
  testserver::ChildProgram server(VELL_NOTESSERVER_PROGRAM, {"--token", "t1=account-1", "--dump", dump.string()});
  ASSERT_TRUE(server.running());
  // The child prints its port and then its CA file path, one per line; both are read before any
  // request.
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

  // t2 is neither registered nor backed by a provider, so it is refused with 401.
  auto unknown = post("t2", kBody);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 401);
  // clientTimestamp breaks the date-time rule, and the 400 body carries the checker's line.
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
  // Accounts are keyed by name under accounts. account-1 holds the one node synced, because the
  // refused requests stored nothing.
  const auto* account = dumped->object()->find("accounts")->object()->find("account-1");
  ASSERT_TRUE(account);
  EXPECT_EQ(account->object()->find("nodes")->array()->size(), 1u);
  std::filesystem::remove(dump);
}

// With --drop-upload-after, a media chunk's connection drops once; the server keeps that many of its
// bytes, a query reports them, and the rest of the upload completes it.
TEST(NotesServerProgram, DropsAMediaChunkOnceAndKeepsWhatItReceived) {
  // With 8, the first chunk's connection drops after eight bytes.
  testserver::ChildProgram server(VELL_NOTESSERVER_PROGRAM, {"--token", "t1=account-1", "--drop-upload-after", "8"});
  ASSERT_TRUE(server.running());
  const int port = std::atoi(server.readLine().c_str());
  const std::string caFile = server.readLine();
  auto client = [&] {
    auto made = std::make_unique<httplib::SSLClient>("localhost", port);
    made->set_ca_cert_path(caFile.c_str());
    made->enable_server_certificate_verification(true);
    made->set_bearer_token_auth("t1");
    return made;
  };
  // The sync stores the note as srv1, the account's first server id, which the upload path names.
  auto sync = client()->Post("/notes/v1/changes", kBody, "application/json");
  ASSERT_TRUE(sync);
  ASSERT_EQ(sync->status, 200);

  const std::string bytes = "0123456789abcdefghij";
  // The start command declares 20 bytes, and the answer names the session URL in a header.
  auto start = client()->Post("/resumable/upload/notes/v1/media/srv1",
                              httplib::Headers{{"X-Zant-Upload-Protocol", "resumable"},
                                               {"X-Zant-Upload-Command", "start"},
                                               {"X-Zant-Upload-Content-Type", "image/png"},
                                               {"X-Zant-Upload-Content-Length", std::to_string(bytes.size())}},
                              "", "application/json");
  ASSERT_TRUE(start);
  ASSERT_EQ(start->status, 200);
  const std::string location = start->get_header_value("X-Zant-Upload-URL");
  // Only the path from /upload/session/ on is kept, so later requests go to the same host and
  // port.
  const std::string path = location.substr(location.find("/upload/session/"));
  auto put = [&](const std::string& command, std::int64_t offset, const std::string& body) {
    httplib::Headers headers{{"X-Zant-Upload-Command", command}};
    if (offset >= 0) headers.emplace("X-Zant-Upload-Offset", std::to_string(offset));
    return client()->Put(path, headers, body, "application/octet-stream");
  };
  // Sends all 20 bytes at offset 0, with upload and finalize in one command; the server keeps the
  // first 8 and drops the connection.
  auto dropped = put("upload, finalize", 0, bytes);
  EXPECT_FALSE(dropped && dropped->status == 200 && dropped->body.size() == 16) << "the answer never completes";
  // Offset -1 leaves the offset header out, as a query sends none.
  auto query = put("query", -1, "");
  ASSERT_TRUE(query);
  EXPECT_EQ(query->get_header_value("X-Zant-Upload-Status"), "active");
  EXPECT_EQ(query->get_header_value("X-Zant-Upload-Size-Received"), "8");
  // Resuming at offset 8 with the remaining 12 bytes completes the 20-byte upload.
  auto rest = put("upload, finalize", 8, bytes.substr(8));
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->get_header_value("X-Zant-Upload-Status"), "final");
  auto media = platform::json::parse(rest->body);
  ASSERT_TRUE(media && media->object()) << rest->body;
  const auto* size = media->object()->find("byte_size");
  ASSERT_TRUE(size && size->int64()) << rest->body;
  // byte_size counts both parts: 8 kept plus 12 sent makes 20.
  EXPECT_EQ(*size->int64(), 20);
  EXPECT_EQ(server.waitForExit(), 0);
}

// With --account-provider, the tokens the provider issued for one account all act on it.
TEST(NotesServerProgram, TokensOfOneAccountFromTheProviderActOnThatAccount) {
  testserver::TestCertificateAuthority authority;
  accountprovider::AccountProvider provider(authority.issueLoopback());
  provider.addAccount({"1001", "ada@example.com", true, "Ada"});
  const auto first = provider.issueAccessToken("client", "1001");
  const auto second = provider.issueAccessToken("client", "1001");
  // The server checks tokens against the provider and trusts the provider's certificate through
  // --ca-file.
  testserver::ChildProgram server(VELL_NOTESSERVER_PROGRAM, {"--account-provider", provider.host(), "--ca-file",
                                                             authority.certificateFile().string()});
  ASSERT_TRUE(server.running());
  const int port = std::atoi(server.readLine().c_str());
  const std::string caFile = server.readLine();
  httplib::SSLClient client("localhost", port);
  client.set_ca_cert_path(caFile.c_str());
  client.enable_server_certificate_verification(true);
  auto post = [&](const std::string& token, const std::string& body) {
    return client.Post("/notes/v1/changes", httplib::Headers{{"Authorization", "Bearer " + token}}, body,
                       "application/json");
  };
  auto taken = post(first, kBody);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->status, 200);
  std::string again = kBody;
  // Inserts a targetVersion of 1 before nodes. The second token's request is accepted only if it
  // acts on the account the first request raised to version 1.
  again.replace(again.find("\"nodes\""), 0, "\"targetVersion\": \"1\", ");
  auto next = post(second, again);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200) << next->body;
  auto unknown = post("never-issued", kBody);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 401);
  EXPECT_EQ(server.waitForExit(), 0);
}

// Its test CA and the uploads it keeps are made under TMPDIR: a parent that points TMPDIR into a
// folder of its own finds them there, also when the server is killed before it cleans up.
TEST(NotesServerProgram, MakesItsTestCAAndUploadFolderUnderTMPDIR) {
  // A fresh folder per process, emptied first in case an earlier run left it behind.
  const auto tmp = std::filesystem::temp_directory_path() / ("notesserver_tmp_" + std::to_string(::getpid()));
  std::filesystem::remove_all(tmp);
  std::filesystem::create_directories(tmp);
  const char* old = std::getenv("TMPDIR");
  // TMPDIR is saved so it can be restored once the child has started with the changed value.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("TMPDIR", tmp.c_str(), 1);
  {
    testserver::ChildProgram server(VELL_NOTESSERVER_PROGRAM, {"--token", "t1=account-1"});
    // Restored right after the start, so only the child sees the changed TMPDIR and later tests
    // get the old one.
    if (saved) ::setenv("TMPDIR", saved->c_str(), 1);
    else ::unsetenv("TMPDIR");
    ASSERT_TRUE(server.running());
    ASSERT_GT(std::atoi(server.readLine().c_str()), 0);
    const std::string caFile = server.readLine();
    // rfind at position 0 tests that the CA path starts with the TMPDIR folder.
    EXPECT_EQ(caFile.rfind(tmp.string() + "/", 0), 0u) << caFile;
    bool uploads = false;
    for (const auto& entry : std::filesystem::directory_iterator(tmp))
      uploads = uploads || entry.path().filename().string().starts_with("uploadserver_");
    EXPECT_TRUE(uploads) << "the upload folder is under TMPDIR";
    EXPECT_EQ(server.waitForExit(), 0);
  }
  std::filesystem::remove_all(tmp);
}

// Options and settings it cannot use are refused before it serves (nothing printed on its standard
// output), each named in the message.
TEST(NotesServerProgram, RefusesWhatItCannotUseBeforeItStarts) {
  testserver::TestCertificateAuthority authority;
  const std::string ca = authority.certificateFile().string();
  // Quoted so that a path with spaces survives the shell.
  const std::string program = std::string("'") + VELL_NOTESSERVER_PROGRAM + "'";
  // Each case is a shell line and a piece of text its refusal must contain; cases that depend on
  // the environment set or unset it with env on the same line.
  struct Case {
    std::string line;
    std::string says;
  } cases[] = {
      {program + " --bogus", "unknown option --bogus"},
      {program + " --token", "--token needs a value"},
      {program + " --token justatoken", "--token justatoken: needs TOKEN=ACCOUNT"},
      {program + " --max-nodes-per-answer 99999999999999999999", "--max-nodes-per-answer 99999999999999999999: needs"},
      {program + " --max-nodes-per-answer 0", "--max-nodes-per-answer 0: needs"},
      {program + " --drop-upload-after -1", "--drop-upload-after -1: needs"},
      {program + " --dump /nonexistent/x.json", "--dump /nonexistent/x.json: cannot be written"},
      {program + " --account-provider localhost", "--account-provider localhost: needs HOST:PORT"},
      {program + " --account-provider localhost:99999999999999999999", "needs HOST:PORT"},
      {program + " --account-provider localhost:9 --ca-file '" + ca + "'", "no account provider answers at localhost:9"},
      {"env -u VELL_CA_FILE " + program + " --account-provider localhost:9", "--account-provider needs --ca-file FILE"},
      {program + " --account-provider localhost:9 --ca-file /no/such/ca.pem", "--ca-file /no/such/ca.pem: not a readable file"},
      {program + " --ca-file '" + ca + "'", "--ca-file is for --account-provider"},
      {"env VELL_FIXED_TIME=abc " + program, "VELL_FIXED_TIME=abc"},
  };
  for (const auto& c : cases) {
    // Standard output alone: a refused server prints no port.
    auto out = testserver::runCommandLine("(" + c.line + " </dev/null 2>/dev/null)");
    // Every refusal exits with status 64 before it serves.
    EXPECT_EQ(out.status, 64) << c.line;
    EXPECT_EQ(out.output, "") << c.line;
    // Run again without hiding standard error, the output must name the program and contain the
    // case's expected text.
    auto run = testserver::runCommandLine(c.line + " </dev/null");
    EXPECT_NE(run.output.find("vell-notesserver: "), std::string::npos) << c.line << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.line << "\n" << run.output;
  }
  // --help is not a refusal: it exits with 0 and prints the usage line.
  auto help = testserver::runCommandLine(program + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: vell-notesserver"), std::string::npos) << help.output;
}

}  // namespace
