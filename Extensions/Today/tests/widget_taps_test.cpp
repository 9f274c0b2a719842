// Taps on the widget: the deep links the host is asked to open, the impressions that reach the
// stand-in event log, the session of one appearance, and a picture of the widget.
#include "Extensions/Today/tests/widget_fixture.h"
#include "impressions.pb.h"
#include "platform/ui/picture/tests/reference_picture.h"

namespace {

using widget_test::WidgetTest;

// Decodes the impression batch carried in the event's source extension and returns the event code
// of its first impression only, so an event holding more than one impression is reported by its
// first.
std::int64_t codeOf(const LogEvent& event) {
  auto batch = YRSImpressionBatch::parseFromData(event.sourceExtension());
  return std::static_pointer_cast<YRSImpression>(batch->impressionsArray()->objectAtIndex(0))->eventCode();
}

// The main app has added account u1 and signed it in before each test, so `show()` finds u1 among
// the fixture's scripted accounts, gets an authoriser and can start an impressions session.
class WidgetTapsTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    mainApp("add-account u1 ada@example.test sign-in u1");
  }

  // Buttons are containers whose first subview takes the tap; indexes 0 to 3 open, in order, the
  // createnote, createlist, createphoto and createaudio links, as the next test shows.
  void tapButton(std::size_t index) {
    today_test::tap(*widget_->todayView().buttonsContainer()->subviews().at(index)->subviews().at(0));
  }
  void tapShowAll() { today_test::tap(*widget_->todayView().showAllNotesRow()); }
  void tapRow(std::size_t index) { today_test::tap(*row(index)); }

  // The impression codes of every upload to the stand-in event log, after the session ended.
  std::vector<std::int64_t> uploadedCodes(std::size_t uploads = 1) {
    // Waits for at least `uploads` uploads, then runs one more flush cycle so that late events are
    // also counted. Failures are only expected, not asserted, so the codes gathered so far are
    // still compared.
    EXPECT_TRUE(platform::runMainLoopUntil([&] { return server_->uploadCount() >= uploads; }, 20));
    EXPECT_TRUE(flushAndWait());
    std::vector<std::int64_t> codes;
    for (const auto& upload : server_->uploads()) {
      // Every upload must carry the token of u1's e-mail, the only account whose authoriser the
      // widget got.
      EXPECT_EQ(upload.authorization, "Bearer token-of-ada@example.test");
      for (const auto& event : upload.events) codes.push_back(codeOf(*event));
    }
    return codes;
  }
};

TEST_F(WidgetTapsTest, EachTapOpensItsDeepLinkAndLogsItsImpression) {
  // A client id with characters that mean something in a query.
  mainApp("add-note u1 'n 1&accountId=u2' Shopping --item Milk");
  show();
  tapRow(0);
  for (std::size_t button = 0; button < 4; ++button) tapButton(button);
  tapShowAll();
  // The client id is percent-encoded as a whole: the space becomes %20, "&" becomes %26 and "="
  // becomes %3D. The embedded "accountId=u2" therefore stays inside `id`, and the real account
  // parameter stays u1.
  EXPECT_EQ(openedURLs(), (std::vector<std::string>{"comzantorvell://node/?id=n%201%26accountId%3Du2&accountId=u1",
                                                    "comzantorvell://createnote", "comzantorvell://createlist",
                                                    "comzantorvell://createphoto", "comzantorvell://createaudio",
                                                    "comzantorvell://"}));
  hide();
  // The session: start (716), the widget's view, the six taps, end (691).
  EXPECT_EQ(uploadedCodes(), (std::vector<std::int64_t>{716, 9098, 9099, 9100, 9101, 9102, 9103, 9104, 691}));
  // Authorisation answered at once, so no tap waited in the widget's queue.
  EXPECT_TRUE(widget_->queuedImpressions().empty());
}

TEST_F(WidgetTapsTest, ARowWithoutANoteIdOpensTheMainAppAndStillLogs) {
  mainApp("add-note u1 n1 Shopping");
  show();
  // With the note id cleared, the row falls back to the main app's root link, and its tap is still
  // logged (9099 below).
  row(0)->setNoteId("");
  tapRow(0);
  EXPECT_EQ(openedURLs(), (std::vector<std::string>{"comzantorvell://"}));
  // The "No notes" row has no delegate: tapping it does nothing.
  mainApp("sign-in ''");
  // Reloading after signing out replaces the rows with the "No notes" row, so the second tap on
  // row 0 opens nothing.
  widget_->widgetPerformUpdateWithCompletionHandler(nullptr);
  tapRow(0);
  EXPECT_EQ(openedURLs().size(), 1u);
  hide();
  EXPECT_EQ(uploadedCodes(), (std::vector<std::int64_t>{716, 9098, 9099, 691}));
}

