// The stand-in notes server's own behaviour: the request rules it enforces, and how an up-sync
// changes an account's state and what the answer carries.
#include <gtest/gtest.h>

#include "platform/base/json_reader.h"
#include "tools/notesserver/notes_server.h"
#include "tools/notesserver/notes_state.h"
#include "tools/notesserver/request_checks.h"

namespace {

using notesserver::AccountState;
using notesserver::AnswerOptions;
using platform::json::Object;
using platform::json::Value;

// Parses the text, and on failure records a non-fatal failure that shows the text and returns a
// default Value, so the test keeps running and fails at its own checks instead.
Value parse(const std::string& text) {
  auto parsed = platform::json::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : Value();
}

// The header members shared by every request built here, written as a bare member fragment without
// braces so that it can be spliced into an object; every version part is a string.
const char* kHeader = R"("requestHeader": {"clientPlatform": "IOS", "clientSessionId": "s.1", "clientLocale": "en",
    "capabilities": [{"type": "TR"}], "clientVersion": {"major": "1", "minor": "2"}})";

// Builds a whole up-sync body: clientTimestamp, the header, then the given members. The comma is
// added only when members is non-empty, so upSync("") yields an object holding just the timestamp
// and the header.
std::string upSync(const std::string& members) {
  return std::string(R"({"clientTimestamp": "2024-05-01T10:20:30.5Z", )") + kHeader + (members.empty() ? "" : ", ") +
         members + "}";
}

// A NOTE node with the given client id, carrying isArchived as the string "false" and an empty
// labelIds list; any extra members are appended after a comma, and can repeat a member already
// written, as one check case does with isArchived.
std::string note(const std::string& id, const std::string& extra = "") {
  return R"({"kind": "notes#node", "id": ")" + id +
         R"(", "type": "NOTE", "isArchived": "false", "labelIds": [], "timestamps": {"kind": "notes#timestamp"})" +
         (extra.empty() ? "" : ", " + extra) + "}";
}

// The notes "n0" to "n<count - 1>", joined by commas. Appended piece by piece: g++ 12 warns falsely
// when a literal is added to a temporary string (GCC bug 105329).
std::string numberedNotes(int count) {
  std::string joined;
  for (int i = 0; i < count; ++i) {
    // A comma goes before every note but the first, so count 3 gives n0,n1,n2 and count 0 gives an
    // empty string.
    if (i > 0) joined += ',';
    joined += note(std::string("n").append(std::to_string(i)));
  }
  return joined;
}

TEST(NotesRequestChecksTest, AGoodRequestPasses) {
  // One well-formed note in an otherwise complete request must give an empty list of problems.
  EXPECT_EQ(notesserver::checkUpSync(parse(upSync(R"("nodes": [)" + note("a") + "]"))), std::vector<std::string>{});
}

TEST(NotesRequestChecksTest, BrokenRulesAreNamed) {
  // Each case pairs a request body with a fragment of text expected in at least one reported
  // problem; matching on a fragment keeps the cases from repeating whole messages.
  struct Case {
    std::string body;
    std::string problem;
  };
  // A LIST_ITEM prefix that stops right after "checked": so that a case supplies the value and the
  // closing brace; the case below gives it a bare JSON true.
  const std::string item =
      R"({"kind": "notes#node", "id": "i", "type": "LIST_ITEM", "timestamps": {"kind": "notes#timestamp"}, "checked": )";
  // One note more than the limit of 100 that the expected message names.
  const std::string hundredAndOne = numberedNotes(101);
  const std::vector<Case> cases = {
      {"[]", "the body is not a JSON object"},
      {R"({"clientTimestamp": "2024-05-01T10:20:30Z"})", "upSync.requestHeader is missing"},
      {upSync(R"("kind": "notes#node")"), "upSync.kind is \"notes#node\""},
      {R"({"clientTimestamp": "2024-05-01 10:20:30", )" + std::string(kHeader) + "}", "not an RFC 3339 date-time"},
      {upSync(R"("targetVersion": 5)"), "upSync.targetVersion is not a string"},
      {upSync(R"("targetVersion": "v5")"), "not a string of digits"},
      {upSync(R"("nodes": [)" + item + "true}]"), "checked is not the string \"true\" or \"false\""},
      {upSync(R"("nodes": [)" + note("a", R"("isArchived": false)") + "]"), "isArchived is not the string"},
      {upSync(R"("nodes": [)" + note("a") + "," + note("a") + "]"), "\"a\" is sent twice"},
      {upSync(R"("nodes": [)" + hundredAndOne + "]"), "holds 101 nodes, more than 100"},
      {upSync(R"("nodes": [{"kind": "notes#node", "id": "b", "type": "NOTE", "isArchived": "true", "labelIds": [],
                 "timestamps": {"created": "2024-05-01T10:20:30Z"}}])"),
       "nodes[0].timestamps.kind is missing"},
      {upSync(R"("nodes": [{"kind": "notes#node", "id": "b", "type": "BLOB", "timestamps": {"kind": "notes#timestamp"},
                 "blob": {"kind": "notes#blob", "type": "IMAGE"}}])"),
       "nodes[0].blob.media_id is missing"},
      {upSync(R"("nodes": [{"kind": "notes#node", "id": "b", "type": "PAGE", "timestamps": {"kind": "notes#timestamp"}}])"),
       "not NOTE, LIST, LIST_ITEM or BLOB"},
      {upSync(R"("userInfo": {"labels": [{"name": "x"}]})"), "userInfo.labels[].mainId is missing"},
  };
  for (const auto& c : cases) {
    const auto problems = notesserver::checkUpSync(parse(c.body));
    bool named = false;
    // A case passes if any reported problem contains its fragment; other problems in the same list
    // are ignored.
    for (const auto& problem : problems) named = named || problem.find(c.problem) != std::string::npos;
    EXPECT_TRUE(named) << "expected \"" << c.problem << "\" for " << c.body;
  }
  // A request header with a numeric version part breaks the rule that the parts are strings.
  auto numeric = parse(upSync(""));
  (*numeric.object()->find("requestHeader")->object()->find("clientVersion")->object()).set("major", 1);
  // Only checks that some problem is reported; the numeric major part is set after parsing because
  // kHeader holds only strings.
  EXPECT_FALSE(notesserver::checkUpSync(numeric).empty());
}

