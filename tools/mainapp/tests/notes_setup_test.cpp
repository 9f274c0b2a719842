// The stand-in main app adds notes, lists and images that the extensions' store stack then reads.
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/image.h"
#include "platform/security/digest.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Store/NTRStoreManager.h"
#include "tools/mainapp/tests/mainapp_fixture.h"

namespace {

using mainapp_test::Outcome;

namespace fs = std::filesystem;

// Each test in the fixture runs the main app with VELL_SCREEN_SCALE set to 2 and writes its own
// picture files into folder_ through picture().
class AddNoteTest : public mainapp_test::MainAppFixture {
 protected:
  AddNoteTest() { ::setenv("VELL_SCREEN_SCALE", "2", 1); }

  // A picture file of that size.
  std::string picture(const std::string& name, int width, int height, bool png = false) {
    // The blank image has the requested pixel size. It is encoded as PNG when png is set and as
    // JPEG at quality 0.8 otherwise, so the file's content depends only on the size and the
    // format.
    auto image = platform::Image::blank({width, height});
    auto data = png ? image->pngData() : image->jpegData(0.8);
    const auto path = folder_ / name;
    // A failed write only marks the test as failed. The path is still returned, so the caller goes
    // on with a file that may be missing.
    EXPECT_TRUE(platform::writeFileAtomically(path, *data));
    return path.string();
  }

};

TEST_F(AddNoteTest, NotesListsAndImagesLandInTheStoreAndTheContainer) {
  const auto big = picture("big.jpg", 2000, 1500);
  const auto small = picture("small.png", 300, 200, true);
  // One run chains four commands. n1 has a single item and no image. n2 has two items, each
  // followed by an image. n3 has no --item at all.
  auto run = mainApp("add-account u1 a@example.com add-note u1 n1 'First note' --item 'only text' "
                     "add-note u1 n2 Groceries --item milk --image " + big + " --item eggs --image " + small +
                     " add-note u1 n3 Empty");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Added NOTE n1 to account u1 (1 item, 0 images)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Added LIST n2 to account u1 (2 items, 2 images)"), std::string::npos) << run.output;

  auto manager = openStore();
  // The notes come back highest sort value first, so index 0 is the last note added.
  auto notes = manager->nodeStore()->activeNodesForAccount("u1");
  ASSERT_TRUE(notes);
  ASSERT_EQ(notes->size(), 3u);
  // Each new note one gap above the account's top note.
  const auto n3 = notes->at(0), n2 = notes->at(1), n1 = notes->at(2);
  // The first note of an empty account sorts at 0, and each later note adds one gap. With three
  // notes this gives n1 = 0, n2 = kNodeSortValueGap and n3 = 2 * kNodeSortValueGap.
  EXPECT_EQ(n1->sortValue(), 0);
  EXPECT_EQ(n2->sortValue(), kNodeSortValueGap);
  EXPECT_EQ(n3->sortValue(), 2 * kNodeSortValueGap);

  EXPECT_EQ(n1->clientId(), "n1");
  EXPECT_EQ(n1->type(), kNodeTypeNote);
  EXPECT_EQ(n1->title(), "First note");
  ASSERT_EQ(n1->listItems().size(), 1u);
  EXPECT_EQ(n1->listItems()[0]->text(), "only text");
  // A note added without any --item still gets one item, whose text is empty.
  EXPECT_EQ(n3->type(), kNodeTypeNote);
  ASSERT_EQ(n3->listItems().size(), 1u);
  EXPECT_EQ(n3->listItems()[0]->text(), "");

  // n2 was added with two items and two images and becomes a LIST, while the single-item notes
  // stay NOTE.
  EXPECT_EQ(n2->type(), kNodeTypeList);
  ASSERT_EQ(n2->listItems().size(), 2u);
  EXPECT_EQ(n2->listItems()[0]->text(), "milk");
  EXPECT_EQ(n2->listItems()[1]->text(), "eggs");
  // Each list item records its note's client id as its parent id.
  EXPECT_EQ(n2->listItems()[0]->parentId(), "n2");
  ASSERT_EQ(n2->blobs().size(), 2u);

  // Made as on the device: dirty and waiting to be sent, images waiting for upload.
  EXPECT_EQ(n2->isDirty(), true);
  EXPECT_EQ(n2->localClientVersion(), 2);
  EXPECT_TRUE(n2->timeUserEdited());
  // Four dirty items in all: one from n1, two from n2 and the empty one from n3.
  EXPECT_EQ(manager->nodeStore()->dirtyListItemsForAccount("u1")->size(), 4u);
  auto uploads = manager->blobStore()->blobsNeedingUpload("u1");
  ASSERT_TRUE(uploads);
  EXPECT_EQ(uploads->size(), 2u);

  std::shared_ptr<NTRBlob> jpeg, png;
  // Any blob whose type is not image/jpeg lands in png. If both blobs had the same type, one
  // pointer would stay null and the next assertion fails.
  for (const auto& blob : n2->blobs()) (blob->mimetype() == "image/jpeg" ? jpeg : png) = blob;
  ASSERT_TRUE(jpeg && png);
  EXPECT_EQ(jpeg->width(), 2000);
  EXPECT_EQ(jpeg->height(), 1500);
  EXPECT_EQ(jpeg->blobType(), kBlobTypeImage);
  // The blob is stored under a folder named after the account id, with the blob's own client id as
  // the file name.
  EXPECT_EQ(jpeg->localPath(), "u1/" + *jpeg->clientId());
  // The stored content is the picture file byte for byte.
  EXPECT_EQ(*manager->blobStore()->contentForBlob(jpeg), *platform::readFile(big));
  // The JPEG also gets a smaller copy under compressed/ at the same relative path. 2000x1500 comes
  // out as 1600x1200, which keeps the 4:3 shape.
  auto copy = platform::Image::decodeFile(container() / "compressed" / *jpeg->localPath());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->pixelSize(), (platform::PixelSize{1600, 1200}));
  // The PNG is kept as it was read, and no compressed copy of it is checked.
  EXPECT_EQ(*manager->blobStore()->contentForBlob(png), *platform::readFile(small));
}

