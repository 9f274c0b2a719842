// The upload peer driven by a plain HTTP client: start, chunks at offsets, granularity, query,
// cancel, finalize and the injected faults.
#include "tools/uploadserver/upload_server.h"

#include <gtest/gtest.h>

namespace uploadserver {
namespace {

// Each test gets a new server on a free loopback port and a client aimed at it; destroying the
// server after the test removes its data directory.
class UploadServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = UploadServer::http();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  }

  // Starts an upload of `length` bytes; answers the path of its upload URL.
  std::string startUpload(std::int64_t length) {
    httplib::Headers headers{{kProtocolHeader, "resumable"},
                             {kCommandHeader, "start"},
                             {kContentTypeHeader, "image/png"},
                             {kContentLengthHeader, std::to_string(length)}};
    // The JSON body is stored as the upload's startBody, which the first test checks.
    auto result = client_->Post(UploadServer::kStartPath, headers, "{\"title\":\"a\"}", "application/json");
    EXPECT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value(kStatusHeader), "active");
    std::string url = result->get_header_value(kURLHeader);
    // Only the path from "/upload/session/" on is kept, so later requests go through the same
    // client.
    return url.substr(url.find("/upload/session/"));
  }

  httplib::Result put(const std::string& path, const std::string& command, std::int64_t offset,
                      const std::string& body) {
    httplib::Headers headers{{kCommandHeader, command}};
    // A negative offset leaves the offset header out entirely, as query and cancel carry none.
    if (offset >= 0) headers.emplace(kOffsetHeader, std::to_string(offset));
    return client_->Put(path, headers, body, "application/octet-stream");
  }

  // The session id is the last path segment, the key the server's inspection methods take.
  static std::string idOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

  std::unique_ptr<UploadServer> server_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(UploadServerTest, ChunksAtOffsetsReassembleAndFinalize) {
  std::string path = startUpload(10);
  // 5 of the 10 declared bytes: the upload stays active and reports 5 received.
  auto first = put(path, "upload", 0, "hello");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->get_header_value(kStatusHeader), "active");
  EXPECT_EQ(first->get_header_value(kSizeReceivedHeader), "5");
  auto last = put(path, "upload, finalize", 5, "world");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->status, 200);
  EXPECT_EQ(last->get_header_value(kStatusHeader), "final");
  EXPECT_NE(last->body.find("\"size\":10"), std::string::npos);
  // receivedBytes reads the server's data file, so this checks what was really stored on disk.
  EXPECT_EQ(server_->receivedBytes(idOf(path)), "helloworld");
  auto state = server_->upload(idOf(path));
  EXPECT_EQ(state->contentType, "image/png");
  EXPECT_EQ(state->startBody, "{\"title\":\"a\"}");
  // A query after the end answers the result again.
  auto query = put(path, "query", -1, "");
  EXPECT_EQ(query->get_header_value(kStatusHeader), "final");
  EXPECT_EQ(query->body, last->body);
}

TEST_F(UploadServerTest, RefusesBadStartsAndOffsetsPastWhatIsHeld) {
  auto noProtocol = client_->Post(UploadServer::kStartPath, httplib::Headers{{kCommandHeader, "start"}}, "", "text/plain");
  // A start without the resumable protocol header is refused.
  EXPECT_EQ(noProtocol->status, 400);
  std::string path = startUpload(6);
  // Offset 3 while 0 bytes are held would leave a gap, so it is refused and the received size
  // stays 0.
  auto gap = put(path, "upload", 3, "abc");
  EXPECT_EQ(gap->status, 400);
  EXPECT_EQ(gap->get_header_value(kSizeReceivedHeader), "0");
  // 7 bytes at offset 0 overrun the declared length of 6.
  auto tooLong = put(path, "upload", 0, "abcdefg");
  EXPECT_EQ(tooLong->status, 400);
  // Finalizing with 3 of 6 bytes leaves the total short of the declared length.
  auto shortFinal = put(path, "upload, finalize", 0, "abc");
  EXPECT_EQ(shortFinal->status, 400);
  EXPECT_EQ(put("/upload/session/none", "query", -1, "")->status, 404);
  EXPECT_EQ(put(path, "bogus", -1, "")->status, 400);
}

