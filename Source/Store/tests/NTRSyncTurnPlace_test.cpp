// A sync turn whose place in the container cannot be used is refused at once, with the place and
// the reason, and told apart from a turn another program keeps; what stands at the place is left
// there and nothing outside the container is touched.
#include <gtest/gtest.h>

#include <filesystem>

#include "Source/Model/tests/NTRTestSupport.h"
#include "Source/Store/NTRWorkClaim.h"
#include "Source/Store/tests/NTRUnusableTurnPlaces.h"
#include "platform/base/file_io.h"

namespace {

namespace fs = std::filesystem;

class NTRSyncTurnPlaceTest : public ntr_test::NTRStoreTest,
                             public ::testing::WithParamInterface<ntr_test::UnusableTurnPlace> {
 protected:
  void TearDown() override { NTRWorkClaim::setSyncTurnWaitHookForTesting(nullptr); }
};

TEST_P(NTRSyncTurnPlaceTest, IsRefusedAtOnceWithThePlaceAndTheReasonAndLeftAsItIs) {
  const auto& place = GetParam();
  const auto outside = container().parent_path() / "outside-turn";
  const auto path = ntr_test::putUnusableTurnPlace(place, container(), "acct", outside);
  ASSERT_FALSE(path.empty());
  const auto before = platform::test_support::treeOf(outside);
  int waits = 0;
  NTRWorkClaim::setSyncTurnWaitHookForTesting([&] { ++waits; });

  // Tried again, as every later sync does: refused the same way each time.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    const auto turn = NTRWorkClaim::waitForSyncTurn("acct", 20);
    ASSERT_FALSE(turn);
    const auto& refusal = turn.error();
    EXPECT_TRUE(refusal.is(kNTRWorkClaimErrorDomain, NTRWorkClaimErrorPlaceUnusable)) << refusal.description();
    const auto* named = platform::infoValue<std::string>(refusal.userInfo(), "NSFilePath");
    ASSERT_TRUE(named) << refusal.description();
    EXPECT_EQ(*named, path.string());
    const auto* problem = platform::infoValue<std::string>(refusal.userInfo(), kNTRWorkClaimProblemKey);
    ASSERT_TRUE(problem) << refusal.description();
    EXPECT_EQ(*problem, place.problem);
    const auto* cause = refusal.underlyingError();
    ASSERT_TRUE(cause) << refusal.description();
    EXPECT_TRUE(cause->is(platform::kPosixErrorDomain, place.reason)) << cause->description();
  }
  EXPECT_EQ(waits, 0) << "waited on a place that cannot be used";
  EXPECT_TRUE(ntr_test::isUnusableTurnPlaceLeft(place, path));
  EXPECT_EQ(platform::test_support::treeOf(outside), before) << "something changed outside the container";

  // Once the thing is gone, the turn is there.
  fs::remove_all(path);
  EXPECT_TRUE(NTRWorkClaim::waitForSyncTurn("acct", 20));
}

INSTANTIATE_TEST_SUITE_P(Places, NTRSyncTurnPlaceTest, ::testing::ValuesIn(ntr_test::kUnusableTurnPlaces));

class NTRSyncTurnRefusalTest : public ntr_test::NTRStoreTest {};

// Another program keeping the turn is not a place that cannot be used; an account id that is no
// file name is, and names the claims folder.
TEST_F(NTRSyncTurnRefusalTest, ATurnHeldElsewhereAndAnUnsafeAccountIdAreToldApart) {
  auto held = NTRWorkClaim::waitForSyncTurn("acct", 0);
  ASSERT_TRUE(held);
  const auto kept = NTRWorkClaim::waitForSyncTurn("acct", 0);
  ASSERT_FALSE(kept);
  EXPECT_TRUE(kept.error().is(kNTRWorkClaimErrorDomain, NTRWorkClaimErrorHeldElsewhere)) << kept.error().description();

  for (const char* id : {"..", "a/b", ""}) {
    SCOPED_TRACE(id);
    const auto unsafe = NTRWorkClaim::waitForSyncTurn(id, 20);
    ASSERT_FALSE(unsafe);
    EXPECT_TRUE(unsafe.error().is(kNTRWorkClaimErrorDomain, NTRWorkClaimErrorPlaceUnusable))
        << unsafe.error().description();
    const auto* problem = platform::infoValue<std::string>(unsafe.error().userInfo(), kNTRWorkClaimProblemKey);
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, "the account id \"" + std::string(id) + "\" is not one safe file name");
    const auto* named = platform::infoValue<std::string>(unsafe.error().userInfo(), "NSFilePath");
    ASSERT_TRUE(named);
    EXPECT_EQ(*named, (container() / ".claims").string());
  }
}

}  // namespace
