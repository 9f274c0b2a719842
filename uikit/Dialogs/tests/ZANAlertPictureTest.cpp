// Pictures of the alerts as a person sees them over the dimmed application window: an error
// dialog and a confirmation. Compared with the references under tests/references
// (VELL_UPDATE_REFERENCES=1 writes them).
#include <gtest/gtest.h>

#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Dialogs/ZANAlertView.h"
#include "uikit/Dialogs/tests/DialogsTestSupport.h"
#include "uikit/Dialogs/tests/ScreenPicture.h"

using platform::ui::Color;
using platform::ui::Rect;

namespace {

class ZANAlertPictureTest : public dialogs_test::DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    // Something to dim: a coloured bar and a few grey rows.
    auto bar = std::make_shared<platform::ui::View>(Rect{0, 0, window->bounds().width(), 64});
    bar->setBackgroundColor(Color::rgba(0.26, 0.52, 0.96));
    window->addSubview(bar);
    for (int row = 0; row < 6; ++row) {
      auto line = std::make_shared<platform::ui::View>(Rect{16, 88.0 + row * 56, window->bounds().width() - 32, 36});
      line->setBackgroundColor(Color::white(0.9));
      window->addSubview(line);
    }
  }
  platform::Image screen() {
    dialogs_test::wait(0.7);
    auto modalWindow = ZANModalWindowController::sharedController()->existingWindow();
    modalWindow->layoutIfNeeded();
    return dialogs_test::pictureOfScreen({window.get(), modalWindow.get()});
  }
};

TEST_F(ZANAlertPictureTest, ErrorDialogMatchesItsReference) {
  auto alert = ZANAlertView::errorDialog();
  alert->setTitle("Could not sign in");
  alert->setSubtitle("The account provider did not answer. Check the connection and try again.");
  alert->show();
  kit_test::checkAgainstReference(screen(), "alert_error.png", "Dialogs/tests/references");
  alert->dismiss();
}

TEST_F(ZANAlertPictureTest, ConfirmationMatchesItsReference) {
  auto alert = ZANAlertView::confirmationDialogWithAction([] {}, "Remove", "remove-account");
  alert->setTitle("Remove account?");
  alert->setSubtitle("ada@vell.example will be signed out of Vell on this device.");
  alert->show();
  kit_test::checkAgainstReference(screen(), "alert_confirmation.png", "Dialogs/tests/references");
  alert->dismiss();
}

}  // namespace
