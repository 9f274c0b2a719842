// The notes API client: wire objects read and written under the API's member names, the queries'
// requests, and one sync executed against a loopback server.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Source/Service/Notes/JRCRNotesObjects.h"
#include "Source/Service/Notes/JRCRNotesQuery.h"
#include "Source/Service/Notes/JRCRNotesService.h"
#include "platform/base/json_reader.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/server_trust.h"
#include "rest_client/service/JRCRServiceTicket.h"
#include "tools/testserver/loopback_server.h"
#include "tools/testserver/test_ca.h"

namespace {

using platform::json::Object;
using platform::json::Value;

// Returns null both when the text does not parse and when it parses to something other than an
// object. Either case also fails the current test.
std::shared_ptr<Object> parseObject(const std::string& text) {
  auto parsed = platform::json::parse(text);
  EXPECT_TRUE(parsed && parsed->object()) << text;
  return parsed ? parsed->object() : nullptr;
}

// Sets the host setting through the environment variable of the same name for one scope. It must
// exist before JRCRNotesService::make(), because make() reads the host only then.
class ScopedHost {
 public:
  explicit ScopedHost(const std::string& host) {
    if (const char* old = std::getenv("VELL_NOTES_API_HOST")) old_ = old;
    ::setenv("VELL_NOTES_API_HOST", host.c_str(), 1);
  }
  // Puts back the earlier value, or removes the variable when there was none, so later tests see
  // the default host.
  ~ScopedHost() {
    if (old_)
      ::setenv("VELL_NOTES_API_HOST", old_->c_str(), 1);
    else
      ::unsetenv("VELL_NOTES_API_HOST");
  }

 private:
  std::optional<std::string> old_;
};

// The JSON also holds "mediaId": "wrong". Reading "m1" therefore shows that the accessor uses only
// the API's "media_id" key.
TEST(JRCRNotesObjectsTest, RenamedMembersAreReadAndWrittenUnderTheAPINames) {
  auto blob = JRCRNotes_Blob::objectWithJSON(
      parseObject(R"({"media_id": "m1", "byte_size": "2048", "mimetype": "image/png", "mediaId": "wrong"})"));
  EXPECT_EQ(blob->mediaId().value(), "m1");
  ASSERT_TRUE(blob->byteSize());
  EXPECT_EQ(blob->byteSize().value().int64(), 2048);
  EXPECT_EQ(blob->mimetype().value(), "image/png");

  auto fresh = JRCRNotes_Blob::object();
  fresh->setMediaId("m2");
  fresh->setExtractedText("words");
  EXPECT_TRUE(fresh->JSONObject()->contains("media_id"));
  EXPECT_TRUE(fresh->JSONObject()->contains("extracted_text"));
  // Setters write only the API name, so no key in Objective-C style appears beside it.
  EXPECT_FALSE(fresh->JSONObject()->contains("mediaId"));

  auto node = JRCRNotes_Node::objectWithJSON(parseObject(R"({"id": "c1"})"));
  EXPECT_EQ(node->identifier().value(), "c1");
  node->setIdentifier("c2");
  EXPECT_EQ(*node->JSONObject()->find("id")->string(), "c2");
  // The identifier property lives under the key "id".
  EXPECT_FALSE(node->JSONObject()->contains("identifier"));

  auto reminder = JRCRNotes_NodeRemindersItem::objectWithJSON(parseObject(R"({"description": "call"})"));
  // descriptionProperty reads and writes the key "description".
  EXPECT_EQ(reminder->descriptionProperty().value(), "call");
  reminder->setDescriptionProperty("write");
  EXPECT_EQ(*reminder->JSONObject()->find("description")->string(), "write");
}

// The setters store a string as it is given, without turning it into a JSON boolean.
// JRCRNotesBoolean still reads "true" as true and "false" as false.
TEST(JRCRNotesObjectsTest, NumberFieldsKeepStringsAsGiven) {
  auto node = JRCRNotes_Node::object();
  node->setChecked("true");
  node->setIsArchived("false");
  EXPECT_EQ(*node->JSONObject()->find("checked")->string(), "true");
  EXPECT_EQ(*node->JSONObject()->find("isArchived")->string(), "false");
  EXPECT_TRUE(JRCRNotesBoolean(*node, "checked"));
  EXPECT_FALSE(JRCRNotesBoolean(*node, "isArchived"));
}

// "notes#timestamp" is not in the kind map. The timestamps object must therefore take its class
// from the property's declared type.
TEST(JRCRNotesObjectsTest, NestedObjectsComeFromDeclaredTypesNotFromUnmappedKinds) {
  auto resolver = JRCRObjectClassResolver::resolverWithKindMap(JRCRNotesService::notesKindMap());
  auto json = platform::json::parse(R"({"kind": "notes#downSync", "toVersion": "7", "truncated": true,
      "nodes": [{"kind": "notes#node", "id": "a", "timestamps": {"kind": "notes#timestamp", "created": "2024-05-01T10:20:30Z"},
                 "blob": {"kind": "notes#blob", "media_id": "m"}}],
      "userInfo": {"labels": [{"mainId": "L", "mergedIds": ["x", "y"]}]}})");
  ASSERT_TRUE(json);
  // With no expected class, the resolver chooses the top-level class from "kind":
  // "notes#downSync".
  auto object = JRCRObject::objectForJSON(*json, nullptr, resolver);
  auto downSync = std::dynamic_pointer_cast<JRCRNotes_DownSync>(object);
  ASSERT_TRUE(downSync);
  EXPECT_TRUE(JRCRNotesBoolean(*downSync, "truncated"));
  auto nodes = JRCRNotesElements<JRCRNotes_Node>(downSync->nodes());
  ASSERT_EQ(nodes.size(), 1u);
  auto timestamps = nodes[0]->timestamps();
  ASSERT_TRUE(timestamps);
  EXPECT_EQ(timestamps.value()->objectClass().name(), "JRCRNotes_NodeTimestamps");
  // The "created" string must parse to that exact instant in seconds since 1970.
  EXPECT_DOUBLE_EQ(timestamps.value()->created().value()->date()->secondsSince1970(), 1714558830);
  EXPECT_EQ(nodes[0]->blob().value()->mediaId().value(), "m");
  auto labels = JRCRNotesElements<JRCRNotes_UserInfoLabelsItem>(downSync->userInfo().value()->labels());
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(JRCRNotesStrings(labels[0]->mergedIds()), (std::vector<std::string>{"x", "y"}));
}

