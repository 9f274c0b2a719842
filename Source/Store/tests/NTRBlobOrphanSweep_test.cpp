// The sweep of orphan blob files when a store opens, and the claims that keep two programs from
// the same work.
#include "Source/Store/NTRBlobOrphanSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "Source/Model/tests/NTRTestSupport.h"
#include "Source/Store/NTRAccountStore.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRBlobUploadRecord.h"
#include "Source/Store/NTRWorkClaim.h"
#include "platform/base/date.h"

namespace {

namespace fs = std::filesystem;

class NTRBlobOrphanSweepTest : public ntr_test::NTRStoreTest {
 protected:
  void SetUp() override {
    auto store = makeStore();
    ASSERT_TRUE(store->accountStore()->createAccountWithId("acct", "a@example.com"));
    auto blob = store->blobStore()->createNewBlob();
    blob->initializeNewNode();
    blob->setClientId(std::string("kept"));
    blob->setAccountId(std::string("acct"));
    blob->setBlobType(std::string("AUDIO"));
    ASSERT_TRUE(store->blobStore()->saveContents(platform::Bytes{1, 2, 3}, blob));
    ASSERT_FALSE(store->saveChanges());
    write("acct/orphan");
    write("compressed/acct/orphan");
    write("acct/.tmp-0123456789abcdef");  // an atomic write cut short
    write(".uploads/acct/kept");           // the recorded media upload of a blob
    write(".uploads/acct/orphan");         // ... of a blob that is gone
    write("Library/VendorIdentifier");     // not an account's folder
    write("stranger/orphan");              // no account of the store
  }

  void write(const std::string& relative) {
    fs::create_directories((container() / relative).parent_path());
    std::ofstream(container() / relative) << "x";
  }
  bool exists(const std::string& relative) const { return fs::exists(container() / relative); }
  // Opens the store as a program does, `secondsLater` after now.
  void openLater(double secondsLater) {
    fixClock(platform::Date::now().secondsSince1970() + secondsLater);
    makeStore();
    platform::setCurrentClock(nullptr);
  }
};

TEST_F(NTRBlobOrphanSweepTest, OpeningAStoreRemovesOldFilesNoRowNamesAndNothingElse) {
  openLater(NTRBlobOrphanSweep::kSafeAgeSeconds - 60);
  EXPECT_TRUE(exists("acct/orphan")) << "young: a save may still be under way";
  EXPECT_TRUE(exists("acct/.tmp-0123456789abcdef"));

  openLater(NTRBlobOrphanSweep::kSafeAgeSeconds + 60);
  EXPECT_FALSE(exists("acct/orphan"));
  EXPECT_FALSE(exists("compressed/acct/orphan"));
  EXPECT_FALSE(exists("acct/.tmp-0123456789abcdef"));
  EXPECT_TRUE(exists("acct/kept"));
  EXPECT_FALSE(exists(".uploads/acct/orphan"));
  EXPECT_TRUE(exists(".uploads/acct/kept"));
  EXPECT_TRUE(exists("Library/VendorIdentifier"));
  EXPECT_TRUE(exists("stranger/orphan"));
  EXPECT_TRUE(exists("VellStore.sqlite"));
}

TEST_F(NTRBlobOrphanSweepTest, ASweepClaimedByAnotherProgramIsSkipped) {
  auto other = NTRWorkClaim::claimOrphanSweep();
  ASSERT_TRUE(other);
  openLater(NTRBlobOrphanSweep::kSafeAgeSeconds + 60);
  EXPECT_TRUE(exists("acct/orphan"));
  other.reset();
  openLater(NTRBlobOrphanSweep::kSafeAgeSeconds + 60);
  EXPECT_FALSE(exists("acct/orphan"));
}

TEST_F(NTRBlobOrphanSweepTest, AClaimIsRefusedWhileHeldAndItsFileGoesWithIt) {
  auto first = NTRWorkClaim::claimUpload("acct", "kept");
  ASSERT_TRUE(first);
  EXPECT_FALSE(NTRWorkClaim::claimUpload("acct", "kept")) << "held";
  EXPECT_TRUE(NTRWorkClaim::claimUpload("acct", "other")) << "another blob is free";
  EXPECT_FALSE(NTRWorkClaim::claimUpload("acct", "../kept")) << "not a file name";
  first.reset();
  EXPECT_FALSE(exists(".claims/acct/kept"));
  EXPECT_TRUE(NTRWorkClaim::claimUpload("acct", "kept"));

  // A claim file whose holder was killed holds no lock: the next sweep takes it away.
  write(".claims/acct/killed");
  makeStore();
  EXPECT_FALSE(exists(".claims/acct/killed"));
}

// A change of the store, and a sync pass of an account, wait while another program holds their turn
// and get it once that ends; a turn that does not come in time, or whose claim cannot be made, is
// refused. The two turns are apart, and so are two accounts' sync turns.
TEST_F(NTRBlobOrphanSweepTest, ATurnIsWaitedForAndRefusedOnlyWhenItCannotComeInTime) {
  struct Turn {
    const char* name;
    std::function<std::unique_ptr<NTRWorkClaim>(double)> wait;
    void (*setWaitHook)(std::function<void()>);
  };
  const Turn turns[] = {
      {"store changes", NTRWorkClaim::waitForStoreChanges, NTRWorkClaim::setStoreChangesWaitHookForTesting},
      {"sync of acct",
       [](double seconds) {
         auto turn = NTRWorkClaim::waitForSyncTurn("acct", seconds);
         return turn ? std::move(*turn) : nullptr;
       },
       NTRWorkClaim::setSyncTurnWaitHookForTesting},
  };
  for (const auto& turn : turns) {
    SCOPED_TRACE(turn.name);
    auto first = turn.wait(0);
    ASSERT_TRUE(first);
    EXPECT_FALSE(turn.wait(0)) << "held, and no time to wait";
    EXPECT_TRUE(NTRWorkClaim::waitForSyncTurn("other-acct", 0)) << "another account's sync turn is apart";
    for (const auto& otherTurn : turns) {
      if (&otherTurn != &turn) {
        EXPECT_TRUE(otherTurn.wait(0)) << "the other kind of turn is apart";
      }
    }

    std::promise<void> waiting;
    int waits = 0;
    turn.setWaitHook([&] {
      if (waits++ == 0) waiting.set_value();
    });
    auto second = std::async(std::launch::async, [&turn] { return turn.wait(20) != nullptr; });
    waiting.get_future().wait();
    first.reset();
    EXPECT_TRUE(second.get()) << "the turn came once the holder let go";
    turn.setWaitHook(nullptr);
    EXPECT_EQ(waits, 1);
  }
  EXPECT_FALSE(NTRWorkClaim::waitForSyncTurn("..", 20)) << "an account id that is no file name";

  // A link where the claims live: refused at once, without waiting for a turn that cannot come.
  fs::remove_all(container() / ".claims");
  const auto outside = container().parent_path() / "outside-claims";
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, container() / ".claims");
  for (const auto& turn : turns) EXPECT_FALSE(turn.wait(20)) << turn.name;
  EXPECT_TRUE(fs::is_empty(outside));
}

