/*
 * Tests the blob store. Blob content is kept under the app-group container and reduced JPEG copies
 * under its "compressed" folder; files left in the old documents folder move into the container
 * when first read. The tests cover which rows each query returns, how an image's reduced copy is
 * sized from the screen, and how ids or stored paths that are not single file names, oversized
 * files and symbolic links are refused without touching anything outside. The fixture fixes the
 * screen metrics so copy sizes are known. The helpers read the disk directly, so file checks do
 * not depend on the store's own reads.
 */
#include "Source/Store/NTRBlobStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>

#include "platform/base/device.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Model/tests/NTRTestSupport.h"
#include "Source/Util/NTRDate.h"

namespace platform {
// Readable sizes in failure messages.
void PrintTo(const PixelSize& size, std::ostream* out) { *out << size.width << "x" << size.height << " px"; }
// Both overloads live in namespace platform because gtest finds PrintTo through argument-dependent
// lookup on the printed type.
void PrintTo(const PointSize& size, std::ostream* out) { *out << size.width << "x" << size.height << " pt"; }
}  // namespace platform

namespace {

namespace fs = std::filesystem;
using platform::Bytes;
using platform::Date;

// Client ids in the query's order, with "?" for a blob that has none. A failed query reads here as
// an empty list, so tests that must tell failure apart compare the optional itself.
std::vector<std::string> blobIds(const std::optional<NTRBlobStore::Blobs>& blobs) {
  std::vector<std::string> out;
  if (blobs)
    for (const auto& blob : *blobs) out.push_back(blob->clientId().value_or("?"));
  return out;
}

// For queries whose order is not part of what they promise.
std::vector<std::string> sortedIds(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

Bytes jpeg(int width, int height) {
  auto image = platform::Image::blank({width, height});
  // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
  // void.
  EXPECT_TRUE(image);
  auto data = image->jpegData(0.9);
  EXPECT_TRUE(data);
  return *data;
}

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The bytes of a file, or nothing.
std::optional<Bytes> contents(const fs::path& path) {
  auto data = platform::readFile(path);
  if (!data) return std::nullopt;
  return std::move(*data);
}

// Every file and folder below `root` with the contents of the files, to see that nothing changed
// (the store's own files aside, which readers may touch).
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  // recursive_directory_iterator does not descend into linked folders by default, so a link inside
  // the tree is recorded as an entry and not walked.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto name = fs::relative(entry.path(), root).string();
    // Any name beginning with the store file's name is skipped, so readers touching those files do
    // not count as a change.
    if (entry.path().filename().string().starts_with("VellStore.sqlite")) continue;
    if (entry.is_regular_file()) {
      auto data = platform::readFile(entry.path());
      out[name] = data ? std::string(data->begin(), data->end()) : "<unreadable>";
    } else {
      // Folders, and any entry that is not a regular file, are recorded by name only.
      out[name] = "<folder>";
    }
  }
  return out;
}

// Keeps every blob the store reports as saved, so a test can check whether the notice came and in
// which order.
class Recorder : public NTRBlobStoreDelegate {
 public:
  void blobStore(NTRBlobStore&, const std::shared_ptr<NTRBlob>& blob) override { saved.push_back(blob); }
  std::vector<std::shared_ptr<NTRBlob>> saved;
};

class NTRBlobStoreTest : public ntr_test::NTRStoreTest {
 protected:
  void SetUp() override {
    manager_ = makeStore();
    store_ = manager_->blobStore();
    ASSERT_TRUE(store_);
    // A 375x667 screen at 2 pixels a point, so reduced copies have a known size. TearDown clears
    // the override.
    platform::setMainScreenOverride(platform::ScreenMetrics{375, 667, 2});
  }
  void TearDown() override { platform::setMainScreenOverride(std::nullopt); }

  // A new, unsaved blob in the store's context, with its trashed and deleted times set to
  // NTRDate::emptyDate(). By default it belongs to account u1 and is an image.
  std::shared_ptr<NTRBlob> blob(std::string clientId, std::string account = "u1",
                                std::optional<std::string> type = std::string(kBlobTypeImage)) {
    auto out = store_->createNewBlob();
    out->setClientId(std::move(clientId));
    out->setAccountId(std::move(account));
    out->setBlobType(std::move(type));
    out->setTimeTrashed(NTRDate::emptyDate());
    out->setTimeDeleted(NTRDate::emptyDate());
    return out;
  }
  fs::path content(const std::string& localPath) const { return container() / localPath; }
  fs::path copy(const std::string& localPath) const { return container() / "compressed" / localPath; }
  fs::path oldContent(const std::string& localPath) const { return documents() / localPath; }
  fs::path oldCopy(const std::string& localPath) const { return documents() / "compressed" / localPath; }
  // ASSERT inside this helper only ends the helper, not the calling test.
  static void put(const fs::path& path, const Bytes& data) {
    ASSERT_TRUE(platform::createDirectory(path.parent_path()));
    ASSERT_TRUE(platform::writeFileAtomically(path, data));
  }
  static std::optional<platform::PixelSize> jpegSizeAt(const fs::path& path) {
    auto image = platform::Image::decodeFile(path);
    if (!image) return std::nullopt;
    return image->pixelSize();
  }

