/*
 * Drives the shared on-screen keyboard through real text fields and text views in a window, and
 * checks when it shows and hides. The fixture points the keyboard at its own notification centre,
 * records each will-show and will-hide post in order, and keeps the transition of the last show.
 * Each test starts with a fresh 375 × 667 window. Teardown drops that window first and then
 * expects the keyboard to be down, so a test that leaves an input editing fails there.
 */
#include "platform/ui/keyboard/on_screen_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/keyboard/keyboard.h"
#include "platform/ui/text/text_field.h"
#include "platform/ui/text/text_view.h"
#include "platform/ui/window/window.h"

namespace platform::ui {
namespace {

// Points the keyboard at a centre of the test's own and records the will-show and will-hide posts.
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OnScreenKeyboard::shared().setNotificationCenter(&center);
    center.addObserver(kKeyboardWillShowNotification, nullptr, nullptr, [&](const Notification& n) {
      posts.push_back("show");
      shownAt = keyboardTransition(n.userInfo);
    });
    center.addObserver(kKeyboardWillHideNotification, nullptr, nullptr,
                       [&](const Notification&) { posts.push_back("hide"); });
    window = std::make_shared<Window>(Rect{0, 0, 375, 667});
  }
  void TearDown() override {
    // Dropping the window first takes any still-editing input out of it, which must bring the
    // keyboard down before the check.
    window.reset();
    EXPECT_FALSE(OnScreenKeyboard::shared().isVisible());
    // The keyboard is process-wide and outlives this fixture's centre, so it must stop posting to
    // the centre before the centre is destroyed.
    OnScreenKeyboard::shared().setNotificationCenter(nullptr);
  }

  NotificationCenter center;
  std::vector<std::string> posts;
  std::optional<KeyboardTransition> shownAt;
  std::shared_ptr<Window> window;
};

TEST_F(KeyboardTest, AFieldBeingEditedShowsTheKeyboardAndResigningHidesIt) {
  auto field = std::make_shared<TextField>(Rect{0, 0, 100, 30});
  window->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(OnScreenKeyboard::shared().isVisible());
  ASSERT_TRUE(shownAt);
  EXPECT_EQ(shownAt->endFrame, OnScreenKeyboard::shared().frame());
  // Docked at the bottom: the end frame's lower edge is the screen's 667.
  EXPECT_EQ(shownAt->endFrame.maxY(), 667);
  EXPECT_EQ(shownAt->beginFrame.minY(), 667);  // rises from below the screen
  ASSERT_TRUE(field->resignFirstResponder());
  EXPECT_FALSE(OnScreenKeyboard::shared().isVisible());
  EXPECT_EQ(OnScreenKeyboard::shared().frame(), Rect{});
  EXPECT_EQ(posts, (std::vector<std::string>{"show", "hide"}));
}

TEST_F(KeyboardTest, FocusMovingBetweenInputsKeepsTheKeyboardUp) {
  auto field = std::make_shared<TextField>(Rect{0, 0, 100, 30});
  auto notes = std::make_shared<TextView>(Rect{0, 40, 100, 100});
  window->addSubview(field);
  window->addSubview(notes);
  ASSERT_TRUE(field->becomeFirstResponder());
  // The field resigns on the text view's behalf, so the keyboard stays up and no hide is posted
  // between the two.
  ASSERT_TRUE(notes->becomeFirstResponder());
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(posts, (std::vector<std::string>{"show"}));

  // To a view that is selectable but not editable: the keyboard goes down.
  field->resignFirstResponder();
  auto readOnly = std::make_shared<TextView>(Rect{0, 150, 100, 100});
  readOnly->setEditable(false);
  window->addSubview(readOnly);
  // The text view resigns for a view that takes no typing, so this time the keyboard goes down.
  ASSERT_TRUE(readOnly->becomeFirstResponder());
  EXPECT_EQ(posts, (std::vector<std::string>{"show", "hide"}));
  EXPECT_FALSE(OnScreenKeyboard::shared().isVisible());
  readOnly->resignFirstResponder();
}

// A field that, as it resigns, takes another view out of the window.
class FieldThatRemoves : public TextField {
 public:
  using TextField::TextField;
  // Removing the other view before resigning lets a test make the incoming responder leave the
  // window partway through a focus change.
  bool resignFirstResponder() override {
    if (auto victim = removes.lock()) victim->removeFromSuperview();
    return TextField::resignFirstResponder();
  }
  std::weak_ptr<View> removes;
};

TEST_F(KeyboardTest, AHandOverThatFailsStillHidesTheKeyboard) {
  auto field = std::make_shared<FieldThatRemoves>(Rect{0, 0, 100, 30});
  auto next = std::make_shared<TextView>(Rect{0, 40, 100, 100});
  window->addSubview(field);
  window->addSubview(next);
  ASSERT_TRUE(field->becomeFirstResponder());
  field->removes = next;
  // The field's resignation pulls the text view out of the window, so the view cannot become first
  // responder. The input that was to take over never begins, and the hide the field asked for
  // still happens.
  EXPECT_FALSE(next->becomeFirstResponder());
  EXPECT_EQ(window->firstResponder(), nullptr);
  EXPECT_FALSE(OnScreenKeyboard::shared().isVisible());
  EXPECT_EQ(posts, (std::vector<std::string>{"show", "hide"}));
}

TEST_F(KeyboardTest, LeavingTheWindowOrGoingAwayWhileEditingHidesTheKeyboard) {
  auto field = std::make_shared<TextField>(Rect{0, 0, 100, 30});
  window->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  field->removeFromSuperview();
  EXPECT_FALSE(OnScreenKeyboard::shared().isVisible());

  auto notes = std::make_shared<TextView>(Rect{0, 40, 100, 100});
  window->addSubview(notes);
  ASSERT_TRUE(notes->becomeFirstResponder());
  EXPECT_TRUE(OnScreenKeyboard::shared().isVisible());
  notes->setEditable(false);  // stops taking typing while first
  EXPECT_FALSE(OnScreenKeyboard::shared().isVisible());
  notes->setEditable(true);
  EXPECT_TRUE(OnScreenKeyboard::shared().isVisible());
  notes->removeFromSuperview();
  notes.reset();
  // Destroying the already-removed view posts nothing more; the six posts below cover every
  // change.
  EXPECT_FALSE(OnScreenKeyboard::shared().isVisible());
  EXPECT_EQ(posts, (std::vector<std::string>{"show", "hide", "show", "hide", "show", "hide"}));

  // The window going away while a field it holds is editing.
  auto kept = std::make_shared<TextField>(Rect{0, 0, 100, 30});
  window->addSubview(kept);
  ASSERT_TRUE(kept->becomeFirstResponder());
  // The test still holds the field, yet dropping its window ends its editing and hides the
  // keyboard.
  window.reset();
  EXPECT_FALSE(kept->isFirstResponder());
  EXPECT_FALSE(OnScreenKeyboard::shared().isVisible());
}

}  // namespace
}  // namespace platform::ui