TEST_F(AddNoteTest, WhatCannotBeAddedIsRefusedAndNothingIsAdded) {
  // Note n1 already exists so that the duplicate case below has something to collide with.
  ASSERT_EQ(mainApp("add-account u1 a@example.com add-note u1 n1 Title").status, 0);
  const auto good = picture("good.jpg", 100, 100);
  // The file has four bytes that form no image, so only its content, not its name, marks it as
  // bad.
  ASSERT_TRUE(platform::writeFileAtomically(folder_ / "bad.jpg", platform::Bytes{'n', 'o', 'p', 'e'}));

  struct Case {
    std::string arguments;
    int status;
    std::string message;
  };
  // Data that cannot be added exits with 1, and a malformed command line exits with 64. The third
  // case names a good image before the bad one, so the refusal must also drop the image that was
  // already accepted.
  const Case cases[] = {
      {"add-note u2 n2 Title", 1, "There is no account u2"},
      {"add-note u1 n1 Again", 1, "already has a note n1"},
      {"add-note u1 n2 Title --image " + good + " --image " + (folder_ / "bad.jpg").string(), 1, "is not a JPEG or PNG image"},
      {"add-note u1 n2 Title --image " + (folder_ / "missing.jpg").string(), 1, "Cannot read the image"},
      {"add-note ../u1 n2 Title", 1, "cannot be a file name"},
      {"add-note u1 '' Title", 1, "needs a client id"},
      {"add-note u1 n2", 64, "usage:"},
      {"add-note u1 n2 Title --item", 64, "usage:"},
  };
  // Each case is a separate run, so each refusal is checked on its own against the store that
  // holds only n1.
  for (const auto& c : cases) {
    auto run = mainApp(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
  }
  auto manager = openStore();
  // Only n1 exists, so no refused case added a note.
  EXPECT_EQ(manager->nodeStore()->fetchNodesWithName("TopLevelNode", std::nullopt, {})->size(), 1u);
  // No blob exists at all, not even one from good.jpg.
  EXPECT_EQ(manager->blobStore()->fetchBlobsWithPredicate(std::nullopt, {})->size(), 0u);
  // No account folder was made, so no picture was copied into the container either.
  EXPECT_FALSE(platform::itemExists(container() / "u1"));
}

TEST_F(AddNoteTest, ShowNotesPrintsTheNotesAsTheStoreHoldsThem) {
  const auto photo = picture("photo.png", 30, 20, true);
  // n1's title holds double quotes and its first item holds a real newline. With two items and an
  // image it is a LIST, and label-note attaches l1 to it. n2 gets the single empty item.
  auto run = mainApp("add-account u1 a@example.com add-label u1 l1 Work add-note u1 n1 'Trip \"A\"' --item 'line one\nline two' "
                     "--item second --image " + photo + " label-note u1 n1 l1 add-note u1 n2 Plain show-notes u1");
  ASSERT_EQ(run.status, 0) << run.output;
  auto content = platform::readFile(photo);
  ASSERT_TRUE(content);
  // Newest note first. Titles and items are quoted with quotes and newlines escaped. The image
  // line gives the type, the size, the byte count and the lowercase-hex SHA-256 of the file.
  const std::string expected =
      "Account u1 (a@example.com): 2 notes\n"
      "  n2 NOTE \"Plain\", dirty, server id (none)\n"
      "    item \"\"\n"
      "  n1 LIST \"Trip \\\"A\\\"\", dirty, server id (none)\n"
      "    item \"line one\\nline two\"\n"
      "    item \"second\"\n"
      "    label \"Work\"\n"
      "    IMAGE image/png 30x20, " + std::to_string(content->size()) + " bytes, sha256 " +
      platform::lowercaseHex(platform::sha256(*content)) + ", not uploaded, media id (none)\n";
  EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;

  // An unknown account exits with 1 and names the account.
  auto unknown = mainApp("show-notes u9");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.output.find("There is no account u9 in the store."), std::string::npos) << unknown.output;
}

}  // namespace