  std::shared_ptr<NTRStoreManager> manager_;
  std::shared_ptr<NTRBlobStore> store_;
};

TEST_F(NTRBlobStoreTest, FoldersAreTheContainerAndTheDocumentsFolder) {
  EXPECT_EQ(store_->blobContentsDirectory(), container().string());
  EXPECT_EQ(store_->compressedImagesDirectory(), (container() / "compressed").string());
  EXPECT_EQ(store_->oldBlobContentsDirectory(), documents().string());
  EXPECT_EQ(store_->oldCompressedImagesDirectory(), (documents() / "compressed").string());

  // Without a container there is no folder at all, not a relative one.
  ntr_test::ScopedEnv noContainer("VELL_APP_GROUP_CONTAINER", std::nullopt);
  ntr_test::ScopedEnv noGroups("VELL_APP_GROUPS_DIR", std::nullopt);
  EXPECT_EQ(store_->blobContentsDirectory(), "");
  EXPECT_EQ(store_->compressedImagesDirectory(), "");
  auto audio = blob("a1", "u1", std::string(kBlobTypeAudio));
  EXPECT_EQ(store_->saveContents(bytes("sound"), audio), std::nullopt);
  EXPECT_FALSE(audio->localPath());
  EXPECT_FALSE(fs::exists("u1"));
}

TEST_F(NTRBlobStoreTest, QueriesReturnExactlyTheRowsTheyName) {
  const Date now = Date::fromSecondsSince1970(1.7e9);
  // Saved rows ...
  auto up0 = blob("up0");
  up0->setLocalPath("u1/up0");
  up0->setUploadState(NTRBlobUploadStateNotUploaded);
  up0->setMediaId("");
  auto up1 = blob("up1");
  up1->setLocalPath("u1/up1");
  up1->setUploadState(NTRBlobUploadStateUploading);
  auto up2 = blob("up2");
  up2->setLocalPath("u1/up2");
  up2->setUploadState(NTRBlobUploadStateUploaded);
  auto up3 = blob("up3");
  up3->setLocalPath("u1/up3");
  up3->setUploadState(NTRBlobUploadStateFailed);
  up3->setTimeDeleted(now);  // deleted blobs are still uploaded
  auto withMedia = blob("media");
  withMedia->setLocalPath("u1/media");
  withMedia->setUploadState(NTRBlobUploadStateNotUploaded);
  withMedia->setMediaId("m1");
  auto down1 = blob("down1");
  down1->setSortValue(10);
  down1->setIsDirty(true);
  auto down2 = blob("down2", "u1", std::string(kBlobTypeAudio));
  down2->setLocalPath("");
  down2->setSortValue(20);
  down2->setTimeTrashed(now);
  down2->setExtractedText("Crème brûlée recipe");
  auto other = blob("other", "u2");
  other->setIsDirty(true);
  ASSERT_FALSE(manager_->saveChanges());
  // ... and unsaved ones, which every query sees as well.
  auto fresh = blob("fresh", "u1", std::string("image"));
  fresh->setLocalPath("u1/fresh");
  fresh->setUploadState(NTRBlobUploadStateNotUploaded);
  fresh->setIsDirty(true);
  fresh->setTimeTrashed(std::nullopt);
  fresh->setExtractedText("CREME");
  auto noAccount = store_->createNewBlob();
  noAccount->setClientId("none");
  noAccount->setBlobType(std::string(kBlobTypeImage));

  // Rows needing upload have a local path and are not uploaded or have failed. An empty mediaId
  // counts as none (up0), while media, which already has a mediaId, is left out.
  EXPECT_EQ(sortedIds(blobIds(store_->blobsNeedingUpload("u1"))), (std::vector<std::string>{"fresh", "up0", "up3"}));
  // Neither blob has a usable local path (down2's is empty). They come larger sortValue first: 20,
  // then 10.
  EXPECT_EQ(blobIds(store_->blobsNeedingDownload("u1")), (std::vector<std::string>{"down2", "down1"}));
  EXPECT_EQ(sortedIds(blobIds(store_->dirtyBlobsForAccount("u1"))), (std::vector<std::string>{"down1", "fresh"}));
  // The ids pick the rows, but "other" belongs to u2 and is dropped.
  EXPECT_EQ(sortedIds(blobIds(store_->blobsForIds(std::vector<std::string>{"up1", "other", "fresh"}, "u1"))),
            (std::vector<std::string>{"fresh", "up1"}));
  // Empty, although down2 is an audio blob of u1.
  EXPECT_EQ(blobIds(store_->audioBlobsForAccount("u1")), std::vector<std::string>{});
  // Leaves out up3, which is deleted, and includes fresh, whose type is written "image" and whose
  // trashed time is unset.
  EXPECT_EQ(sortedIds(blobIds(store_->imageBlobsForAccount("u1"))),
            (std::vector<std::string>{"down1", "fresh", "media", "up0", "up1", "up2"}));
  // Only fresh matches: its text differs from the query by case alone. down2's accented text is
  // not in the result.
  EXPECT_EQ(blobIds(store_->blobsMatchingSearch("creme", "u1")), std::vector<std::string>{"fresh"});
  EXPECT_EQ(sortedIds(blobIds(store_->blobsWithType({kBlobTypeAudio, "image"}, "u1"))),
            (std::vector<std::string>{"down2", "fresh"}));
  // These queries ask about an absent account rather than refusing it.
  EXPECT_EQ(blobIds(store_->blobsWithType({kBlobTypeImage}, std::nullopt)), std::vector<std::string>{"none"});
  EXPECT_EQ(blobIds(store_->imageBlobsForAccount(std::nullopt)), std::vector<std::string>{"none"});

  // Each of these is refused with nullopt: a missing account, a missing id list, or an empty
  // parent list.
  for (auto result : {store_->blobsNeedingUpload(std::nullopt), store_->blobsNeedingDownload(std::nullopt),
                      store_->dirtyBlobsForAccount(std::nullopt),
                      store_->blobsForIds(std::vector<std::string>{"up0"}, std::nullopt),
                      store_->blobsForIds(std::nullopt, "u1"), store_->blobsForParentIds({}, "u1"),
                      store_->blobsForParentIds(std::vector<std::string>{"p"}, std::nullopt)})
    EXPECT_EQ(result, std::nullopt);
  // An empty account id is not refused; it only matches nothing.
  EXPECT_EQ(blobIds(store_->blobsNeedingUpload("")), std::vector<std::string>{});
}

