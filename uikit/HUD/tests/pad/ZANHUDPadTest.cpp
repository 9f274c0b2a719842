// The HUD as a tablet shows it: the default view's widths and the overlay's side margins. This program
// runs with the tablet idiom, set before anything reads it.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// The comma expression sets both variables during this file's static initialization, overwriting
// any existing values because the flag is 1, and always yields true. The test asserts this
// constant, so it is kept.
const bool kTabletIdiom = (::setenv("VELL_DEVICE_IDIOM", "pad", 1), ::setenv("VELL_SCREEN_SIZE", "768x1024", 1), true);
}  // namespace

#include "uikit/Core/ZANUtils.h"
#include "uikit/HUD/ZANHUDMessageViewDefault.h"
#include "uikit/HUD/tests/HUDTestSupport.h"

using platform::ui::Rect;

namespace {

// Each call builds a new message, view and overlay with the given frame, replacing the stored
// ones, and returns the view's frame in overlay coordinates. The loop removes each overlay before
// the next call.
class ZANHUDPadTest : public hud_test::HUDTest {
 protected:
  Rect shown(const std::string& text, std::vector<std::string> titles, Rect overlayFrame) {
    auto message = ZANHUDMessage::messageWithText(text);
    std::vector<std::shared_ptr<ZANHUDMessageAction>> actions;
    for (auto& title : titles) {
      actions.push_back(std::make_shared<ZANHUDMessageAction>());
      actions.back()->setTitle(title);
    }
    message->setActions(actions);
    view = ZANHUDMessageViewDefault::make<>(message, {});
    overlay = ZANHUDOverlayView::make(overlayFrame, ZANKeyboardWatcher::sharedKeyboardWatcher());
    window->addSubview(overlay);
    overlay->showHUDView(view, false, {});
    window->layoutIfNeeded();
    return view->convertRect(view->bounds(), overlay.get());
  }
  void TearDown() override {
    if (overlay) overlay->removeFromSuperview();
    HUDTest::TearDown();
  }
  std::shared_ptr<ZANHUDMessageViewDefault> view;
  std::shared_ptr<ZANHUDOverlayView> overlay;
};

// The width stays within 288 to 568 and also leaves 24 on each side: a 500-wide overlay caps it at
// 500 − 48 = 452. The view is centred horizontally and its bottom rests at 1024.
TEST_F(ZANHUDPadTest, TheDefaultViewIsBetween288And568Wide) {
  ASSERT_TRUE(kTabletIdiom && ZANIsPad());
  EXPECT_DOUBLE_EQ(ZANHUDOverlayView::sideMargin(), 24);
  const std::string longText(300, 'w');
  const struct {
    const char* what;
    std::string text;
    double overlayWidth;
    double minWidth, maxWidth;
  } cases[] = {
      {"short text, wide screen", "Saved", 768, 288, 568},
      {"long text, wide screen", "Saved to the groceries list " + longText, 768, 288, 568},
      {"long text, narrow overlay", "Saved to the groceries list " + longText, 500, 288, 452},
  };
  for (const auto& c : cases) {
    const Rect frame = shown(c.text, {"View"}, {0, 0, c.overlayWidth, 1024});
    EXPECT_GE(frame.width(), c.minWidth) << c.what;
    EXPECT_LE(frame.width(), c.maxWidth) << c.what;
    EXPECT_LE(frame.width(), c.overlayWidth - 48) << c.what;
    EXPECT_NEAR(frame.midX(), c.overlayWidth / 2, 0.5) << c.what;
    EXPECT_LE(frame.height(), 80) << c.what;
    EXPECT_DOUBLE_EQ(frame.maxY(), 1024) << c.what;
    EXPECT_EQ(view->minimumWidth(), 288);
    EXPECT_EQ(view->maximumWidth(), 568);
    overlay->removeFromSuperview();
  }
}

}  // namespace