TEST(NotesRequestChecksTest, DateTimesFollowRFC3339) {
  // The accepted forms include a lower-case t and z, fractional seconds and a numeric offset with
  // a colon. The refused ones are a bare date, month 13, a missing offset and an offset without
  // its colon.
  for (const char* good : {"2024-05-01T10:20:30Z", "2024-05-01t10:20:30.123z", "1970-01-01T00:00:00+05:30"})
    EXPECT_TRUE(notesserver::isRFC3339DateTime(good)) << good;
  for (const char* bad : {"2024-05-01", "2024-13-01T10:20:30Z", "2024-05-01T10:20:30", "2024-05-01T10:20:30+0530"})
    EXPECT_FALSE(notesserver::isRFC3339DateTime(bad)) << bad;
}

// The answer's nodes by client id.
std::map<std::string, Object> answerNodes(const Object& answer) {
  std::map<std::string, Object> nodes;
  // Keys each answer node by its client "id"; a repeated id keeps only the last node, and every
  // node is assumed to have an id.
  for (const auto& node : *answer.find("nodes")->array()) nodes[*node.object()->find("id")->string()] = *node.object();
  return nodes;
}

// A first up-sync from version 0 with two new nodes takes the account to version 2. The list
// item's parentId "a" comes back as a parentServerId equal to the note's newly given serverId.
TEST(NotesAccountStateTest, NewNodesGetServerIdsAndComeBackUntilTheClientHasThem) {
  AccountState state;
  std::string problem;
  auto first = state.applyUpSync(
      *parse(upSync(R"("nodes": [)" + note("a") +
                    R"(, {"kind": "notes#node", "id": "i", "parentId": "a", "type": "LIST_ITEM", "checked": "false",
                         "timestamps": {"kind": "notes#timestamp"}}])"))
           .object(),
      {}, problem);
  ASSERT_TRUE(first) << problem;
  EXPECT_EQ(*first->find("fromVersion")->string(), "0");
  EXPECT_EQ(*first->find("toVersion")->string(), "2");
  auto nodes = answerNodes(*first);
  ASSERT_EQ(nodes.size(), 2u);
  const auto noteServerId = *nodes["a"].find("serverId")->string();
  EXPECT_FALSE(noteServerId.empty());
  EXPECT_EQ(*nodes["i"].find("parentServerId")->string(), noteServerId);
  EXPECT_EQ(*nodes["a"].find("baseVersion")->string(), "1");

  // Sent again with its server id, the note keeps it and takes a new version; an empty request from
  // the latest version gets nothing back.
  auto second = state.applyUpSync(
      *parse(upSync(R"("targetVersion": "2", "nodes": [)" + note("a", R"("serverId": ")" + noteServerId + "\"") + "]"))
           .object(),
      {}, problem);
  // The second request starts at version 2 and resends note a with its serverId. Only that node
  // comes back, its serverId is unchanged, and the account still holds two nodes, so no copy was
  // made.
  ASSERT_TRUE(second);
  EXPECT_EQ(answerNodes(*second).size(), 1u);
  EXPECT_EQ(*answerNodes(*second)["a"].find("serverId")->string(), noteServerId);
  EXPECT_EQ(state.nodes().size(), 2u);
  // Version 3 is the one the second answer reached, so nothing is newer: the answer is empty and
  // toVersion stays at 3.
  auto third = state.applyUpSync(*parse(upSync(R"("targetVersion": "3")")).object(), {}, problem);
  ASSERT_TRUE(third);
  EXPECT_TRUE(answerNodes(*third).empty());
  EXPECT_EQ(*third->find("toVersion")->string(), "3");
}