TEST_F(NTRBlobStoreTest, BlobsOfParentsComeByParentThenNewestThenLargestSortValue) {
  const auto at = [](double seconds) { return Date::fromSecondsSince1970(seconds); };
  struct Row {
    const char* id;
    const char* parent;
    double created;
    std::int64_t sortValue;
    bool deleted;
  };
  for (const Row& row : {Row{"b-old", "p2", 100, 9, false}, Row{"b-new", "p2", 200, 1, false},
                         Row{"b-tie-low", "p2", 200, 0, false}, Row{"a-one", "p1", 50, 0, false},
                         Row{"gone", "p1", 300, 0, true}, Row{"elsewhere", "p3", 400, 0, false}}) {
    auto b = blob(row.id);
    b->setParentId(std::string(row.parent));
    b->setTimeCreated(at(row.created));
    b->setSortValue(row.sortValue);
    if (row.deleted) b->setTimeDeleted(at(1));
  }
  // p1 comes before p2 although p2 was asked first. Within p2, the two blobs created at 200 come
  // before the one at 100, and their tie goes to the larger sortValue (1 before 0). The deleted
  // blob and p3's blob are left out.
  EXPECT_EQ(blobIds(store_->blobsForParentIds(std::vector<std::string>{"p2", "p1"}, "u1")),
            (std::vector<std::string>{"a-one", "b-new", "b-tie-low", "b-old"}));
}

TEST_F(NTRBlobStoreTest, SavingAnImageWritesItUnchangedAndAReducedJpegCopy) {
  struct Case {
    int width, height;
    double screenScale;
    platform::PixelSize copyPixels;
    platform::PointSize copyPoints;
  };
  // The shorter side goes to 600 points. Example: 4000x3000 at scale 2 gives 600*2 = 1200 pixels
  // for the short side and 4000*1200/3000 = 1600 for the long one, which is 800x600 points. An
  // image whose shorter side is already within that (500x400, 600x2000 against 1200 pixels) is
  // kept, and its size in points equals its pixels.
  const Case cases[] = {
      {4000, 3000, 2, {1600, 1200}, {800, 600}},  // shorter side to 600 points, at 2 pixels a point
      {3000, 4000, 3, {1800, 2400}, {600, 800}},
      {1000, 1000, 1, {600, 600}, {600, 600}},
      {500, 400, 2, {500, 400}, {500, 400}},  // already small: copied at its own size
      {600, 2000, 2, {600, 2000}, {600, 2000}},
  };
  auto recorder = std::make_shared<Recorder>();
  store_->setDelegate(recorder);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    platform::setMainScreenOverride(platform::ScreenMetrics{375, 667, c.screenScale});
    const auto data = jpeg(c.width, c.height);
    const std::string clientId = "img" + std::to_string(c.width) + "x" + std::to_string(c.height);
    auto image = blob(clientId);
    const auto localPath = store_->saveContents(data, image);
    ASSERT_EQ(localPath, "u1/" + clientId);
    EXPECT_EQ(image->localPath(), localPath);
    EXPECT_EQ(recorder->saved.back(), image);
    EXPECT_EQ(contents(content(*localPath)), data);
    EXPECT_EQ(jpegSizeAt(copy(*localPath)), c.copyPixels);
    // The same size is computed without writing anything.
    EXPECT_EQ(NTRBlobStore::compressedImagePixelSize({c.width, c.height}, c.screenScale), c.copyPixels);

    // The returned image reports its size in points, which is the copy's pixels divided by the
    // screen scale.
    auto reduced = store_->compressImageWithData(data, *localPath, "u1");
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->size(), c.copyPoints);
  }
  EXPECT_EQ(recorder->saved.size(), std::size(cases));
}

