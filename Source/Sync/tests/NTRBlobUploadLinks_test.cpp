// The media sync and content files it cannot read: one replaced by a link to a file outside the
// container (at its own name or at its account's folder), or gone. Nothing of such a blob is sent,
// it is not reported uploaded, and the manager leaves it at once, saying why; a recorded upload is
// continued from the content as it was read, never from the file opened again by its path.
#include <cerrno>
#include <filesystem>

#include "Source/Service/Notes/JRCRNotesQuery.h"
#include "Source/Store/NTRBlobUploadRecord.h"
#include "Source/Sync/tests/NTRMediaTestSupport.h"
#include "Source/Sync/tests/NTRSyncTestSupport.h"
#include "platform/base/file_io.h"
#include "platform/dispatch/run_main_loop.h"
#include "rest_client/service/JRCRServiceTicket.h"

namespace {

namespace fs = std::filesystem;
using ntr_sync_test::kAccountId;

class NTRBlobUploadLinkTest : public ntr_sync_test::NTRBlobSyncTest {};

TEST_F(NTRBlobUploadLinkTest, AContentFileThatIsALinkOrGoneIsNotSentAndTheBlobIsLeftAtOnce) {
  const std::string outsideBytes = "bytes outside the container";
  const fs::path outside = container().parent_path() / "outside";
  fs::create_directories(outside);
  ASSERT_TRUE(platform::writeFileAtomically(outside / "file", platform::Bytes(outsideBytes.begin(), outsideBytes.end())));
  enum class Place { file, accountFolder, gone };
  const struct {
    const char* name;
    Place place;
    int reason;  // of the store's read
  } cases[] = {{"a link at the content file", Place::file, ELOOP},
               {"a link at the account's folder", Place::accountFolder, ELOOP},
               {"a content file that is gone", Place::gone, ENOENT}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto clientId = ntr_sync_test::numberedId("image", n++);
    auto blob = syncedImage(clientId, ntr_sync_test::imageBytes(n, true));
    const fs::path accountFolder = container() / kAccountId;
    const fs::path aside = container() / "aside";
    switch (c.place) {
      case Place::file:
        fs::remove(accountFolder / clientId);
        fs::create_symlink(outside / "file", accountFolder / clientId);
        break;
      case Place::accountFolder:
        fs::create_directories(outside / "account");
        fs::copy_file(outside / "file", outside / "account" / clientId);
        fs::rename(accountFolder, aside);
        fs::create_directory_symlink(outside / "account", accountFolder);
        break;
      case Place::gone:
        fs::remove(accountFolder / clientId);
        break;
    }
    const auto requestsBefore = server_->uploads().requests().size();

    blobs_->uploadBlob(blob);
    EXPECT_TRUE(blobs_->blobsUploading().empty()) << "nothing began";
    ASSERT_TRUE(waitFor([&] { return delegate_->gaveUp.size() == static_cast<std::size_t>(n); }));
    EXPECT_EQ(delegate_->gaveUp.back().first, clientId);
    const auto& reason = delegate_->gaveUp.back().second;
    EXPECT_TRUE(reason.is(kNTRBlobSyncErrorDomain, NTRBlobSyncErrorContentUnreadable)) << reason.description();
    const auto* read = platform::infoValue<platform::Error>(reason.userInfo(), platform::kUnderlyingErrorKey);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->is(platform::kPosixErrorDomain, c.reason)) << read->description();

    // Another pass leaves it too, and says nothing more.
    blobs_->uploadBlobsForAccount(kAccountId);
    platform::runMainLoopUntil([] { return false; }, 0.2);
    EXPECT_EQ(delegate_->gaveUp.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(server_->uploads().requests().size(), requestsBefore) << "nothing was sent";
    EXPECT_TRUE(delegate_->uploaded.empty());
    EXPECT_FALSE(blob->mediaId());
    EXPECT_EQ(blob->uploadState(), NTRBlobUploadStateNotUploaded);
    // It stays as it was in the store, due for whoever can read its content.
    auto due = makeStore()->blobStore()->blobsNeedingUpload(std::string_view(kAccountId)).value_or(NTRBlobStore::Blobs{});
    EXPECT_TRUE(std::any_of(due.begin(), due.end(), [&](const auto& found) { return found->clientId() == clientId; }));

    if (c.place == Place::accountFolder) {
      fs::remove(accountFolder);
      fs::rename(aside, accountFolder);
    }
  }
  EXPECT_TRUE(server_->uploads().uploadIDs().empty());
  // Each blob is left once, and each link logged once.
  const auto lines = log().lines();
  for (const auto& name : {std::string("image0"), std::string("image1"), std::string("image2")})
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                              return line.find("Left blob " + name + " for a later sync") != std::string::npos;
                            }),
              1)
        << name;
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) {
                            return line.starts_with("-[NTRBlobStore contentForBlob:]") &&
                                   line.find("symbolic link " + (container() / kAccountId).string() + ":") != std::string::npos;
                          }),
            1);
}