TEST_F(WidgetTapsTest, WithoutASignedInUserButtonsOpenTheMainAppAndNothingIsSent) {
  mainApp("sign-in ''");
  show();
  tapButton(0);
  tapShowAll();
  EXPECT_EQ(openedURLs(), (std::vector<std::string>{"comzantorvell://", "comzantorvell://"}));
  // Without a signed-in user no account is authorised, so the logger never starts. The two taps
  // stay queued in tap order: button 0, then "show all".
  EXPECT_FALSE(widget_->isAnalyticsLoggerInitialized());
  EXPECT_EQ(widget_->queuedImpressions(), (std::vector<std::int32_t>{9100, 9104}));
  hide();
  ASSERT_TRUE(flushAndWait());
  // No session was ever started, so a full flush cycle uploads nothing.
  EXPECT_EQ(server_->uploadCount(), 0u);
}

TEST_F(WidgetTapsTest, TapsBeforeTheAuthorisationCompletesAreQueuedThenSent) {
  deferAuthorization_ = true;
  show();
  tapButton(1);
  tapButton(3);
  // Buttons 1 and 3 were tapped before the deferred authorisation, so their impressions wait in
  // the widget's queue.
  EXPECT_EQ(widget_->queuedImpressions(), (std::vector<std::int32_t>{9101, 9103}));
  // Running the authorisation starts the session and hands over the queued taps. They are uploaded
  // after the start and the view (716, 9098) and before the later "show all" tap.
  widget_->runPendingAuthorizations();
  EXPECT_TRUE(widget_->isAnalyticsLoggerInitialized());
  EXPECT_TRUE(widget_->queuedImpressions().empty());
  tapShowAll();
  hide();
  EXPECT_EQ(uploadedCodes(), (std::vector<std::int64_t>{716, 9098, 9101, 9103, 9104, 691}));
}

TEST_F(WidgetTapsTest, AViewGoneBeforeItsAuthorisationEndsTheLateSessionAtOnce) {
  deferAuthorization_ = true;
  show();
  hide();
  // The view went before its authoriser arrived; the widget only records that the end was asked
  // for.
  EXPECT_TRUE(widget_->didRequestEndImpressionsSession());
  widget_->runPendingAuthorizations();
  // When the late authorisation arrives, the session is started and ended at once, so the logger
  // is already gone.
  EXPECT_FALSE(widget_->analyticsLogger()->logger()) << "ended at once";
  EXPECT_EQ(uploadedCodes(), (std::vector<std::int64_t>{716, 9098, 691}));
}

TEST_F(WidgetTapsTest, NoMatchingAccountStartsNoSessionButShowsTheContent) {
  // Only u2 has an account, so `authorizeAccountsOfUser("u1", …)` finds none and never calls back;
  // the rows still load.
  accounts_ = {{"u2", "bo@example.test"}};
  mainApp("add-note u1 n1 Shopping");
  show();
  EXPECT_FALSE(widget_->isAnalyticsLoggerInitialized());
  EXPECT_EQ(titles(), (std::vector<std::string>{"Shopping"}));
  tapRow(0);
  EXPECT_EQ(widget_->queuedImpressions(), (std::vector<std::int32_t>{9099}));
}

TEST_F(WidgetTapsTest, APictureOfTheWidgetWithThreeRows) {
  mainApp("add-note u1 n0 Old add-note u1 n1 'Call Bob' --item 'About the trip to the coast next weekend, and who "
          "brings what' add-note u1 n2 Shopping --item Milk --item Eggs --item Flour add-note u1 n3 Ideas");
  show();
  // Four notes were added, and the three newest show, newest first; "Old" is left out.
  ASSERT_EQ(titles(), (std::vector<std::string>{"Ideas", "Shopping", "Call Bob"}));
  const auto size = widget_->preferredContentSize();
  // The window is resized to the widget's preferred height so that the picture holds exactly the
  // three rows. It is taken at scale 2 and compared with the stored reference.
  window_->setFrame({0, 0, 375, size.height});
  window_->setBackgroundColor(platform::ui::Color::rgba(0.15, 0.16, 0.18, 1));
  window_->layoutIfNeeded();
  auto picture = platform::ui::pictureOfView(*window_, 2);
  ASSERT_TRUE(picture.ok());
  platform::ui::testing::expectMatchesReference(
      picture.value(),
      platform::ui::testing::referencePicturePath("Extensions/Today/tests/testdata", "widget_three_rows"));
}

}  // namespace
