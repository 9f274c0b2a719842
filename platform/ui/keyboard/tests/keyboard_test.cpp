/*
 * Checks the keyboard notification helpers. Posting a show or hide sends a will-change-frame,
 * will-show or will-hide, did-change-frame, did-show or did-hide sequence, and its user info reads
 * back as the posted transition. Reading a transition fails when a value is missing or has the
 * wrong type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/keyboard/keyboard.h"

namespace platform::ui {
namespace {

TEST(Keyboard, ShowAndHidePostTheSequenceWithTheTransition) {
  NotificationCenter center;
  std::vector<std::string> names;
  std::vector<std::optional<KeyboardTransition>> transitions;
  center.addObserver("", nullptr, nullptr, [&](const Notification& n) {
    names.push_back(n.name);
    transitions.push_back(keyboardTransition(n.userInfo));
  });

  // The end frame sits flush with the bottom of a 667-point screen (451 + 216 = 667), and the
  // begin frame starts just below it.
  KeyboardTransition up{{0, 667, 375, 216}, {0, 451, 375, 216}, 0.25, 7};
  postKeyboardShow(up, center);
  // The hide runs the same frames backwards, with a curve of its own.
  postKeyboardHide({up.endFrame, up.beginFrame, 0.3, 0}, center);
  EXPECT_EQ(names, (std::vector<std::string>{
                       kKeyboardWillChangeFrameNotification, kKeyboardWillShowNotification,
                       kKeyboardDidChangeFrameNotification, kKeyboardDidShowNotification,
                       kKeyboardWillChangeFrameNotification, kKeyboardWillHideNotification,
                       kKeyboardDidChangeFrameNotification, kKeyboardDidHideNotification}));
  EXPECT_EQ(transitions[1], up);
  EXPECT_EQ(transitions[5]->endFrame, up.beginFrame);
  EXPECT_EQ(transitions[5]->curve, 0);
}

TEST(Keyboard, UserInfoWithAMissingOrMistypedValueIsNoTransition) {
  InfoDictionary info = keyboardUserInfo({});
  ASSERT_TRUE(keyboardTransition(info).has_value());
  InfoDictionary missing = info;
  missing.erase(kKeyboardFrameEndUserInfoKey);
  EXPECT_FALSE(keyboardTransition(missing).has_value());
  InfoDictionary mistyped = info;
  mistyped[kKeyboardAnimationDurationUserInfoKey] = std::string("0.25");
  EXPECT_FALSE(keyboardTransition(mistyped).has_value());
}

}  // namespace
}  // namespace platform::ui