TEST_F(NTRBlobStoreTest, AnImageWithItsOwnReducedCopyHasBothWrittenAsGivenAndBadIdsWriteNothing) {
  const Bytes picture = jpeg(900, 700);
  const Bytes reduced = jpeg(40, 30);
  auto written = store_->writeImageContents(picture, reduced, std::string("u1"), std::string("i1"));
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, "u1/i1");
  EXPECT_EQ(contents(content("u1/i1")), picture);
  // The reduced copy given is written as it is; no copy is made from the content.
  EXPECT_EQ(contents(copy("u1/i1")), reduced) << "written as given, not made from the content";

  const auto before = tree(container());
  auto refused = store_->writeImageContents(picture, reduced, std::string("u1"), std::string("../escape"));
  ASSERT_FALSE(refused);
  // A bad id is refused before anything is written, so the whole container is unchanged.
  EXPECT_EQ(tree(container()), before);
}

TEST_F(NTRBlobStoreTest, SavingAudioWritesNoCopyAndDataThatIsNoImageNoneEither) {
  auto audio = blob("a1", "u1", std::string(kBlobTypeAudio));
  // Audio gets no reduced copy, even when its bytes are a decodable JPEG.
  EXPECT_EQ(store_->saveContents(jpeg(800, 800), audio), "u1/a1");
  EXPECT_TRUE(platform::itemExists(content("u1/a1")));
  EXPECT_FALSE(platform::itemExists(copy("u1/a1")));

  auto broken = blob("b1");
  // Bytes that do not decode as an image are still saved as content, but they get no copy.
  EXPECT_EQ(store_->saveContents(bytes("not a picture"), broken), "u1/b1");
  EXPECT_EQ(contents(content("u1/b1")), bytes("not a picture"));
  EXPECT_FALSE(platform::itemExists(copy("u1/b1")));
  EXPECT_EQ(store_->compressImageWithData(bytes("not a picture"), "u1/b1", "u1"), std::nullopt);
}

// File names may be up to 255 bytes; the temporary name of an atomic write must not push a long
// client id past that.
TEST_F(NTRBlobStoreTest, ClientIdsUpToTheFileNameLimitAreSaved) {
  for (const std::size_t length : {232u, 233u, 255u}) {
    SCOPED_TRACE(length);
    const std::string clientId(length, 'c');
    auto image = blob(clientId);
    // Both the content and the copy must be saved under the id itself, up to 255 bytes.
    ASSERT_EQ(store_->saveContents(jpeg(700, 700), image), "u1/" + clientId);
    EXPECT_TRUE(platform::itemExists(content("u1/" + clientId)));
    EXPECT_TRUE(platform::itemExists(copy("u1/" + clientId)));
  }
}

TEST_F(NTRBlobStoreTest, AFailedWriteReturnsNothingAndLeavesTheBlobWithoutAPath) {
  auto recorder = std::make_shared<Recorder>();
  store_->setDelegate(recorder);
  // A folder where the file should go: the rename over it fails.
  ASSERT_TRUE(platform::createDirectory(content("u1/c1") / "in-the-way"));
  auto image = blob("c1");
  EXPECT_EQ(store_->saveContents(jpeg(700, 700), image), std::nullopt);
  EXPECT_FALSE(image->localPath());
  EXPECT_TRUE(recorder->saved.empty());
  EXPECT_FALSE(platform::itemExists(copy("u1/c1")));
  EXPECT_TRUE(log().contains("-[NTRBlobStore saveContents:forBlob:]", "Failed to write blob contents"));

  // An account folder that cannot be made: logged, nothing written.
  put(container() / "u2", bytes("a file, not a folder"));
  auto other = blob("c2", "u2");
  EXPECT_EQ(store_->saveContents(bytes("x"), other), std::nullopt);
  EXPECT_FALSE(other->localPath());
  EXPECT_TRUE(log().contains("-[NTRBlobStore ensureDirectoryExistenceForAccount:]", "Failed to create directory"));
}