TEST(JRCRNotesServiceTest, ServiceAddressesTheConfiguredHost) {
  // The port must survive into the root URL unchanged.
  ScopedHost host("notes.example.test:8443");
  auto service = JRCRNotesService::make();
  EXPECT_EQ(service->rootURLString(), "https://notes.example.test:8443/");
  EXPECT_EQ(service->servicePath(), "notes/v1/");
  // make() leaves retries off.
  EXPECT_FALSE(service->isRetryEnabled());
  // The map has eleven entries, one for each kind listed in notesKindMap().
  EXPECT_EQ(service->kindStringToClassMap().size(), 11u);
}

TEST(JRCRNotesServiceTest, QueriesNameTheirOperations) {
  ScopedHost host("notes.example.test");
  auto service = JRCRNotesService::make();
  // A query needs its body object. Without one, the factory returns null.
  EXPECT_EQ(JRCRNotesQuery_ChangesSync::queryWithObject(nullptr), nullptr);
  EXPECT_EQ(JRCRNotesQuery_ChangesInsertmedia::queryWithObject(nullptr, "n", nullptr), nullptr);

  auto body = JRCRNotes_UpSync::object();
  auto sync = JRCRNotesQuery_ChangesSync::queryWithObject(body);
  ASSERT_TRUE(sync);
  EXPECT_EQ(sync->httpMethod(), "POST");
  EXPECT_EQ(sync->bodyObject(), body);
  EXPECT_EQ(sync->expectedObjectClass(), &JRCRNotes_DownSync::staticClass());
  EXPECT_EQ(sync->loggingName(), "notes.changes.sync");
  // The URL is the root, then the service path, then the query's own path "changes".
  EXPECT_EQ(service->URLFromQueryObject(*sync, false, false)->absoluteString(),
            "https://notes.example.test/notes/v1/changes");

  auto data = std::make_shared<const platform::Bytes>(platform::Bytes{1, 2, 3});
  auto media = JRCRNotesQuery_ChangesInsertmedia::queryWithObject(
      JRCRNotes_InsertMedia::object(), "srv/1", JRCRUploadParameters::uploadParametersWithData(data, "image/png"));
  ASSERT_TRUE(media);
  EXPECT_EQ(media->expectedObjectClass(), &JRCRNotes_Blob::staticClass());
  // Uploads put the resumable upload path before the service path. The "/" inside the path
  // argument "srv/1" is escaped as %2F, so it stays one path segment.
  EXPECT_EQ(service->URLFromQueryObject(*media, false, false)->absoluteString(),
            "https://notes.example.test/resumable/upload/notes/v1/media/srv%2F1");

  auto get = JRCRNotesQuery_ChangesGet::query();
  get->setVersion("12");
  // A GET-style query leaves the HTTP method unset.
  EXPECT_FALSE(get->httpMethod());
  EXPECT_EQ(service->URLFromQueryObject(*get, false, false)->absoluteString(),
            "https://notes.example.test/notes/v1/changes?version=12");
  auto list = JRCRNotesQuery_NodesList::query();
  list->setLimit(5);
  list->setSearchQuery("a b");
  // Query parameters follow in name order here, and the space in "a b" is escaped as %20.
  EXPECT_EQ(service->URLFromQueryObject(*list, false, false)->absoluteString(),
            "https://notes.example.test/notes/v1/nodes?limit=5&searchQuery=a%20b");
  auto access = JRCRNotesQuery_ChangesRequestaccess::queryWithServerId("s1");
  // No expected class means the answer is not built into a typed object.
  EXPECT_EQ(access->expectedObjectClass(), nullptr);
  EXPECT_EQ(service->URLFromQueryObject(*access, false, false)->absoluteString(),
            "https://notes.example.test/notes/v1/request_access/s1");
  EXPECT_EQ(service->URLFromQueryObject(*JRCRNotesQuery_UsersGet::queryWithUserId("u"), false, false)->absoluteString(),
            "https://notes.example.test/notes/v1/users/u");
}