// Five new notes with at most two per answer: the first answer holds two, is marked truncated and
// reports toVersion 2, not the account's latest version.
TEST(NotesAccountStateTest, LongAnswersAreCutAndMarkedTruncated) {
  AccountState state;
  std::string problem;
  const std::string nodes = numberedNotes(5);
  AnswerOptions options;
  options.maxNodesPerAnswer = 2;
  auto first = state.applyUpSync(*parse(upSync(R"("nodes": [)" + nodes + "]")).object(), options, problem);
  ASSERT_TRUE(first);
  EXPECT_EQ(answerNodes(*first).size(), 2u);
  EXPECT_EQ(*first->find("truncated")->boolValue(), true);
  EXPECT_EQ(*first->find("toVersion")->string(), "2");
  // Asking again from version 4 must bring n4 back with truncated false.
  auto rest = state.applyUpSync(*parse(upSync(R"("targetVersion": "4")")).object(), options, problem);
  ASSERT_TRUE(rest);
  EXPECT_EQ(answerNodes(*rest).count("n4"), 1u);
  EXPECT_EQ(*rest->find("truncated")->boolValue(), false);
}

// userInfo sent once comes back in that answer only. A later request from version 1 gets none, and
// a targetVersion of 9, past the account's version 1, makes applyUpSync return nothing and fill in
// problem.
TEST(NotesAccountStateTest, UserInfoComesBackOnceAndAVersionAheadIsRefused) {
  AccountState state;
  std::string problem;
  auto first = state.applyUpSync(*parse(upSync(R"("userInfo": {"labels": [{"mainId": "L1", "name": "Home"}]})")).object(),
                                 {}, problem);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->find("userInfo"));
  auto later = state.applyUpSync(*parse(upSync(R"("targetVersion": "1")")).object(), {}, problem);
  ASSERT_TRUE(later);
  EXPECT_FALSE(later->find("userInfo"));

  EXPECT_FALSE(state.applyUpSync(*parse(upSync(R"("targetVersion": "9")")).object(), {}, problem));
  EXPECT_NE(problem.find("ahead of the account's version 1"), std::string::npos);
}

TEST(NotesAccountStateTest, ShareRequestsBecomeRoles) {
  AccountState state;
  std::string problem;
  // A share request of type WR must come back as a roleInfo entry with role W and the same email,
  // and the shareRequests member must be gone from the answer.
  auto answer = state.applyUpSync(
      *parse(upSync(R"("nodes": [)" + note("a", R"("shareRequests": [{"email": "b@x.test", "type": "WR"}])") + "]"))
           .object(),
      {}, problem);
  ASSERT_TRUE(answer);
  auto node = answerNodes(*answer)["a"];
  EXPECT_FALSE(node.contains("shareRequests"));
  const auto& roles = *node.find("roleInfo")->array();
  ASSERT_EQ(roles.size(), 1u);
  EXPECT_EQ(*roles[0].object()->find("email")->string(), "b@x.test");
  EXPECT_EQ(*roles[0].object()->find("role")->string(), "W");
}

TEST(NotesMediaDumpTest, UploadedMediaAreDumpedWithSizeAndDigest) {
  std::map<std::string, notesserver::StoredMedia> media;
  // The StoredMedia fields are given by position. The test expects the second to come back as
  // "node", the third as "contentType", and the fourth's length as byteSize: 3 for "abc", 0 for
  // the empty one.
  media["media1"] = {"account-1", "server-7", "image/jpeg", "abc"};
  media["media2"] = {"account-1", "server-7", "image/png", ""};
  const Object dumped = notesserver::dumpMedia(media);
  const auto* first = dumped.find("media1")->object().get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first->find("node")->string(), "server-7");
  EXPECT_EQ(*first->find("contentType")->string(), "image/jpeg");
  EXPECT_EQ(first->find("byteSize")->int64(), 3);
  // SHA-256 of "abc" (FIPS 180-2, appendix B.1).
  EXPECT_EQ(*first->find("sha256")->string(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(dumped.find("media2")->object()->find("byteSize")->int64(), 0);
}

}  // namespace