// A folder the sweep walks, replaced by a link to a folder outside the container that holds, where
// the sweep would look, a file no row names, last changed an hour ago.
struct LinkedFolder {
  const char* linked;       // below the container
  const char* outsideFile;  // below the link's target
};

void PrintTo(const LinkedFolder& place, std::ostream* out) { *out << place.linked; }

class NTRBlobOrphanSweepLinkTest : public NTRBlobOrphanSweepTest, public ::testing::WithParamInterface<LinkedFolder> {};

TEST_P(NTRBlobOrphanSweepLinkTest, TheSweepDoesNotLeaveTheContainerThroughALinkedFolder) {
  const auto [linked, outsideFile] = GetParam();
  write(".claims/acct/killed");  // an upload claim whose holder was killed
  const auto outside = container().parent_path() / "outside";
  fs::create_directories((outside / outsideFile).parent_path());
  std::ofstream(outside / outsideFile) << "not the store's";
  fs::last_write_time(outside / outsideFile, fs::file_time_type::clock::now() - std::chrono::hours(1));
  fs::remove_all(container() / linked);
  fs::create_directory_symlink(outside, container() / linked);

  openLater(NTRBlobOrphanSweep::kSafeAgeSeconds + 60);

  EXPECT_TRUE(fs::exists(outside / outsideFile));
  // The orphans in the container's own folders still go, unless the sweep's own claim is behind the
  // link: then the sweep waits for a later run.
  const bool swept = std::string(linked) != ".claims";
  for (const std::string orphan :
       {"acct/orphan", "compressed/acct/orphan", "acct/.tmp-0123456789abcdef", ".uploads/acct/orphan", ".claims/acct/killed"}) {
    if (!orphan.starts_with(std::string(linked) + "/")) {
      EXPECT_EQ(exists(orphan), !swept) << orphan;
    }
  }
  // The link is reported once, and left.
  int reports = 0;
  for (const auto& line : log().lines())
    if (line.find((container() / linked).string() + ":") != std::string::npos) ++reports;
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(fs::is_symlink(container() / linked));
}

INSTANTIATE_TEST_SUITE_P(Folders, NTRBlobOrphanSweepLinkTest,
                         ::testing::Values(LinkedFolder{"acct", "orphan"}, LinkedFolder{"compressed", "acct/orphan"},
                                           LinkedFolder{"compressed/acct", "orphan"},
                                           LinkedFolder{".uploads", "acct/orphan"}, LinkedFolder{".uploads/acct", "orphan"},
                                           LinkedFolder{".claims", "acct/killed"}));

// A place of the claims replaced by a link to something outside the container, where a claim
// file of the same name (left by a killed holder) already is: no claim is made, taken or removed
// through the link, so the work waits, and the link is logged once however often the work is tried.
struct LinkedClaim {
  const char* linked;       // below the container
  const char* outsideFile;  // below the link's target (the target itself when empty)
  bool sweep;               // the orphan sweep's claim, else the upload of acct/kept
};

