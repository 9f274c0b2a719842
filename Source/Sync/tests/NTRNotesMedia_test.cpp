// The notes API's media upload, executed through the notes service against the stand-in notes
// server, and the server's authorised media downloads.
#include <httplib.h>

#include "Source/Service/Notes/JRCRNotesQuery.h"
#include "Source/Sync/tests/NTRSyncTestSupport.h"

namespace {

using ntr_sync_test::kAccountId;

// Fixture that uploads through the notes service and downloads over HTTPS with httplib, verifying
// the server certificate against the test authority.
class NTRNotesMediaTest : public ntr_sync_test::NTRSyncTest {
 protected:
  // Uploads the bytes as the media of the node; the answer's object and error.
  std::pair<std::shared_ptr<JRCRObject>, std::optional<platform::Error>> upload(const std::string& nodeId,
                                                                                const std::string& bytes) {
    // The bytes are copied into a shared buffer, because the upload parameters take a shared
    // pointer.
    auto data = std::make_shared<const platform::Bytes>(bytes.begin(), bytes.end());
    auto body = JRCRNotes_InsertMedia::object();
    body->setKind(kJRCRNotesKindInsertMedia);
    auto query = JRCRNotesQuery_ChangesInsertmedia::queryWithObject(
        body, nodeId, JRCRUploadParameters::uploadParametersWithData(data, "image/png"));
    // The callback writes into this local by reference, so the main loop must run until it fires
    // before the function returns.
    std::optional<std::pair<std::shared_ptr<JRCRObject>, std::optional<platform::Error>>> outcome;
    manager_->notesService()->executeQuery(query, [&](const auto&, const auto& object, const auto& error) {
      outcome.emplace(object, error);
    });
    EXPECT_TRUE(platform::runMainLoopUntil([&] { return outcome.has_value(); }, 30));
    // If the wait times out, the result is a null object with no error, which makes the caller's
    // checks fail.
    return outcome.value_or(std::make_pair(nullptr, std::nullopt));
  }
  httplib::Result download(const std::string& mediaId, const std::string& token, const std::string& accept) {
    httplib::SSLClient client("localhost", server_->port());
    client.set_ca_cert_path(authority_.certificateFile().c_str());
    client.enable_server_certificate_verification(true);
    // The media id and accept list go in the query string, and the token goes as a bearer
    // Authorization header.
    return client.Get(("/media/" + mediaId + "?accept=" + accept).c_str(),
                      httplib::Headers{{"Authorization", "Bearer " + token}});
  }
};

TEST_F(NTRNotesMediaTest, AnUploadedMediaIsDescribedAndCanBeDownloaded) {
  addNote("note");
  addBlob("image", "note", kBlobTypeImage);
  save();
  // A sync first gives the blob node a server id that the upload can target.
  syncAndWait();
  const auto blobServerId = server_->account(kAccountId).findNode("image")->serverId;

  const std::string bytes(300000, 'x');
  auto [object, error] = upload(blobServerId, bytes);
  ASSERT_FALSE(error) << error->description();
  auto media = std::dynamic_pointer_cast<JRCRNotes_Blob>(object);
  ASSERT_TRUE(media);
  const auto mediaId = media->mediaId().value();
  EXPECT_EQ(media->byteSize().value().int64(), 300000);
  EXPECT_EQ(media->mimetype().value(), "image/png");
  EXPECT_EQ(server_->media(mediaId)->nodeServerId, blobServerId);

  auto fetched = download(mediaId, ntr_sync_test::kToken, "audio/aac,image/jpeg,image/png");
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->status, 200);
  EXPECT_EQ(fetched->body, bytes);
  EXPECT_EQ(fetched->get_header_value("Content-Type"), "image/png");

  struct Refusal {
    const char* name;
    std::string token;
    std::string accept;
    int status;
  };
  server_->addAccessToken("token-other", "someone-else");
  // An unknown token gets 401; a known token of another account gets 404; an accept list without
  // image/png gets 406.
  for (const auto& r : {Refusal{"unknown token", "nobody", "image/png", 401},
                        Refusal{"another account", "token-other", "image/png", 404},
                        Refusal{"type not accepted", ntr_sync_test::kToken, "audio/aac", 406}}) {
    auto refused = download(mediaId, r.token, r.accept);
    ASSERT_TRUE(refused) << r.name;
    EXPECT_EQ(refused->status, r.status) << r.name;
  }
}

TEST_F(NTRNotesMediaTest, MediaOfANodeTheAccountDoesNotHoldIsRefused) {
  // A node id the account does not hold is answered with 404 and no object.
  auto [object, error] = upload("no-such-node", "bytes");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), 404);
  EXPECT_FALSE(object);
}

}  // namespace
