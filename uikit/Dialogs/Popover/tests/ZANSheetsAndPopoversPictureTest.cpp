// Pictures of the action sheet with icons and its cancel row over the dimmed application window,
// of popovers pointing down and pointing left, and of a menu anchored by its corner. Compared with
// the references under tests/references (VELL_UPDATE_REFERENCES=1 writes them).
#include <gtest/gtest.h>

#include "platform/ui/text/label.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Dialogs/ActionSheet/ZANActionSheet.h"
#include "uikit/Dialogs/Popover/ZANPopoverActionSheet.h"
#include "uikit/Dialogs/Popover/ZANPopoverView.h"
#include "uikit/Dialogs/ZANResourcesDialogs.h"
#include "uikit/Dialogs/tests/DialogsTestSupport.h"
#include "uikit/Dialogs/tests/ScreenPicture.h"

using platform::ui::Color;
using platform::ui::Rect;

namespace {

// Every reference picture in this file is read from this folder, and written there when references
// are updated.
constexpr const char* kReferences = "Dialogs/Popover/tests/references";

class ZANSheetsAndPopoversPictureTest : public dialogs_test::DialogsTest {
 protected:
  // Each test starts with a 64-point blue bar across the top of the root view and an orange 48 x
  // 48 anchor. Each test moves the anchor before pointing at it.
  void SetUp() override {
    DialogsTest::SetUp();
    const auto& root = window->rootViewController()->view();
    auto bar = std::make_shared<platform::ui::View>(Rect{0, 0, window->bounds().width(), 64});
    bar->setBackgroundColor(Color::rgba(0.26, 0.52, 0.96));
    root->addSubview(bar);
    anchor = std::make_shared<platform::ui::View>(Rect{0, 0, 48, 48});
    anchor->setBackgroundColor(Color::rgba(0.95, 0.6, 0.1));
    root->addSubview(anchor);
  }
  // The main window is always pictured first. The modal controller's window is added only when it
  // exists, so the dimmed overlay and the dialogs on it appear in the same picture.
  platform::Image screen() {
    window->layoutIfNeeded();
    std::vector<const platform::ui::Window*> windows{window.get()};
    if (const auto& modal = ZANModalWindowController::sharedController()->existingWindow()) {
      modal->layoutIfNeeded();
      windows.push_back(modal.get());
    }
    return dialogs_test::pictureOfScreen(windows);
  }
  // A popover around a small card of text, pointing at the anchor.
  void showPopover(Rect anchorFrame, ZANPopoverArrowDirection direction) {
    anchor->setFrame(anchorFrame);
    auto content = std::make_shared<platform::ui::View>(Rect{0, 0, 200, 72});
    content->setBackgroundColor(Color::white(1));
    auto label = std::make_shared<platform::ui::Label>();
    label->setText("Pinned notes stay at the top");
    label->setNumberOfLines(0);
    label->setFrame({16, 12, 168, 48});
    content->addSubview(label);
    // Here the popover is built from the content alone, with no fixture images, unlike in the unit
    // tests.
    auto popover = ZANPopoverView::make({}, content);
    window->rootViewController()->view()->addSubview(popover);
    // It is sized to fit after it joins the root view and before pointAtView, so that the
    // placement starts from the fitted frame.
    popover->sizeToFit();
    popover->pointAtView(anchor, direction);
  }
  std::shared_ptr<platform::ui::View> anchor;
};

TEST_F(ZANSheetsAndPopoversPictureTest, ActionSheetWithIconsAndCancelRowOverTheDimmedWindow) {
  auto sheet = ZANActionSheet::actionSheet();
  sheet->addMessage("Send the note to another app");
  sheet->addTitle("Share to Vell", ZANResourcesDialogs::dialogShareToVellIconImage(), [] {});
  sheet->addTitle("Copy link", ZANResourcesDialogs::dialogCopyLinkIconImage(), [] {});
  sheet->addTitle("Email", ZANResourcesDialogs::dialogEmailIconImage(), [] {});
  sheet->addTitleWithDestructiveAction("Delete", nullptr, [] {});
  sheet->show();
  // The test waits so the sheet's appearance has finished before the picture is taken. The dismiss
  // and the second wait at the end keep the modal window from carrying into the next test.
  dialogs_test::wait(0.5);
  kit_test::checkAgainstReference(screen(), "action_sheet_with_cancel.png", kReferences);
  sheet->dismiss();
  dialogs_test::wait(0.4);
}

TEST_F(ZANSheetsAndPopoversPictureTest, PopoverPointingDown) {
  // The anchor sits low in the window, so a popover pointing down has room above it.
  showPopover({160, 420, 48, 48}, ZANPopoverArrowDirectionDown);
  kit_test::checkAgainstReference(screen(), "popover_pointing_down.png", kReferences);
}

TEST_F(ZANSheetsAndPopoversPictureTest, PopoverPointingLeft) {
  // The anchor sits near the left side, so a popover pointing left has room to its right.
  showPopover({24, 300, 48, 48}, ZANPopoverArrowDirectionLeft);
  kit_test::checkAgainstReference(screen(), "popover_pointing_left.png", kReferences);
}

TEST_F(ZANSheetsAndPopoversPictureTest, MenuAnchoredByItsTopRightCorner) {
  anchor->setFrame({300, 100, 48, 48});
  auto sheet = ZANPopoverActionSheet::make();
  sheet->addTitle("Rename", ZANResourcesDialogs::dialogEditIconImage(), [] {});
  sheet->addTitle("Copy link", ZANResourcesDialogs::dialogCopyLinkIconImage(), [] {});
  sheet->addTitle("Download", ZANResourcesDialogs::dialogDownloadIconImage(), [] {});
  // The menu is anchored by its top-right corner with no offset. The longer wait lets it finish
  // appearing before the picture.
  sheet->showPointingAtView(anchor, platform::ui::Size{0, 0}, ZANPopoverAnchorCorner::TopRight);
  dialogs_test::wait(0.8);
  kit_test::checkAgainstReference(screen(), "menu_anchored_top_right.png", kReferences);
  sheet->dismiss();
  dialogs_test::wait(0.4);
}

}  // namespace