TEST_F(NTRBlobStoreTest, IdsThatAreNotOneFileNameTouchNoFile) {
  // A scratch tree with files where the bad names would lead: none of them may change.
  put(container() / ".." / "x", bytes("outside"));
  put(container() / "x", bytes("container x"));
  put(container() / "u1" / "a" / "b", bytes("nested"));
  put(container() / "compressed" / "u1" / "a" / "b", bytes("nested copy"));
  put(documents() / "u1" / "a" / "b", bytes("old nested"));
  put(documents() / "x", bytes("old x"));
  // The tree is taken from the container's parent, so a write that escapes through ".." would show
  // up as well.
  const auto root = container().parent_path();
  const auto before = tree(root);

  // Each bad id is tried as a client id and as an account id. The last one holds an embedded NUL
  // byte, which is why it is built with an explicit length of 3.
  for (const std::string& bad : {std::string("../x"), std::string("a/b"), std::string("."), std::string(), std::string(".."),
                                std::string("a\0b", 3)}) {
    SCOPED_TRACE("id \"" + bad + "\"");
    auto byClient = blob(bad);
    EXPECT_EQ(store_->saveContents(jpeg(900, 900), byClient), std::nullopt);
    EXPECT_FALSE(byClient->localPath());
    auto byAccount = blob("fine", bad);
    EXPECT_EQ(store_->saveContents(jpeg(900, 900), byAccount), std::nullopt);
    EXPECT_FALSE(byAccount->localPath());
    EXPECT_FALSE(store_->ensureDirectoryExistenceForAccount(bad));
    EXPECT_FALSE(store_->ensureCompressedImagesDirectoryExistenceForAccount(bad));
    EXPECT_EQ(store_->compressImageWithData(jpeg(900, 900), "u1/" + bad, bad), std::nullopt);
  }
  // Paths another program may have stored: each must be exactly "<name>/<name>".
  for (const std::string bad : {"../x", "x", "u1/a/b", "/x", "u1/", "/u1", "u1/..", "./x", "u1//a", "", "u1/."}) {
    SCOPED_TRACE("localPath \"" + bad + "\"");
    auto stored = blob("stored");
    stored->setLocalPath(bad);
    EXPECT_EQ(store_->contentForBlob(stored), std::nullopt);
    EXPECT_EQ(store_->compressedImageForBlob(stored), std::nullopt);
    store_->deleteBlobContentsForBlob(stored);
    store_->deleteBlob(stored);
  }
  EXPECT_EQ(tree(root), before);
  EXPECT_TRUE(log().contains("-[NTRBlobStore saveContents:forBlob:]", "Refused the id \"../x\""));
  EXPECT_TRUE(log().contains("-[NTRBlobStore deleteBlobContentsForBlob:]", "Left the stored path \"u1/a/b\" alone"));
}

// A localPath is read from the store, where another program may have put anything: deleting a blob
// removes the files its own blobIds name, and nothing that its localPath names instead.
TEST_F(NTRBlobStoreTest, DeletingTakesOnlyTheBlobsOwnFilesWhateverItsPathSays) {
  put(container() / "Library" / "Preferences" / "group.com.zantor.Vell.plist", bytes("shared settings"));
  auto other = blob("c9");
  ASSERT_EQ(store_->saveContents(jpeg(700, 700), other), "u1/c9");  // another image's reduced copy
  // Each stored path names something that is not the blob's: the shared settings folder, or every
  // reduced copy of u1, including c9's.
  for (const std::string stored : {"Library/Preferences", "compressed/u1"}) {
    SCOPED_TRACE("localPath \"" + stored + "\"");
    auto image = blob("c1");
    ASSERT_EQ(store_->saveContents(jpeg(700, 700), image), "u1/c1");
    image->setLocalPath(stored);
    const auto before = tree(container());
    store_->deleteBlob(image);

    auto after = tree(container());
    EXPECT_FALSE(platform::itemExists(content("u1/c1")));
    EXPECT_FALSE(platform::itemExists(copy("u1/c1")));
    // The blob's own two files are put back into the after-tree, so any other difference fails the
    // comparison.
    after["u1/c1"] = before.at("u1/c1");
    after["compressed/u1/c1"] = before.at("compressed/u1/c1");
    EXPECT_EQ(after, before);
  }
  EXPECT_TRUE(platform::itemExists(copy("u1/c9")));
}

TEST_F(NTRBlobStoreTest, AFolderWhereABlobFileShouldBeIsLeftInPlace) {
  auto image = blob("c1");
  image->setLocalPath(std::string("u1/c1"));
  put(content("u1/c1") / "inside", bytes("not the blob's"));
  put(copy("u1/c1"), bytes("copy"));
  // The folder at the content's place is left with what is in it, and a failure is logged. The
  // reduced copy is still removed.
  store_->deleteBlobContentsForBlob(image);
  EXPECT_EQ(contents(content("u1/c1") / "inside"), bytes("not the blob's"));
  EXPECT_FALSE(platform::itemExists(copy("u1/c1")));
  EXPECT_TRUE(log().contains("-[NTRBlobStore deleteBlobContentsForBlob:]", "Failed to delete blob contents"));
}

