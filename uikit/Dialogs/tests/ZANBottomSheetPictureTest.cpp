// Pictures of the bottom sheet over the dimmed application window, at its default position and
// dragged to the top. Compared with the references under tests/references
// (VELL_UPDATE_REFERENCES=1 writes them).
#include <gtest/gtest.h>

#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Dialogs/tests/BottomSheetTestSupport.h"
#include "uikit/Dialogs/tests/ScreenPicture.h"

using platform::ui::Color;
using platform::ui::Rect;

namespace {

class ZANBottomSheetPictureTest : public dialogs_test::BottomSheetTest {
 protected:
  void SetUp() override {
    BottomSheetTest::SetUp();
    // A 64-point blue bar across the top of the root view gives the dimming something to shade, so
    // the shading shows in the picture.
    auto bar = std::make_shared<platform::ui::View>(Rect{0, 0, window->bounds().width(), 64});
    bar->setBackgroundColor(Color::rgba(0.26, 0.52, 0.96));
    window->rootViewController()->view()->addSubview(bar);
    sheet = present(std::make_shared<dialogs_test::ScrollingContent>(900));
    // 0.4 s is past the presentation fade, so the picture shows the settled sheet.
    dialogs_test::wait(0.4);
  }
  void TearDown() override {
    // The sheet is dismissed without animation before the base teardown runs, so the window is
    // empty by then.
    window->rootViewController()->dismissViewController(false);
    dialogs_test::wait(0.1);
    BottomSheetTest::TearDown();
  }
  platform::Image screen() {
    // Layout is forced first so that any pending frame changes appear in the picture.
    window->layoutIfNeeded();
    return dialogs_test::pictureOfScreen({window.get()});
  }
  std::shared_ptr<ZANBottomSheetController> sheet;
};

TEST_F(ZANBottomSheetPictureTest, DefaultPositionMatchesItsReference) {
  ASSERT_EQ(sheet->lockingView()->position(), ZANLockingDialogPositionDefault);
  kit_test::checkAgainstReference(screen(), "bottom_sheet_default.png", "Dialogs/tests/references");
}

TEST_F(ZANBottomSheetPictureTest, TopPositionMatchesItsReference) {
  sheet->lockingView()->setPositon(ZANLockingDialogPositionTop, true);
  dialogs_test::wait(0.4);
  // After 0.4 s the snap to the top has finished, and the sheet's top edge sits at the window's
  // top.
  ASSERT_EQ(sheet->lockingView()->frame().minY(), 0);
  kit_test::checkAgainstReference(screen(), "bottom_sheet_top.png", "Dialogs/tests/references");
}

}  // namespace