// A recorded upload goes on with the content as it was read through the container's folders, from a
// copy in the program's own folder, or from memory when no copy can be written there: the upload
// (and a later program's rebuild of its chunk) is never handed the content file's path, which a link
// put in its place since would lead elsewhere. The copy goes once the upload is over.
TEST_F(NTRBlobUploadLinkTest, ARecordedUploadGoesOnFromTheContentReadNotFromTheFilesPath) {
  const fs::path copies = home() / "tmp" / "NTRBlobUploads";
  for (const bool copyWritten : {true, false}) {
    SCOPED_TRACE(copyWritten ? "from a copy" : "from memory");
    const std::string clientId = copyWritten ? "copied" : "in-memory";
    if (!copyWritten) {
      fs::remove_all(copies);
      ASSERT_TRUE(platform::writeFileAtomically(copies, platform::Bytes{'x'}));  // no folder can go there
    }
    const auto bytes = ntr_sync_test::imageBytes(copyWritten ? 7 : 8, true);
    auto blob = syncedImage(clientId, bytes);
    const auto location = platform::Url::parse(server_->uploads().url("/upload/session/" + clientId));
    ASSERT_TRUE(location);
    ASSERT_TRUE(NTRBlobUploadRecord::write(kAccountId, clientId,
                                           {*location, *blob->serverId(), static_cast<std::int64_t>(bytes.size())}));
    std::shared_ptr<JRCRUploadParameters> parameters;
    std::optional<platform::Bytes> sentFrom;  // what the upload's file held when it was sent
    blobs_->notesService()->setTestBlock([&](const std::shared_ptr<JRCRServiceTicket>& ticket,
                                             JRCRServiceTestResponse respond) {
      auto query = std::dynamic_pointer_cast<JRCRNotesQuery_ChangesInsertmedia>(ticket->originalQuery());
      ASSERT_TRUE(query);
      parameters = query->uploadParameters();
      if (auto file = parameters->fileURL(); file && file->filePath())
        if (auto read = platform::readFile(*file->filePath())) sentFrom = std::move(*read);
      auto media = JRCRNotes_Blob::object();
      media->setMediaId("media-" + clientId);
      respond(media, std::nullopt);
    });
    blobs_->uploadBlob(blob);
    ASSERT_TRUE(waitFor([&] { return blob->mediaId().has_value(); }));
    ASSERT_TRUE(parameters);
    EXPECT_EQ(parameters->uploadLocationURL(), location) << "continued";
    const platform::Bytes content(bytes.begin(), bytes.end());
    if (copyWritten) {
      ASSERT_TRUE(parameters->fileURL());
      const auto copy = *parameters->fileURL()->filePath();
      EXPECT_EQ(copy.parent_path().parent_path(), copies) << copy;
      EXPECT_TRUE(sentFrom == content);
      EXPECT_FALSE(fs::exists(copy)) << "removed once the upload is over";
    } else {
      EXPECT_FALSE(parameters->fileURL());
      ASSERT_TRUE(parameters->data());
      EXPECT_TRUE(*parameters->data() == content);
    }
  }
}

}  // namespace
