// Pictures of a button bar with a titled item and two icon items, filled from the left and from the
// right; compared with the references under tests/references (VELL_UPDATE_REFERENCES=1 writes them).
#include <gtest/gtest.h>

#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/picture/picture.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/NavigationBar/ZANBarButtonItemBuilder.h"

namespace {

using platform::ui::BarButtonItem;
using platform::ui::BarButtonItemStyle;
using platform::ui::Color;
using platform::ui::Rect;

// Each pass builds the same bar with one titled item and two icon items on a blue background,
// changing only the layout direction. It then compares the bar's picture with the reference named
// for that direction.
TEST(ZANButtonBarPictureTest, ABarFilledFromEitherEdgeMatchesTheReferences) {
  for (auto [direction, name] : {std::pair{ZANLayoutDirection::LeftToRight, "button_bar_ltr.png"},
                                 std::pair{ZANLayoutDirection::RightToLeft, "button_bar_rtl.png"}}) {
    const Color white = Color::white(1);
    auto bar = ZANButtonBar::make(Rect{0, 0, 375, 56});
    bar->setBackgroundColor(Color::rgba(0.16, 0.42, 0.85));
    auto builder = std::make_shared<ZANBarButtonItemBuilder>();
    builder->setButtonTitleColor(white);
    builder->setButtonUnderlyingColor(Color::rgba(0.16, 0.42, 0.85));
    bar->setLayoutDirection(direction);
    bar->setBuilder(builder);
    bar->setButtonItems({BarButtonItem::withTitle("Save", BarButtonItemStyle::Plain),
                         BarButtonItem::withImage(KRVIcon::imageWithType(KRVIconTypeMoreVert, white), BarButtonItemStyle::Plain),
                         BarButtonItem::withImage(KRVIcon::imageWithType(13, white), BarButtonItemStyle::Plain)});
    // The bar places its buttons; each button then lays out its own contents, so both are laid out
    // before the picture is taken.
    bar->layoutIfNeeded();
    for (const auto& view : bar->buttonViews()) view->layoutIfNeeded();
    // The picture covers the whole bar with its buttons, and the folder name is where the
    // reference for `name` is looked up or written.
    kit_test::checkAgainstReference(platform::ui::pictureOfView(*bar).value(), name, "NavigationBar/tests/references");
  }
}

}  // namespace
