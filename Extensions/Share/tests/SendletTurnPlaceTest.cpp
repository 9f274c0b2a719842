// A share whose account's sync turn cannot be claimed, a FIFO standing where its claim file belongs,
// ends at once with a line that names the place and why, not another program keeping the turn. The
// FIFO is left, and once it is removed the next share syncs, the first share's note with it.
#include <sys/stat.h>

#include <filesystem>

#include "Extensions/Share/tests/SendletTestSupport.h"
#include "Source/Sync/tests/NTRServerAgreement.h"

namespace {

using sendlettest::kAccount;
using sendlettest::quoted;

class SendletTurnPlaceTest : public sendlettest::SendletEndToEndTest {
 protected:
  void SetUp() override { prepareContainer(); }
};

TEST_F(SendletTurnPlaceTest, AFifoWhereTheSyncTurnIsClaimedIsNamedInTheLineAndLeftInPlace) {
  const auto fifo = folder_ / "group" / ".claims" / kAccount / ".sync";
  std::filesystem::create_directories(fifo.parent_path());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto image = photo("behind.jpg", 32, 32);

  const auto run = sendlet("--text 'Behind a FIFO' --image " + quoted(image.string()) + " --post");
  EXPECT_EQ(run.status, 4) << run.output;
  EXPECT_NE(run.output.find("share: note saved, 1 image, to be sent later by the main app (The sync did not start: "
                            "the account's sync turn cannot be claimed at " +
                            fifo.string() + ": it is a FIFO, not a regular file.)\n"),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));
  EXPECT_TRUE(notes_->syncs().empty());

  std::filesystem::remove(fifo);
  const auto next = sendlet("--text 'After the FIFO' --post");
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_NE(next.output.find("share: note saved, synced\n"), std::string::npos) << next.output;
  std::size_t onServer = 0;
  const auto server = notes_->account(kAccount);
  for (const auto& [serverId, node] : server.nodes())
    if (ntr_sync_test::serverText(*node.json, "text") == "Behind a FIFO") ++onServer;
  EXPECT_EQ(onServer, 1u) << "the first share's note went with the next share's sync";
}

}  // namespace