// A sync through the service reaches the server as a JSON POST and comes back as a typed answer.
TEST(JRCRNotesServiceTest, SyncRoundTripsThroughTheServer) {
  testserver::TestCertificateAuthority authority;
  auto previousCA = platform::trustedCAFile();
  // The loopback server's certificate comes from the test authority, so that authority must be
  // trusted for the HTTPS call to succeed. The earlier setting is restored after the wait.
  platform::setTrustedCAFile(authority.certificateFile());
  auto server = testserver::LoopbackServer::https(authority.issueLoopback());
  server->on("POST", "/notes/v1/changes",
             testserver::respond::json(200, R"({"kind": "notes#downSync", "toVersion": "3",
                 "nodes": [{"kind": "notes#node", "id": "c1", "serverId": "s1"}]})"));
  // The host is set from the server's port before make(), so the service addresses the loopback
  // server.
  ScopedHost host("localhost:" + std::to_string(server->port()));
  auto service = JRCRNotesService::make();

  auto body = JRCRNotes_UpSync::object();
  body->setTargetVersion("2");
  std::shared_ptr<JRCRObject> answer;
  std::optional<platform::Error> failure;
  bool done = false;
  service->executeQuery(JRCRNotesQuery_ChangesSync::queryWithObject(body),
                        [&](const auto&, const std::shared_ptr<JRCRObject>& object, const std::optional<platform::Error>& error) {
                          answer = object;
                          failure = error;
                          done = true;
                        });
  // Callbacks arrive through the main loop, which runs until the callback sets done or the bound
  // of 20 runs out.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return done; }, 20));
  platform::setTrustedCAFile(previousCA);
  ASSERT_FALSE(failure) << failure->description();
  auto downSync = std::dynamic_pointer_cast<JRCRNotes_DownSync>(answer);
  ASSERT_TRUE(downSync);
  EXPECT_EQ(downSync->toVersion().value(), "3");
  EXPECT_EQ(JRCRNotesElements<JRCRNotes_Node>(downSync->nodes()).at(0)->serverId().value(), "s1");
  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  // The server recorded the raw body. It must hold the body object's member under its API name.
  auto sent = parseObject(requests[0].body);
  EXPECT_EQ(*sent->find("targetVersion")->string(), "2");
  // The request must be sent as JSON, checked through the Content-Type header.
  EXPECT_NE(requests[0].header("Content-Type").find("application/json"), std::string::npos);
}

}  // namespace
