// Pictures of the sidebar at scale 2, 280 x 420 points: the normal look (dark, with its footer)
// and the attic look, each with its second row selected.
#include <gtest/gtest.h>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/picture/picture.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Panel/ZANResourcesPanel.h"
#include "uikit/Panel/ZANSidebarViewController.h"
#include "uikit/Tables/tests/TablesTestSupport.h"

namespace {

// White icons on the dark sidebar, grey ones in the light attic.
template <class Object>
ZANSidebarViewController::CellObjects sidebarRows(bool dark) {
  const auto tint = dark ? platform::ui::Color::white(1, 0.87) : platform::ui::Color::white(0.4);
  auto account = ZANResourcesPanel::panelImageWithResourceName(kZantorKitPanelAccountCircleImage, tint);
  auto gear = ZANResourcesPanel::panelImageWithResourceName(kZantorKitPanelGearImage, tint);
  return {ZANSidebarCellObject::objectWithTitle<Object>("Notes", account, gear, 1),
          ZANSidebarCellObject::objectWithTitle<Object>("Reminders", gear, account, 2),
          ZANSidebarCellObject::objectWithTitle<Object>("Archive", account, gear, 3)};
}

void checkSidebar(const std::shared_ptr<ZANSidebarViewController>& sidebar,
                  const ZANSidebarViewController::CellObjects& rows, const std::string& name) {
  tables_test::ScreenScale scale(2);
  if (sidebar->sideBarAppearance() == kZANSidebarAppearanceAttic) {
    // An attic header shows its title over a picture along its top.
    auto context = platform::ui::GraphicsContext::makeBitmap({280, 160}, 2, true).value();
    context->setFillColor(platform::ui::Color::rgba(66.0 / 255, 133.0 / 255, 244.0 / 255));
    context->fillRect({0, 0, 280, 160});
    sidebar->setHeaderBackgroundImage(platform::ui::UiImage(std::make_shared<const platform::Image>(context->makeImage().value())));
  }
  sidebar->setTitle("Vell");
  sidebar->setCellObjects(rows);
  sidebar->view()->setFrame({0, 0, 280, 420});
  sidebar->view()->layoutIfNeeded();
  sidebar->selectItemWithTag(2, false);
  sidebar->view()->layoutIfNeeded();
  auto picture = platform::ui::pictureOfView(*sidebar->view(), 2);
  ASSERT_TRUE(picture.ok());
  kit_test::checkAgainstReference(picture.value(), name, "tests/references");
}

TEST(ZANSidebarPicture, TheNormalLook) {
  checkSidebar(std::make_shared<ZANSidebarViewController>(kZANSidebarAppearanceNormal), sidebarRows<ZANSidebarCellObject>(true),
               "sidebar_normal.png");
}

TEST(ZANSidebarPicture, TheAtticLook) {
  checkSidebar(ZANSidebarViewController::makeWithStyle(platform::ui::TableViewStyle::Plain),
               sidebarRows<ZANAtticSidebarCellObject>(false), "sidebar_attic.png");
}

}  // namespace