TEST_F(UploadServerTest, GranularityAppliesToAllButTheLastChunk) {
  // With granularity 4, every chunk that does not finalize must be a multiple of 4 bytes.
  server_->setGranularity(4);
  std::string path = startUpload(10);
  // 3 % 4 is not 0, so this non-final chunk is refused.
  EXPECT_EQ(put(path, "upload", 0, "abc")->status, 400);
  auto good = put(path, "upload", 0, "abcdefgh");
  EXPECT_EQ(good->status, 200);
  EXPECT_EQ(good->get_header_value(kGranularityHeader), "4");
  // Resending from an earlier granule boundary replaces what followed it.
  EXPECT_EQ(put(path, "upload", 4, "EFGH")->status, 200);
  // The final chunk "ij" is 2 bytes, allowed because finalizing chunks are exempt; 8 + 2 equals
  // the declared 10.
  EXPECT_EQ(put(path, "upload, finalize", 8, "ij")->status, 200);
  EXPECT_EQ(server_->receivedBytes(idOf(path)), "abcdEFGHij");
}

TEST_F(UploadServerTest, FinalizeWithoutBytesAndCancel) {
  std::string path = startUpload(3);
  EXPECT_EQ(put(path, "upload", 0, "abc")->status, 200);
  // A bare finalize with no body at offset 3, the size already held, completes the upload.
  auto final = put(path, "finalize", 3, "");
  EXPECT_EQ(final->get_header_value(kStatusHeader), "final");

  std::string other = startUpload(3);
  EXPECT_EQ(put(other, "upload", 0, "a")->status, 200);
  // Cancelling discards the held byte; later uploads and queries keep answering with the cancelled
  // status.
  auto cancel = put(other, "cancel", -1, "");
  EXPECT_EQ(cancel->get_header_value(kStatusHeader), "cancelled");
  auto after = put(other, "upload", 1, "b");
  EXPECT_EQ(after->get_header_value(kStatusHeader), "cancelled");
  EXPECT_EQ(put(other, "query", -1, "")->get_header_value(kStatusHeader), "cancelled");
}

TEST_F(UploadServerTest, InjectedFaults) {
  std::string path = startUpload(8);
  // The next byte-carrying chunk stores only its first 3 bytes, then the connection is cut.
  server_->queueFault({Fault::Kind::DropMidChunk, 3});
  auto dropped = put(path, "upload", 0, "abcd");
  // A body of 16 bytes is what the server announces when dropping, so a full answer must never
  // arrive.
  EXPECT_FALSE(dropped && dropped->body.size() == 16);  // the answer never completes
  // A new client so the next request does not reuse the broken connection.
  client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  auto query = put(path, "query", -1, "");
  EXPECT_EQ(query->get_header_value(kSizeReceivedHeader), "3");

  // A 503 fault stores nothing, so the received size stays 3.
  server_->queueFault({Fault::Kind::Answer503});
  EXPECT_EQ(put(path, "upload", 3, "defg")->status, 503);
  EXPECT_EQ(put(path, "query", -1, "")->get_header_value(kSizeReceivedHeader), "3");
  // Resuming at offset 3 with "defgh" makes 3 + 5 = 8, the declared length.
  EXPECT_EQ(put(path, "upload, finalize", 3, "defgh")->status, 200);
  EXPECT_EQ(server_->receivedBytes(idOf(path)), "abcdefgh");

  // The whole chunk taken and the upload closed, then the answer lost: a query brings the result.
  std::string closed = startUpload(4);
  // The chunk is stored and the upload finalized, but the answer is lost on the way.
  server_->queueFault({Fault::Kind::DropAnswer});
  auto unanswered = put(closed, "upload, finalize", 0, "wxyz");
  EXPECT_FALSE(unanswered && unanswered->body.size() == 16);
  client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  auto result = put(closed, "query", -1, "");
  EXPECT_EQ(result->get_header_value(kStatusHeader), "final");
  EXPECT_EQ(result->get_header_value(kSizeReceivedHeader), "4");
  EXPECT_NE(result->body.find("\"size\":4"), std::string::npos) << result->body;
  EXPECT_EQ(server_->receivedBytes(idOf(closed)), "wxyz");

  std::string lost = startUpload(2);
  // The session is deleted on the next chunk, so it and any later request get 404.
  server_->queueFault({Fault::Kind::LoseSession});
  EXPECT_EQ(put(lost, "upload", 0, "a")->status, 404);
  EXPECT_EQ(put(lost, "query", -1, "")->status, 404);
  EXPECT_FALSE(server_->upload(idOf(lost)));
}

TEST_F(UploadServerTest, StartWithoutUploadURL) {
  // With the option set, a valid start answers 200 but with no upload URL header.
  server_->setOmitUploadURL(true);
  auto result = client_->Post(UploadServer::kStartPath,
                              httplib::Headers{{kProtocolHeader, "resumable"}, {kCommandHeader, "start"}}, "", "text/plain");
  EXPECT_EQ(result->status, 200);
  EXPECT_FALSE(result->has_header(kURLHeader));
}

}  // namespace
}  // namespace uploadserver