// A folder on the way to a blob's files may be a link to a folder outside the container: deleting
// the blob removes its files everywhere else and nothing the link leads to.
TEST_F(NTRBlobStoreTest, DeletingABlobDoesNotFollowALinkedFolder) {
  const auto outside = container().parent_path() / "outside";
  const struct {
    fs::path linked;
    const char* outsideFile;
  } cases[] = {{container() / "u1", "c1"},
               {container() / "compressed", "u1/c1"},
               {container() / "compressed" / "u1", "c1"},
               {documents() / "u1", "c1"},
               {documents() / "compressed", "u1/c1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linked.string());
    const fs::path files[] = {content("u1/c1"), oldContent("u1/c1"), copy("u1/c1"), oldCopy("u1/c1")};
    for (const auto& file : files) put(file, bytes("the blob's"));
    put(outside / c.outsideFile, bytes("not the store's"));
    // Each case replaces one folder on the way with a link to the outside folder, which holds a
    // file where the blob's file would be.
    fs::remove_all(c.linked);
    fs::create_directory_symlink(outside, c.linked);

    auto image = blob("c1");
    image->setLocalPath(std::string("u1/c1"));
    store_->deleteBlobContentsForBlob(image);

    EXPECT_EQ(contents(outside / c.outsideFile), bytes("not the store's"));
    for (const auto& file : files) {
      // Files whose path runs through the link can only be reached through it, so they are
      // expected to stay. All the others must go.
      if (!file.string().starts_with(c.linked.string() + "/")) {
        EXPECT_FALSE(fs::exists(file)) << file;
      }
    }
    fs::remove(c.linked);
    fs::remove_all(outside);
  }
}

// A folder a blob's files go to may be a link to a folder outside the container that holds files
// of the same names: saving blobs, and moving files left in the old folder, replaces nothing there
// and adds nothing. What goes elsewhere is still written; the link is logged.
TEST_F(NTRBlobStoreTest, SavingAndMovingWriteNothingThroughALinkedFolder) {
  const auto outside = container().parent_path() / "outside";
  const struct {
    const char* linked;         // below the container
    const char* outsideFolder;  // below the link's target, where the store would write
    bool contentWritten;        // the content's folder is not behind the link
  } cases[] = {{"u1", "", false}, {"compressed", "u1", true}, {"compressed/u1", "", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linked);
    for (const char* name : {"c1", "c2"}) put(outside / c.outsideFolder / name, bytes("not the store's"));
    put(oldContent("u1/c3"), bytes("old bytes"));
    put(oldCopy("u1/c3"), jpeg(60, 40));
    fs::create_directories((container() / c.linked).parent_path());
    fs::create_directory_symlink(outside, container() / c.linked);
    const auto before = tree(outside);

    const auto saved = store_->saveContents(jpeg(700, 700), blob("c1"));
    EXPECT_EQ(saved.has_value(), c.contentWritten);
    const auto written =
        store_->writeImageContents(bytes("content"), jpeg(60, 40), std::string("u1"), std::string("c2"));
    EXPECT_EQ(written.ok(), c.contentWritten);
    auto old = blob("c3");
    old->setLocalPath(std::string("u1/c3"));
    // Reading moves the old content in, which works only when u1 is not behind the link.
    EXPECT_EQ(store_->contentForBlob(old).has_value(), c.contentWritten);
    (void)store_->compressedImageForBlob(old);

    EXPECT_EQ(tree(outside), before);
    EXPECT_TRUE(fs::is_symlink(container() / c.linked));
    // An old file that cannot move stays where it is.
    EXPECT_EQ(fs::exists(oldContent("u1/c3")), !c.contentWritten);
    // The old copy moves in unless the copy's folder is linked. In the u1 case it moves into the
    // unlinked compressed/u1.
    EXPECT_EQ(fs::exists(oldCopy("u1/c3")), std::string(c.linked).starts_with("compressed"));
    const std::string named = "symbolic link " + (container() / c.linked).string() + ":";
    const auto lines = log().lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.starts_with("-[NTRBlobStore ensure") && line.find(named) != std::string::npos;
    }));
    fs::remove(container() / c.linked);
    // Everything is cleared so the next case starts from empty folders.
    for (const fs::path& place : {outside, documents(), container() / "u1", container() / "compressed"})
      fs::remove_all(place);
  }
}

// A blob's content file or reduced copy, or a folder on the way to it, may be a link to a file or
// folder outside the container (another program put it there). Nothing outside is read: the content
// reads as missing, a reduced copy counts as missing and is made again from the content where it
// can be written, and nothing outside changes. Each link is logged once, however often it is met.
TEST_F(NTRBlobStoreTest, ReadsFollowNoLinkToTheContentOrTheReducedCopy) {
  const auto outside = container().parent_path() / "outside";
  const struct {
    const char* linked;       // below the container
    const char* outsideFile;  // below the link's target, where a read through the link would land
    bool content;             // the link is on the content's way, not the copy's
  } cases[] = {{"u1/c1", "", true},
               {"u1", "c1", true},
               {"compressed/u1/c1", "", false},
               {"compressed/u1", "c1", false},
               {"compressed", "u1/c1", false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linked);
    auto image = blob("c1", "u1");
    ASSERT_EQ(store_->saveContents(jpeg(90, 60), image), "u1/c1");
    image->setWidth(90);
    image->setHeight(60);
    const auto target = outside / std::to_string(n++);
    const bool linksAFile = std::string(c.outsideFile).empty();
    // A 30x20 picture outside, so a read that went through the link would show up as a different
    // picture from the blob's 90x60.
    put(linksAFile ? target : target / c.outsideFile, jpeg(30, 20));  // readable as a copy, and not the content
    const fs::path link = container() / c.linked;
    fs::remove_all(link);
    if (linksAFile)
      fs::create_symlink(target, link);
    else
      fs::create_directory_symlink(target, link);
    const auto before = tree(outside);

    // Read twice, so the check below proves the link is logged only once.
    for (int read = 0; read < 2; ++read) {
      auto content = store_->readContentsForBlob(image);
      if (c.content) {
        ASSERT_FALSE(content);
        // A link on the content's way is reported as the POSIX ELOOP error.
        EXPECT_TRUE(content.error().is(platform::kPosixErrorDomain, ELOOP)) << content.error().description();
        EXPECT_EQ(store_->contentForBlob(image), std::nullopt);
      } else {
        ASSERT_TRUE(content) << content.error().description();
        EXPECT_EQ(*content, jpeg(90, 60));
      }
      auto reduced = store_->compressedImageForBlob(image);
      // The copy may come back as nothing when its own place is linked. When it does come back, it
      // must be made from the blob's content.
      if (reduced) {
        EXPECT_EQ(reduced->pixelSize(), (platform::PixelSize{90, 60})) << "the blob's own picture";
      }
    }

    EXPECT_EQ(tree(outside), before);
    const std::string named = "symbolic link " + link.string() + ":";
    const auto lines = log().lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                              return line.find("Failed to read a blob file") != std::string::npos &&
                                     line.find(named) != std::string::npos;
                            }),
              1);
    fs::remove(link);
    for (const fs::path& place : {container() / "u1", container() / "compressed"}) fs::remove_all(place);
  }
}

