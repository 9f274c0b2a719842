// Pictures of the header layout's results: its bands and item frames drawn as outlined rectangles
// with the title in its frame and font, at the minimum, middle and maximum heights of a growing
// header, with and without the banner; compared with the references under tests/references
// (VELL_UPDATE_REFERENCES=1 writes them).
#include <gtest/gtest.h>

#include "platform/ui/picture/picture.h"
#include "platform/ui/text/label.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Navigation/ZANNavigationHeaderLayout.h"
#include "uikit/Navigation/tests/NavigationTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Color;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::View;

namespace {

// The width matches the 375-point header bounds used elsewhere in these tests. kGap is the blank
// space above, between and below the headers.
constexpr double kPictureWidth = 375;
constexpr double kGap = 16;

// Draws only a border, so a frame shows up without covering what lies beneath it. The border is 1
// point wide unless set otherwise.
std::shared_ptr<View> outline(Rect frame, Color color, double width = 1) {
  auto view = std::make_shared<View>(frame);
  view->layer()->setBorderWidth(width);
  view->layer()->setBorderColor(color);
  return view;
}

class ZANNavigationHeaderLayoutPictureTest : public navigation_test::ManualClockTest {
 protected:
  // One header evaluated at `height`, drawn into `canvas` from `top`.
  void drawHeader(View& canvas, double top, double height, bool banner) {
    // Every header gets its own style, title, buttons and layout, so each height is evaluated on
    // its own.
    auto style = ZANNavigationStyle::defaultStyle();
    style->setHeaderMaximumHeight(152);
    style->setHeaderTitleBehavior(1);
    style->setBannerVisibility(banner);
    auto title = std::make_shared<Label>();
    title->setText("Shared notes");
    // The minimum font is set before the layout is evaluated. The layout's titleFont replaces it
    // afterwards.
    title->setFont(style->headerTitleMinimumFont());

    auto back = ZANNavigationBarButton::make();
    back->setImage(KRVIcon::imageWithType(1, Color::white(33.0 / 255)), platform::ui::kControlStateNormal);
    auto save = ZANNavigationBarButton::make();
    save->setTitle("Save", platform::ui::kControlStateNormal);
    save->setCustomTitleColor(Color::white(33.0 / 255));  // as the header tints it
    auto more = ZANNavigationBarButton::make();
    more->setImage(KRVIcon::imageWithType(KRVIconTypeMoreVert, Color::white(33.0 / 255)),
                   platform::ui::kControlStateNormal);

    ZANNavigationHeaderLayout layout;
    layout.setNavigationStyle(style);
    layout.setLeftBarViews({back});
    // The right-hand views are given as more, then save. The right-hand loop below asks for the
    // items by index in that same order.
    layout.setRightBarViews({more, save});
    layout.setTitleLabel(title);
    // The banner adds 24 points below the header's own height, the same 24 that picture() adds to
    // its spacing.
    const Rect bounds{0, 0, kPictureWidth, height + (banner ? 24 : 0)};
    layout.evaluateWithBounds(bounds);

    // The layout's frames are relative to its bounds, so the header view is shifted down by `top`
    // and the frames are added inside it.
    auto header = std::make_shared<View>(bounds.offsetBy(0, top));
    header->setBackgroundColor(Color::white(233.0 / 255));
    canvas.addSubview(header);
    header->addSubview(outline(layout.statusBarFrame(), Color::rgba(0.2, 0.4, 0.9)));
    if (banner) header->addSubview(outline(layout.bannerFrame(), Color::rgba(0.95, 0.6, 0.1)));
    // Of the bands, only the bevel is filled. Since it is added before the background outline,
    // that outline is drawn on top of it.
    auto bevel = std::make_shared<View>(layout.headerBevelFrame());
    bevel->setBackgroundColor(Color::white(186.0 / 255));
    header->addSubview(bevel);
    header->addSubview(outline(layout.headerBackgroundFrame(), Color::white(0.45)));

    title->setFrame(layout.titleFrame());
    title->setFont(*layout.titleFont());
    title->setTextColor(Color::white(33.0 / 255));
    header->addSubview(title);
    header->addSubview(outline(layout.titleFrame(), Color::rgba(0.1, 0.6, 0.3)));

    // The index counts items on each side separately, so it is reset to 0 before the right-hand
    // loop.
    std::size_t index = 0;
    for (const auto& button : {back}) {
      const auto item = layout.layoutForLeftBarButtonItemAtIndex(index++);
      button->setFrame(item->frame());
      header->addSubview(button);
      header->addSubview(outline(item->frame(), Color::rgba(0.85, 0.15, 0.15)));
    }
    index = 0;
    for (const auto& button : {more, save}) {
      const auto item = layout.layoutForRightBarButtonItemAtIndex(index++);
      button->setFrame(item->frame());
      // Right-hand items also carry background insets from the layout, which the left-hand button
      // does not get.
      button->setBackgroundEdgeInsets(item->backgroundInsets());
      header->addSubview(button);
      header->addSubview(outline(item->frame(), Color::rgba(0.85, 0.15, 0.15)));
    }
  }

  platform::Image picture(bool banner) {
    const double extra = banner ? 24 : 0;
    const double heights[] = {76, 114, 152};
    // Four gaps plus the three heights give 16 × 4 + 342 = 406 points, or 478 with three 24-point
    // banners. The headers start at 16, 108 and 238 without the banner.
    const double total = kGap * 4 + 76 + 114 + 152 + 3 * extra;
    auto canvas = std::make_shared<View>(Rect{0, 0, kPictureWidth, total});
    canvas->setBackgroundColor(Color::white(1));
    double top = kGap;
    for (double height : heights) {
      drawHeader(*canvas, top, height, banner);
      top += height + extra + kGap;
    }
    // Layout is forced before capture so every subview is in place when the picture is taken.
    canvas->layoutIfNeeded();
    return platform::ui::pictureOfView(*canvas).value();
  }
};

TEST_F(ZANNavigationHeaderLayoutPictureTest, BandsAndItemsAtThreeHeightsMatchTheReference) {
  kit_test::checkAgainstReference(picture(false), "header_layout_bands.png", "Navigation/tests/references");
}

TEST_F(ZANNavigationHeaderLayoutPictureTest, BandsAndItemsWithTheBannerMatchTheReference) {
  kit_test::checkAgainstReference(picture(true), "header_layout_bands_banner.png", "Navigation/tests/references");
}

}  // namespace
