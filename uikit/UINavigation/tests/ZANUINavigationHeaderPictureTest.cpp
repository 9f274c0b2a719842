// Pictures of the older header bar over a grey page: a second screen's header (back arrow, title
// and a "Save" button) in portrait and in landscape, and a header in the floating margins look;
// compared with the references under UINavigation/tests/references (VELL_UPDATE_REFERENCES=1
// writes them).
#include <gtest/gtest.h>

#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/picture/picture.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/UINavigation/ZANResourcesUINavigation.h"
#include "uikit/UINavigation/ZANUINavigationHeaderView.h"
#include "uikit/UINavigation/tests/UINavigationTestSupport.h"

using platform::ui::BarButtonItem;
using platform::ui::BarButtonItemStyle;
using platform::ui::InterfaceOrientation;
using platform::ui::Rect;
using platform::ui::View;

namespace {

class ZANUINavigationHeaderPictureTest : public uinavigation_test::PhoneTest {
 protected:
  // A page of `width` by `height` with the header on top, its items as a second screen shows them.
  static std::shared_ptr<View> stage(double width, double height, bool margins) {
    auto page = std::make_shared<View>(Rect{0, 0, width, height});
    page->setBackgroundColor(uinavigationColorForViewBackground(*ZANResources::sharedInstance()));
    auto header = ZANUINavigationHeaderView::make(Rect{0, 0, width, 100});
    header->setStatusBarOffset(20);
    header->setShowsHorizontalMargins(margins, false);
    header->setBottomShadowHidden(false, false);
    auto item = std::make_shared<platform::ui::NavigationItem>("Shared notes");
    auto back = BarButtonItem::withImage(
        uinavigationImageForNavigationBarBackButtonWithState(*ZANResources::sharedInstance(), 0),
        BarButtonItemStyle::Plain);
    back->setAccessibilityLabel(uinavigationBackString(*ZANResources::sharedInstance()));
    item->setLeftBarButtonItems({back});
    item->setRightBarButtonItems({BarButtonItem::withTitle("Save", BarButtonItemStyle::Plain)});
    header->updateWithTitle(std::nullopt, item);
    page->addSubview(header);
    page->layoutIfNeeded();
    header->layoutIfNeeded();
    return page;
  }
};

TEST_F(ZANUINavigationHeaderPictureTest, AHeaderInPortraitMatchesTheReference) {
  kit_test::checkAgainstReference(platform::ui::pictureOfView(*stage(320, 130, false)).value(),
                                  "older_header_portrait.png", "UINavigation/tests/references");
}

TEST_F(ZANUINavigationHeaderPictureTest, AHeaderInLandscapeMatchesTheReference) {
  interface().setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
  kit_test::checkAgainstReference(platform::ui::pictureOfView(*stage(568, 90, false)).value(),
                                  "older_header_landscape.png", "UINavigation/tests/references");
}

TEST_F(ZANUINavigationHeaderPictureTest, AFloatingHeaderMatchesTheReference) {
  kit_test::checkAgainstReference(platform::ui::pictureOfView(*stage(320, 110, true)).value(),
                                  "older_header_floating.png", "UINavigation/tests/references");
}

}  // namespace
