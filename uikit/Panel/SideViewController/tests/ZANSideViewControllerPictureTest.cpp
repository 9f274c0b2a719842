// Pictures of the side view in the panel over a main screen: the item list under the carousel of
// three profiles (two sections of items with icons, a selected row, a titled section header, a
// badge on an avatar and an accessory), the profile list with account actions, and the signed-out
// view with the sign-in header.
#include <gtest/gtest.h>

#include "platform/base/date.h"
#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/picture/picture.h"
#include "platform/ui/text/label.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Panel/PanelController/tests/PanelTestSupport.h"
#include "uikit/Panel/SideViewController/tests/SideViewControllerTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

namespace {

using platform::ui::Color;
using platform::ui::Path;
using platform::ui::Point;
using platform::ui::Rect;
using side_view_controller_test::Action;
using side_view_controller_test::Menu;
using side_view_controller_test::Profiles;

// A 24-point grey icon: a square, a disc, a triangle or a ring.
platform::ui::UiImage icon(int shape) {
  auto context = platform::ui::GraphicsContext::makeBitmap({24, 24}, 2, false).value();
  context->setFillColor(Color::white(0.45));
  Path path;
  switch (shape) {
    case 0:
      path = Path::roundedRect({3, 5, 18, 14}, 2);
      break;
    case 1:
      path = Path::ellipse({4, 4, 16, 16});
      break;
    case 2:
      path.moveTo({3, 20});
      path.lineTo({12, 4});
      path.lineTo({21, 20});
      path.close();
      break;
    default:
      path = Path::rect({5, 5, 14, 14});
      break;
  }
  context->fillPath(path);
  return platform::ui::UiImage(std::make_shared<const platform::Image>(context->makeImage().value()));
}

std::shared_ptr<ZANSideViewItem> item(const std::string& title, int shape) {
  return ZANSideViewItem::sideViewItemWithTitle(title, icon(shape));
}

class SideViewPictureTest : public panel_test::PanelTest {
 protected:
  void SetUp() override {
    // The status bar's clock reads 9:41.
    platform::setCurrentClock(std::make_shared<platform::ManualClock>(platform::Date::fromSecondsSince1970(34860)));
    PanelTest::SetUp();
    auto main = mainController->view();
    main->setBackgroundColor(Color::white(1));
    auto bar = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 76});
    bar->setBackgroundColor(Color::rgba(66.0 / 255, 133.0 / 255, 244.0 / 255));
    main->addSubview(bar);

    auto count = std::make_shared<platform::ui::Label>(Rect{0, 0, 24, 20});
    count->setText("12");
    count->setFont(ZANTypography::captionFont());
    count->setTextColor(Color::white(0.45));
    count->setTextAlignment(platform::ui::TextAlignment::Right);
    auto inbox = item("Inbox", 0);
    inbox->setAccessoryView(count);
    menu->sections = {{std::nullopt, {inbox, item("Starred", 1), item("Sent", 2)}},
                      {"Labels", {item("Work", 3), item("Travel", 3)}}};
    side->setItemDataSource(menu);
    side->setProfileDataSource(profiles);
    side->setDelegate(host);
  }
  void TearDown() override {
    PanelTest::TearDown();
    platform::setCurrentClock(nullptr);
  }

  void openPanel() {
    panel->setPanelViewController(side);
    panel->setPanelHidden(false, false);
    run(1);
    window->layoutIfNeeded();
    run(1);
  }
  void check(const char* name) {
    window->layoutIfNeeded();
    auto picture = platform::ui::pictureOfView(*window, 2);
    ASSERT_TRUE(picture.ok());
    kit_test::checkAgainstReference(picture.value(), name, "tests/references");
  }
  // Three profiles whose background pictures are plain backdrops, as a host's would be.
  void signIn() {
    for (int i = 0; i < 3; ++i)
      profiles->profiles.push_back(
          side_view_test::profile(i, i == 1 ? std::optional<std::int64_t>(4) : std::nullopt, /*markedBackground=*/false));
    side->setSelectedProfile(profiles->profiles[0]);
  }

  std::shared_ptr<Profiles> profiles = std::make_shared<Profiles>();
  std::shared_ptr<Menu> menu = std::make_shared<Menu>();
  std::shared_ptr<side_view_controller_test::Host> host = std::make_shared<side_view_controller_test::Host>();
  std::shared_ptr<ZANSideViewController> side = std::make_shared<ZANSideViewController>();
};

TEST_F(SideViewPictureTest, ItemList) {
  signIn();
  side->selectItemAtIndexPath({0, 0});
  openPanel();
  check("side_view_items.png");
}

TEST_F(SideViewPictureTest, ProfileList) {
  signIn();
  // One action with a picture and one without: their titles start at 72 and 24.
  auto add = std::make_shared<Action>("Add account", 1, true);
  add->image_ = icon(1);
  side->setSupportedActions(
      std::vector<ZANSideViewController::Action>{add, std::make_shared<Action>("Help and feedback", 2, false)});
  openPanel();
  side->switchToViewMode(ZANSideViewModeProfiles);
  run(1);
  check("side_view_profiles.png");
}

TEST_F(SideViewPictureTest, SignedOut) {
  openPanel();
  check("side_view_signed_out.png");
}

}  // namespace
