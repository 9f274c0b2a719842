// Two devices on one account, each with a container, keychain, preferences and home of its own, and
// one notes server and account provider: device A shares images four at a time while device B
// shares texts two at a time, so that each device's shares merge the other's notes while they save
// their own. Once each device has shared once more alone, each store agrees with the server on
// every node, none of them stored twice.
#include <thread>
#include <vector>

#include "Extensions/Share/tests/SendletTestSupport.h"
#include "Source/Sync/tests/NTRServerAgreement.h"
#include "platform/base/tests/test_support.h"

namespace {

using sendlettest::kAccount;
using sendlettest::kEmail;
using sendlettest::quoted;

class SendletTwoDevicesTest : public sendlettest::SendletEndToEndTest {
 protected:
  void SetUp() override {
    prepareContainer();
    auto run = onDeviceB(VELL_MAINAPP, std::string("create-store add-account ") + kAccount + " " + kEmail +
                                           " --refresh-token " + sendlettest::kRefreshToken + " sign-in " + kAccount);
    ASSERT_EQ(run.status, 0) << run.output;
  }

  std::filesystem::path deviceB(const std::string& name) const { return file("device-b") / name; }

  // Runs a program as device B: the settings that name the device's own folders come first.
  sendlettest::ProgramRun onDeviceB(const std::string& program, const std::string& arguments) {
    return command("VELL_HOME=" + quoted(deviceB("home").string()) +
                   " VELL_PREFERENCES_DIR=" + quoted(deviceB("preferences").string()) +
                   " VELL_KEYCHAIN_DIR=" + quoted(deviceB("keychains").string()) +
                   " VELL_APP_GROUP_CONTAINER=" + quoted(deviceB("group").string()) + " " + quoted(program) + " " +
                   arguments);
  }

  static void expectFinished(const sendlettest::ProgramRun& run) {
    EXPECT_NE(run.output.find("host: completed"), std::string::npos) << run.output;
    // A share whose saves keep losing to the others' leaves its note for later and says so.
    EXPECT_TRUE(run.status == 0 || run.status == 4) << run.output;
  }
};

TEST_F(SendletTwoDevicesTest, SharesOnTwoDevicesAtOnceLeaveEachStoreAgreeingWithTheServer) {
  constexpr int kRounds = 2;
  constexpr int kImageShares = 4;
  constexpr int kTextShares = 2;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::filesystem::path> images;
    for (int i = 0; i < kImageShares; ++i)
      images.push_back(photo("r" + std::to_string(round) + "-" + std::to_string(i) + ".jpg", 90 + i * 10, 60));
    std::vector<sendlettest::ProgramRun> runs(kImageShares + kTextShares);
    std::vector<std::thread> shares;
    for (int i = 0; i < kImageShares; ++i) {
      shares.emplace_back([&, i] {
        runs[i] = sendlet("--text 'A " + std::to_string(round) + "." + std::to_string(i) + "' --image " +
                          quoted(images[i].string()) + " --post");
      });
    }
    for (int i = 0; i < kTextShares; ++i) {
      shares.emplace_back([&, i] {
        runs[kImageShares + i] =
            onDeviceB(VELL_SENDLET, "--text 'B " + std::to_string(round) + "." + std::to_string(i) + "' --post");
      });
    }
    for (auto& share : shares) share.join();
    for (const auto& run : runs) expectFinished(run);
  }

  // Each device shares once more alone; its store is then compared with the server as that share
  // left it.
  auto aloneOnA = sendlet("--text 'A alone' --post");
  EXPECT_EQ(aloneOnA.status, 0) << aloneOnA.output;
  const auto serverAfterA = notes_->account(kAccount);
  auto aloneOnB = onDeviceB(VELL_SENDLET, "--text 'B alone' --post");
  EXPECT_EQ(aloneOnB.status, 0) << aloneOnB.output;
  const auto serverAfterB = notes_->account(kAccount);

  std::size_t serverNotes = 0;
  for (const auto& [id, node] : serverAfterB.nodes()) {
    const auto* type = node.json->find("type");
    if (type && type->string() && *type->string() == "NOTE") ++serverNotes;
  }
  EXPECT_EQ(serverNotes, static_cast<std::size_t>(kRounds * (kImageShares + kTextShares) + 2));
  {
    SCOPED_TRACE("device A");
    auto store = openStore();
    ntr_sync_test::expectStoreAgreesWithServer(*store, serverAfterA, kAccount, ntr_sync_test::DirtyNodes::allowed);
  }
  {
    SCOPED_TRACE("device B");
    platform::test_support::ScopedEnvironment container("VELL_APP_GROUP_CONTAINER", deviceB("group").string());
    auto store = openStore();
    ntr_sync_test::expectStoreAgreesWithServer(*store, serverAfterB, kAccount, ntr_sync_test::DirtyNodes::allowed);
  }
}

}  // namespace