TEST_F(NTRBlobStoreTest, AFileLargerThanTheBoundIsNotRead) {
  auto image = blob("c1");
  ASSERT_EQ(store_->saveContents(jpeg(90, 60), image), "u1/c1");
  // resize_file makes a sparse file, so the test does not write its whole size. One byte past the
  // bound fails with EFBIG; exactly the bound is read in full.
  fs::resize_file(content("u1/c1"), kNTRBlobFileMaximumBytes + 1);  // sparse
  auto tooLarge = store_->readContentsForBlob(image);
  ASSERT_FALSE(tooLarge);
  EXPECT_TRUE(tooLarge.error().is(platform::kPosixErrorDomain, EFBIG)) << tooLarge.error().description();
  fs::resize_file(content("u1/c1"), kNTRBlobFileMaximumBytes);
  auto atTheBound = store_->readContentsForBlob(image);
  ASSERT_TRUE(atTheBound) << atTheBound.error().description();
  EXPECT_EQ(atTheBound->size(), kNTRBlobFileMaximumBytes);
}

TEST_F(NTRBlobStoreTest, ContentLeftInTheOldFolderMovesIntoTheContainerOnFirstRead) {
  auto image = blob("c1");
  image->setLocalPath("u1/c1");
  EXPECT_EQ(store_->contentForBlob(image), std::nullopt);  // nowhere yet

  put(oldContent("u1/c1"), bytes("old bytes"));
  // The first read moves the file: it leaves the old folder and is found in the container on the
  // next read.
  EXPECT_EQ(store_->contentForBlob(image), bytes("old bytes"));
  EXPECT_FALSE(platform::itemExists(oldContent("u1/c1")));
  EXPECT_EQ(contents(content("u1/c1")), bytes("old bytes"));
  EXPECT_EQ(store_->contentForBlob(image), bytes("old bytes"));

  // A move that fails gives nothing and leaves the old file.
  auto blocked = blob("c2", "u2");
  blocked->setLocalPath("u2/c2");
  put(oldContent("u2/c2"), bytes("stays"));
  // A file where u2's folder belongs blocks the move: the read gives nothing, and the old file
  // stays where it was.
  put(container() / "u2", bytes("a file where the account folder goes"));
  EXPECT_EQ(store_->contentForBlob(blocked), std::nullopt);
  EXPECT_TRUE(platform::itemExists(oldContent("u2/c2")));

  EXPECT_EQ(store_->contentForBlob(blob("c3")), std::nullopt);  // no local path
}

TEST_F(NTRBlobStoreTest, TheReducedCopyIsReadMadeWhenMissingAndRemadeWhenStale) {
  auto image = blob("c1");
  ASSERT_EQ(store_->saveContents(jpeg(1800, 1200), image), "u1/c1");
  image->setWidth(1800);
  image->setHeight(1200);
  auto cached = store_->compressedImageForBlob(image);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->pixelSize(), (platform::PixelSize{1800, 1200}));

  // A square copy of a blob that is not square is stale: it is made again from the content.
  put(copy("u1/c1"), jpeg(50, 50));
  auto rebuilt = store_->compressedImageForBlob(image);
  ASSERT_TRUE(rebuilt);
  // At scale 2, the 1800x1200 content's short side is already 1200 pixels, so the copy is rebuilt
  // at full size and reports 900x600 points.
  EXPECT_EQ(rebuilt->size(), (platform::PointSize{900, 600}));
  EXPECT_EQ(jpegSizeAt(copy("u1/c1")), (platform::PixelSize{1800, 1200}));

  // A square copy of a square blob is what it is.
  image->setHeight(1800);
  put(copy("u1/c1"), jpeg(50, 50));
  // Only a square copy of a blob that is not square counts as stale. Once the blob is square, the
  // 50x50 copy is kept.
  EXPECT_EQ(store_->compressedImageForBlob(image)->pixelSize(), (platform::PixelSize{50, 50}));

  // Missing: made from the content. An old copy is moved in first.
  ASSERT_TRUE(platform::removeItem(copy("u1/c1")));
  EXPECT_EQ(store_->compressedImageForBlob(image)->pixelSize(), (platform::PixelSize{1800, 1200}));
  ASSERT_TRUE(platform::removeItem(copy("u1/c1")));
  put(oldCopy("u1/c1"), jpeg(60, 40));
  // The old copy is moved in and used as it is, although 60x40 is not square.
  EXPECT_EQ(store_->compressedImageForBlob(image)->pixelSize(), (platform::PixelSize{60, 40}));
  EXPECT_FALSE(platform::itemExists(oldCopy("u1/c1")));

  // No content to make it from.
  auto lost = blob("c2");
  lost->setLocalPath("u1/c2");
  EXPECT_EQ(store_->compressedImageForBlob(lost), std::nullopt);
}

