// The keyboard watcher: the frame it keeps from the platform's keyboard
// notifications, and the notifications it posts again once that frame is up to date.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/ui/keyboard/keyboard.h"
#include "uikit/Core/ZANKeyboardWatcher.h"

using platform::ui::KeyboardTransition;
using platform::ui::Rect;

namespace {

// The screen is the platform's default, 375 by 667 points.
const KeyboardTransition kShow{{0, 667, 375, 216}, {0, 451, 375, 216}, 0.5, 7};
// kShow moves the keyboard from just below the screen (y 667) to docked at y 451 over 0.5 seconds,
// and kHide moves it back over 0.25 seconds; 451 + 216 = 667, so the docked frame ends exactly at
// the screen's bottom edge.
const KeyboardTransition kHide{{0, 451, 375, 216}, {0, 667, 375, 216}, 0.25, 7};

// A frame is kept only when it ends at the screen's bottom: 451 + 216 and 567 + 100 both reach
// 667, while 300 + 216 = 516 leaves a gap and a frame starting at 667 lies wholly below; a
// rejected frame is kept as the empty rectangle.
TEST(ZANKeyboardWatcherTest, OnlyADockedKeyboardCounts) {
  const auto& watcher = ZANKeyboardWatcher::sharedKeyboardWatcher();
  const struct {
    const char* what;
    Rect end;
    Rect kept;
  } cases[] = {
      {"docked", {0, 451, 375, 216}, {0, 451, 375, 216}},
      {"partly off screen, still docked", {0, 567, 375, 100}, {0, 567, 375, 100}},
      {"floating above the bottom", {0, 300, 375, 216}, {}},
      {"below the screen", {0, 667, 375, 216}, {}},
      {"empty", {0, 667, 0, 0}, {}},
  };
  for (const auto& c : cases) {
    // Seeding a 1 x 1 frame first means an empty result can only come from the notification, not
    // from the previous case.
    watcher->setKeyboardFrame({0, 0, 1, 1});
    platform::ui::postKeyboardNotification(platform::ui::kKeyboardWillChangeFrameNotification,
                                           {{0, 667, 375, 216}, c.end, 0.25, 7});
    EXPECT_EQ(watcher->keyboardFrame(), c.kept) << c.what;
    // The offset is the kept frame's height: 216, then 100, then 0 for the three rejected frames.
    EXPECT_DOUBLE_EQ(watcher->keyboardOffset(), c.kept.height()) << c.what;
  }
  // Hiding counts as gone whatever frame it names.
  platform::ui::postKeyboardNotification(platform::ui::kKeyboardWillHideNotification,
                                         {{0, 451, 375, 216}, {0, 451, 375, 216}, 0.25, 7});
  EXPECT_DOUBLE_EQ(watcher->keyboardOffset(), 0);
  // A user info from outside the process without an end frame does no harm.
  platform::NotificationCenter::defaultCenter().post(platform::ui::kKeyboardWillShowNotification, nullptr, {});
  EXPECT_DOUBLE_EQ(watcher->keyboardOffset(), 0);
}

// Observers are registered with the watcher as sender, so only its own posts are recorded; each
// entry adds the watcher's offset at delivery to the note's duration, so show gives 216 + 0.5 =
// 216.5 and hide 0 + 0.25, which shows the frame is already updated when observers run.
TEST(ZANKeyboardWatcherTest, ItPostsAgainAsItselfOnceTheFrameIsKept) {
  const auto& watcher = ZANKeyboardWatcher::sharedKeyboardWatcher();
  std::vector<std::pair<std::string, double>> seen;
  auto& center = platform::NotificationCenter::defaultCenter();
  std::vector<platform::NotificationCenter::ObserverToken> tokens;
  for (const char* name : {ZANKeyboardWatcherKeyboardWillShowNotification, ZANKeyboardWatcherKeyboardWillHideNotification,
                           ZANKeyboardWatcherKeyboardWillChangeFrameNotification})
    tokens.push_back(center.addObserver(name, watcher.get(), nullptr, [&](const platform::Notification& note) {
      const double* duration = platform::infoValue<double>(note.userInfo, platform::ui::kKeyboardAnimationDurationUserInfoKey);
      // -1 marks a note that carried no duration.
      seen.emplace_back(note.name, duration ? watcher->keyboardOffset() + *duration : -1);
    }));
  platform::ui::postKeyboardShow(kShow);
  platform::ui::postKeyboardHide(kHide);
  // Removed before checking, since the lambdas capture `seen` and `watcher` by reference and the
  // default center outlives this test.
  for (const auto& token : tokens) center.removeObserver(token);
  const std::vector<std::pair<std::string, double>> expected{
      {ZANKeyboardWatcherKeyboardWillChangeFrameNotification, 216.5},
      {ZANKeyboardWatcherKeyboardWillShowNotification, 216.5},
      {ZANKeyboardWatcherKeyboardWillChangeFrameNotification, 0.25},
      {ZANKeyboardWatcherKeyboardWillHideNotification, 0.25},
  };
  // In each transition the change-frame note comes before the show or hide note.
  EXPECT_EQ(seen, expected);
}

}  // namespace