void PrintTo(const LinkedClaim& place, std::ostream* out) { *out << place.linked << (place.sweep ? " (sweep)" : ""); }

class NTRWorkClaimLinkTest : public ntr_test::NTRStoreTest, public ::testing::WithParamInterface<LinkedClaim> {};

TEST_P(NTRWorkClaimLinkTest, AClaimIsNeitherMadeNorRemovedThroughALink) {
  const auto [linked, outsideFile, sweep] = GetParam();
  const auto outside = container().parent_path() / "outside";
  const auto victim = std::string(outsideFile).empty() ? outside / "victim" : outside / outsideFile;
  fs::create_directories(victim.parent_path());
  std::ofstream(victim) << "not the store's";
  fs::create_directories((container() / linked).parent_path());
  if (std::string(outsideFile).empty()) {
    fs::create_symlink(victim, container() / linked);
  } else {
    fs::create_directory_symlink(outside, container() / linked);
  }
  const auto outsideEntries = [&] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
  };
  const auto before = outsideEntries();

  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto claim = sweep ? NTRWorkClaim::claimOrphanSweep() : NTRWorkClaim::claimUpload("acct", "kept");
    EXPECT_FALSE(claim) << "attempt " << attempt;
  }

  std::ifstream kept(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not the store's");
  EXPECT_EQ(outsideEntries(), before) << "nothing new outside";
  EXPECT_TRUE(fs::is_symlink(container() / linked));
  int reports = 0;
  for (const auto& line : log().lines())
    if (line.find("symbolic link " + (container() / linked).string() + ":") != std::string::npos) ++reports;
  EXPECT_EQ(reports, 1);
}

INSTANTIATE_TEST_SUITE_P(Places, NTRWorkClaimLinkTest,
                         ::testing::Values(LinkedClaim{".claims", ".sweep", true},
                                           LinkedClaim{".claims", "acct/kept", false},
                                           LinkedClaim{".claims/acct", "kept", false},
                                           LinkedClaim{".claims/acct/kept", "", false},
                                           LinkedClaim{".claims/.sweep", "", true}));

// Only regular files are orphans: a link in an account's folder, to a file of the store or to one
// outside, is left, and what it points at too.
TEST_F(NTRBlobOrphanSweepTest, ALinkAmongTheFilesIsNotRemovedNorRemovedThrough) {
  fs::create_symlink(container() / "acct" / "orphan", container() / "acct" / "toOrphan");
  fs::create_symlink(container() / "acct" / "kept", container() / "compressed" / "acct" / "toKept");
  fs::create_symlink(container() / "acct" / "gone", container() / "acct" / "dangling");
  openLater(NTRBlobOrphanSweep::kSafeAgeSeconds + 60);
  EXPECT_TRUE(fs::is_symlink(container() / "acct" / "toOrphan"));
  EXPECT_TRUE(fs::is_symlink(container() / "compressed" / "acct" / "toKept"));
  EXPECT_TRUE(fs::is_symlink(container() / "acct" / "dangling"));
  EXPECT_TRUE(exists("acct/kept"));
  EXPECT_FALSE(exists("acct/orphan"));
}

// A blob's upload record behind a linked records folder is neither read, written nor removed: the
// file of the same name outside stays as it was, and nothing new appears there.
class NTRBlobUploadRecordLinkTest : public ntr_test::NTRStoreTest {};

TEST_F(NTRBlobUploadRecordLinkTest, ARecordBehindALinkedFolderIsNeitherReadWrittenNorRemoved) {
  for (const std::string linked : {".uploads", ".uploads/acct"}) {
    SCOPED_TRACE(linked);
    fs::remove_all(container() / ".uploads");
    const auto outside = container().parent_path() / "outside-records";
    const auto outsideFile = outside / (linked == ".uploads" ? "acct/kept" : "kept");
    fs::remove_all(outside);
    fs::create_directories(outsideFile.parent_path());
    const std::string stored = R"({"location":"https://localhost/upload/1","serverId":"s1","length":3})";
    std::ofstream(outsideFile) << stored;
    fs::create_directories((container() / linked).parent_path());
    fs::create_directory_symlink(outside, container() / linked);

    EXPECT_FALSE(NTRBlobUploadRecord::read("acct", "kept"));
    const auto location = platform::Url::parse("https://localhost/upload/2");
    ASSERT_TRUE(location);
    EXPECT_FALSE(NTRBlobUploadRecord::write("acct", "kept", {*location, "s2", 4}));
    EXPECT_FALSE(NTRBlobUploadRecord::write("acct", "new", {*location, "s2", 4}));
    NTRBlobUploadRecord::remove("acct", "kept");

    std::ifstream kept(outsideFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), stored);
    EXPECT_FALSE(fs::exists(outsideFile.parent_path() / "new"));
    fs::remove_all(outside);
  }
}

}  // namespace
