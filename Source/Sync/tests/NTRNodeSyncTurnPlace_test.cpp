// A pass whose sync turn cannot be claimed, because what stands where the account's claim belongs
// cannot be used, fails at once with its own error naming the place and why, and sends nothing;
// the thing is left where it is. Once it is gone, the next pass goes out.
#include <filesystem>

#include "Source/Store/NTRWorkClaim.h"
#include "Source/Store/tests/NTRUnusableTurnPlaces.h"
#include "Source/Sync/tests/NTRSyncTestSupport.h"

namespace {

using ntr_sync_test::kAccountId;

class NTRNodeSyncTurnPlaceTest : public ntr_sync_test::NTRSyncTest {
 protected:
  void SetUp() override {
    makeAccount();
    addNote("n");
    save();
    delegate_->onFinish = [this](NTRNodeSyncManager&, const std::optional<platform::Error>& error) {
      finished_ = error;
    };
  }
  void TearDown() override { delegate_->onFinish = nullptr; }

  std::optional<platform::Error> finished_;  // the last pass's error
};

TEST_F(NTRNodeSyncTurnPlaceTest, APassWhoseTurnsPlaceCannotBeUsedFailsNamingItAndSendsNothing) {
  const auto outside = container().parent_path() / "outside-sync-turn";
  for (const auto& place : ntr_test::kUnusableTurnPlaces) {
    SCOPED_TRACE(place.name);
    const auto path = ntr_test::putUnusableTurnPlace(place, container(), kAccountId, outside);
    ASSERT_FALSE(path.empty());
    const auto before = platform::test_support::treeOf(outside);

    syncAndWait();
    ASSERT_TRUE(finished_) << eventsText();
    EXPECT_TRUE(finished_->is(kNTRNodeSyncErrorDomain, NTRNodeSyncErrorTurnPlaceUnusable)) << finished_->description();
    EXPECT_EQ(finished_->localizedDescription(),
              "The sync did not start: the account's sync turn cannot be claimed at " + path.string() + ": " +
                  place.problem + ".");
    const auto* refusal = finished_->underlyingError();
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->is(kNTRWorkClaimErrorDomain, NTRWorkClaimErrorPlaceUnusable)) << refusal->description();
    EXPECT_TRUE(server_->syncs().empty());
    EXPECT_TRUE(ntr_test::isUnusableTurnPlaceLeft(place, path));
    EXPECT_EQ(platform::test_support::treeOf(outside), before) << "something changed outside the container";
    std::filesystem::remove_all(path);
  }

  syncAndWait();
  EXPECT_FALSE(finished_) << finished_->description();
  EXPECT_EQ(server_->syncs().size(), 1u);
}

}  // namespace
