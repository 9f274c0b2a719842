// Shares and widget runs started together on one container share the event-log queue under the
// home: each sets up, rescans, sends and cleans the queue while the others do. Every impression any
// of them logged reaches the stand-in event log.
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "Extensions/Share/tests/SendletTestSupport.h"
#include "impressions.pb.h"

namespace {

using sendlettest::kAccount;
using sendlettest::quoted;

class SendletBesideTheWidgetEventsTest : public sendlettest::SendletEndToEndTest {
 protected:
  void SetUp() override {
    prepareContainer();
    const auto run = mainApp(std::string("add-note ") + kAccount + " widget-note 'For the widget'");
    ASSERT_EQ(run.status, 0) << run.output;
  }

  // The widget as the host shows it, with a tap on its create-note button.
  sendlettest::ProgramRun peeklet() {
    return command("env -u VELL_MAIN_BUNDLE " + quoted(VELL_PEEKLET) + " --tap note");
  }

  // The impressions the event log received, by session id: each one's sequence number and code.
  std::map<std::string, std::map<std::int64_t, std::int64_t>> impressionsBySession() {
    std::map<std::string, std::map<std::int64_t, std::int64_t>> sessions;
    for (const auto& upload : eventLog_->uploads()) {
      for (const auto& event : upload.events) {
        auto batch = YRSImpressionBatch::parseFromData(event->sourceExtension());
        if (!batch) {
          ADD_FAILURE() << "an event without an impression batch";
          continue;
        }
        auto& session = sessions[batch->sessionInfo()->sessionId()];
        for (std::size_t i = 0; i < batch->impressionsArray()->count(); ++i) {
          auto impression = std::static_pointer_cast<YRSImpression>(batch->impressionsArray()->objectAtIndex(i));
          const std::int64_t code =
              impression->hasEventCode() ? impression->eventCode() : static_cast<std::int64_t>(impression->impressionCode());
          EXPECT_TRUE(session.emplace(impression->sequenceNumber(), code).second)
              << "impression " << impression->sequenceNumber() << " received twice";
        }
      }
    }
    return sessions;
  }
};

// Rounds of image shares and widget runs started at once, then one widget run alone (which sends
// whatever another left queued): every session reached the event log whole, from its start to its
// end, with each program's own impression in it.
TEST_F(SendletBesideTheWidgetEventsTest, EveryImpressionOfProgramsStartedTogetherReachesTheEventLog) {
  constexpr int kRounds = 3;
  constexpr int kShares = 3;
  constexpr int kWidgets = 2;
  std::vector<std::filesystem::path> images;
  for (int i = 0; i < kShares; ++i) images.push_back(photo("events-" + std::to_string(i) + ".jpg", 60 + i * 8, 40));

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<sendlettest::ProgramRun> runs(kShares + kWidgets);
    std::vector<std::thread> programs;
    for (int i = 0; i < kShares; ++i) {
      programs.emplace_back([&, i] {
        runs[i] = sendlet("--text 'Round " + std::to_string(round) + "' --image " + quoted(images[i].string()) + " --post");
      });
    }
    for (int i = 0; i < kWidgets; ++i) programs.emplace_back([&, i] { runs[kShares + i] = peeklet(); });
    for (auto& program : programs) program.join();
    for (const auto& run : runs) EXPECT_TRUE(run.status == 0 || run.status == 4) << run.output;
  }
  const auto alone = peeklet();
  ASSERT_EQ(alone.status, 0) << alone.output;

  EXPECT_TRUE(eventLog_->problems().empty()) << eventLog_->problems().front();
  const auto sessions = impressionsBySession();
  EXPECT_EQ(sessions.size(), static_cast<std::size_t>(kRounds * (kShares + kWidgets) + 1));
  int shares = 0;
  for (const auto& [id, impressions] : sessions) {
    SCOPED_TRACE("session " + id);
    ASSERT_FALSE(impressions.empty());
    // Numbered from its start without a gap, up to its end.
    std::int64_t expected = impressions.begin()->first;
    for (const auto& [sequence, code] : impressions) EXPECT_EQ(sequence, expected++) << "an impression is missing";
    EXPECT_EQ(impressions.begin()->second, YRSImpressionCode_ImpressionStartOfSession);
    EXPECT_EQ(impressions.rbegin()->second, YRSImpressionCode_ImpressionEndOfSession);
    std::set<std::int64_t> codes;
    for (const auto& [sequence, code] : impressions) codes.insert(code);
    if (codes.contains(9065)) ++shares;
  }
  EXPECT_EQ(shares, kRounds * kShares);
}

}  // namespace