TEST_F(NTRBlobStoreTest, DeletingRemovesTheRowAndEveryFileOfTheBlob) {
  auto image = blob("c1");
  image->setParentId(std::string("p1"));
  ASSERT_EQ(store_->saveContents(jpeg(700, 700), image), "u1/c1");
  put(oldContent("u1/c1"), bytes("old"));
  put(oldCopy("u1/c1"), bytes("old copy"));
  auto sibling = blob("c2");
  sibling->setParentId(std::string("p1"));
  auto otherParent = blob("c3");
  otherParent->setParentId(std::string("p2"));
  ASSERT_EQ(store_->saveContents(bytes("keep"), otherParent), "u1/c3");
  auto otherAccount = blob("c4", "u2");
  otherAccount->setParentId(std::string("p1"));
  ASSERT_FALSE(manager_->saveChanges());

  // Only u1's blobs under p1 go. Their files are removed from all four places: content and copy,
  // in the container and in the old folder. c4, under p1 but in u2, stays.
  store_->deleteBlobsForParentId("p1", "u1");
  for (const auto& path : {content("u1/c1"), copy("u1/c1"), oldContent("u1/c1"), oldCopy("u1/c1")})
    EXPECT_FALSE(platform::itemExists(path)) << path;
  EXPECT_TRUE(platform::itemExists(content("u1/c3")));
  EXPECT_EQ(sortedIds(blobIds(store_->fetchBlobsWithPredicate(std::nullopt, {}))), (std::vector<std::string>{"c3", "c4"}));

  // The rows go from the file only when the caller saves.
  auto other = makeStore(false);
  // The deleted rows remain in the file until this manager saves.
  EXPECT_EQ(blobIds(other->blobStore()->fetchBlobsWithPredicate(std::nullopt, {})).size(), 4u);
  ASSERT_FALSE(manager_->saveChanges());
  other = makeStore(false);
  EXPECT_EQ(blobIds(other->blobStore()->fetchBlobsWithPredicate(std::nullopt, {})).size(), 2u);

  // Removes the account's rows and their files alike, here c3's content.
  store_->deleteBlobsForAccount("u1");
  EXPECT_EQ(blobIds(store_->fetchBlobsWithPredicate(std::nullopt, {})), std::vector<std::string>{"c4"});
  EXPECT_FALSE(platform::itemExists(content("u1/c3")));
}

TEST_F(NTRBlobStoreTest, ExistenceRefreshesAndKeepsPendingChanges) {
  auto image = blob("c1");
  ASSERT_FALSE(manager_->saveChanges());
  const auto id = image->objectId();
  EXPECT_EQ(store_->blobForObjectId(id), image);

  {
    auto other = makeStore(false);
    auto theirs = other->blobStore()->blobsForIds(std::vector<std::string>{"c1"}, "u1")->at(0);
    theirs->setMediaId("m1");
    ASSERT_FALSE(other->saveChanges());
  }
  image->setUploadState(NTRBlobUploadStateUploaded);
  // The check refreshes the blob from the file: it picks up the other program's mediaId and keeps
  // this context's unsaved upload state.
  EXPECT_TRUE(store_->checkBlobExistence(image));
  EXPECT_EQ(image->mediaId(), "m1");
  EXPECT_EQ(image->uploadState(), NTRBlobUploadStateUploaded);
  ASSERT_FALSE(manager_->saveChanges());

  {
    auto other = makeStore(false);
    other->blobStore()->deleteBlob(other->blobStore()->blobsForIds(std::vector<std::string>{"c1"}, "u1")->at(0));
    ASSERT_FALSE(other->saveChanges());
  }
  // Once another program has deleted the row, the check fails and the object id no longer
  // resolves. A null blob also fails the check.
  EXPECT_FALSE(store_->checkBlobExistence(image));
  EXPECT_EQ(store_->blobForObjectId(id), nullptr);
  EXPECT_FALSE(store_->checkBlobExistence(nullptr));
}

}  // namespace
