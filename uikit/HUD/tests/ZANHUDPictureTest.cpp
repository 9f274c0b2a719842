// Pictures of the share extension's "Note saved" message with its "View" action over a window, as a
// person would see it, with and without the keyboard up; compared with the references under
// tests/references (VELL_UPDATE_REFERENCES=1 writes them).
#include <gtest/gtest.h>

#include "platform/ui/picture/picture.h"
#include "platform/ui/text/label.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/HUD/tests/HUDTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Color;
using platform::ui::Label;
using platform::ui::Rect;

namespace {

class ZANHUDPictureTest : public hud_test::HUDTest {
 protected:
  void SetUp() override {
    HUDTest::SetUp();
    // Something for the message to sit over.
    auto title = std::make_shared<Label>(Rect{20, 40, 335, 30});
    title->setText("Groceries");
    title->setFont(ZANTypography::titleFont());
    title->setTextColor(Color::white(33.0 / 255));
    window->addSubview(title);
    auto body = std::make_shared<Label>(Rect{20, 80, 335, 120});
    body->setText("Milk, eggs, bread and a few apples for the weekend.");
    body->setNumberOfLines(0);
    body->setFont(ZANTypography::body1Font());
    body->setTextColor(Color::white(85.0 / 255));
    window->addSubview(body);
  }

  void showNoteSaved() {
    auto message = ZANHUDMessage::messageWithText("Note saved");
    auto view = std::make_shared<ZANHUDMessageAction>();
    view->setTitle("View");
    view->setHandler([] {});
    message->setActions({view});
    message->setColorGroup(KRVColorGroup::zantorYellowColors());
    ZANHUDManager::showMessage(message);
    hud_test::wait(0.3);  // in place, the slide over
    ASSERT_TRUE(ZANHUDManagerInternal::sharedInstance().currentHUD());
  }

  platform::Image picture() {
    window->layoutIfNeeded();
    return platform::ui::pictureOfView(*window).value();
  }
};

TEST_F(ZANHUDPictureTest, NoteSavedWithItsViewActionMatchesItsReference) {
  showNoteSaved();
  kit_test::checkAgainstReference(picture(), "hud_note_saved.png", "HUD/tests/references");
}

TEST_F(ZANHUDPictureTest, NoteSavedAboveTheKeyboardMatchesItsReference) {
  // The keyboard is not drawn by the view system: a plain stand-in marks where it is.
  auto keyboard = std::make_shared<platform::ui::View>(Rect{0, 667 - 216, 375, 216});
  keyboard->setBackgroundColor(Color::rgba(0.82, 0.84, 0.86));
  window->addSubview(keyboard);
  hud_test::showKeyboard(216);
  showNoteSaved();
  hud_test::wait(0.3);  // the keyboard's own movement over
  const auto& view = *ZANHUDManagerInternal::sharedInstance().currentHUD();
  EXPECT_DOUBLE_EQ(view.convertRect(view.bounds(), window.get()).maxY(), 667 - 216);
  kit_test::checkAgainstReference(picture(), "hud_note_saved_keyboard.png", "HUD/tests/references");
}

}  // namespace
