// The older header bar: heights and looks, the floating margins, the title's place between the
// buttons, the bar buttons' sizes and insets, replacing and updating buttons, and title updates.
#include <gtest/gtest.h>

#include "platform/base/image.h"
#include "platform/ui/control/button.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_item.h"
#include "uikit/UINavigation/ZANResourcesUINavigation.h"
#include "uikit/UINavigation/ZANUINavigationHeaderCustomView.h"
#include "uikit/UINavigation/ZANUINavigationHeaderView.h"
#include "uikit/UINavigation/tests/UINavigationTestSupport.h"

using platform::ui::BarButtonItem;
using platform::ui::BarButtonItems;
using platform::ui::BarButtonItemStyle;
using platform::ui::Color;
using platform::ui::EdgeInsets;
using platform::ui::InterfaceOrientation;
using platform::ui::PropertyValue;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::TextAlignment;
using platform::ui::UserInterfaceIdiom;
using platform::ui::View;
using uinavigation_test::FixedSizeView;

namespace {

// All expected frames and edges below are derived from this width.
constexpr double kWidth = 320;

// Every header starts at 100 high, but layout resizes it to the bar height for the current idiom
// and orientation plus the status bar offset.
class ZANUINavigationHeaderViewTest : public uinavigation_test::PhoneTest {
 protected:
  // With the default offset of 20 on a portrait phone, the laid-out header is 80 high, with a
  // 60-high container starting at y=20.
  std::shared_ptr<ZANUINavigationHeaderView> makeHeader(double offset = 20) {
    auto header = ZANUINavigationHeaderView::make(Rect{0, 0, kWidth, 100});
    header->setStatusBarOffset(offset);
    header->layoutIfNeeded();
    return header;
  }
  // An item whose custom view fits itself to `width` by 30.
  static std::shared_ptr<BarButtonItem> customItem(double width) {
    return BarButtonItem::withCustomView(std::make_shared<FixedSizeView>(Size{width, 30}));
  }
};

// The height is the bar height plus the offset. A phone bar is 60 high in portrait and 38 in
// landscape, so landscape with offset 20 gives 58. A pad bar is 60 in either orientation.
TEST_F(ZANUINavigationHeaderViewTest, ANewHeaderIsWhiteWithoutShadowAndAsTallAsItsBarForTheDevice) {
  struct Case {
    UserInterfaceIdiom idiom;
    InterfaceOrientation orientation;
    double offset;
    double height;
  };
  const Case cases[] = {
      {UserInterfaceIdiom::Phone, InterfaceOrientation::Portrait, 20, 80},
      {UserInterfaceIdiom::Phone, InterfaceOrientation::PortraitUpsideDown, 0, 60},
      {UserInterfaceIdiom::Phone, InterfaceOrientation::LandscapeLeft, 0, 38},
      {UserInterfaceIdiom::Phone, InterfaceOrientation::LandscapeRight, 20, 58},
      {UserInterfaceIdiom::Pad, InterfaceOrientation::LandscapeLeft, 20, 80},
      {UserInterfaceIdiom::Pad, InterfaceOrientation::Portrait, 0, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "idiom " << static_cast<int>(c.idiom) << " orientation "
                                    << static_cast<int>(c.orientation) << " offset " << c.offset);
    interface().setIdiom(c.idiom);
    interface().setStatusBarOrientation(c.orientation);
    auto header = makeHeader(c.offset);
    EXPECT_EQ(header->interfaceOrientation(), c.orientation);
    EXPECT_EQ(header->frame().size, (Size{kWidth, c.height}));
    EXPECT_EQ(header->backgroundColor(), Color::white(1));
    EXPECT_TRUE(header->bottomShadowHidden());
    EXPECT_TRUE(header->bottomShadowView()->isHidden());
    EXPECT_EQ(header->bottomShadowView()->alpha(), 0);
    EXPECT_EQ(header->titleTextAlignment(), TextAlignment::Center);
    // The container sits below the offset; the background covers the full height. With offset 20
    // and height 80 the container is {0,20,320,60}.
    EXPECT_EQ(header->containerView()->frame(), (Rect{0, c.offset, kWidth, c.height - c.offset}));
    EXPECT_EQ(header->backgroundView()->frame(), (Rect{0, 0, kWidth, c.height}));
  }
}

// The tile depends on the offset and the orientation. An offset of 0 or a near-zero 1e-17 picks
// the small tile. Both 20 and -20 pick the large one. Landscape has its own pair.
TEST_F(ZANUINavigationHeaderViewTest, TheBackgroundTileFollowsTheStatusBarOffsetAndTheOrientation) {
  const auto& r = *ZANResources::sharedInstance();
  struct Case {
    InterfaceOrientation orientation;
    double offset;
    std::optional<platform::ui::UiImage> tile;
  };
  const Case cases[] = {
      {InterfaceOrientation::Portrait, 0, uinavigationImageForSmallNavigationBarBackground(r)},
      {InterfaceOrientation::Portrait, 1e-17, uinavigationImageForSmallNavigationBarBackground(r)},
      {InterfaceOrientation::Portrait, 20, uinavigationImageForLargeNavigationBarBackground(r)},
      {InterfaceOrientation::Portrait, -20, uinavigationImageForLargeNavigationBarBackground(r)},
      {InterfaceOrientation::LandscapeLeft, 0, uinavigationImageForSmallNavigationBarLandscapeBackground(r)},
      {InterfaceOrientation::LandscapeRight, 20, uinavigationImageForLargeNavigationBarLandscapeBackground(r)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << static_cast<int>(c.orientation) << " offset " << c.offset);
    auto header = makeHeader(0);
    header->setInterfaceOrientation(c.orientation);
    header->setStatusBarOffset(c.offset);
    const auto shown = header->backgroundView()->image();
    ASSERT_TRUE(shown && c.tile);
    // The images are compared by pixels, size and tiling mode, not by object identity.
    EXPECT_EQ(shown->bitmap()->pixels(), c.tile->bitmap()->pixels());
    EXPECT_EQ(shown->size(), c.tile->size());
    EXPECT_EQ(shown->resizingMode(), platform::ui::ImageResizingMode::Tile);
  }
}

TEST_F(ZANUINavigationHeaderViewTest, TheFloatingLookInsetsTheContainerAndHidesTheFullWidthParts) {
  // Both the animated and the immediate path must reach the same end state.
  for (bool animated : {false, true}) {
    SCOPED_TRACE(animated ? "animated" : "at once");
    auto header = makeHeader(20);
    header->setBottomShadowHidden(false, false);
    int animations = 0, completions = 0;
    // The animations closure runs once even without animation. The completion runs once with
    // finished set to true.
    header->setShowsHorizontalMargins(true, animated, [&] { ++animations; }, [&](bool finished) {
      ++completions;
      EXPECT_TRUE(finished);
    });
    EXPECT_EQ(animations, 1);
    // The animated path is checked only after the transition duration plus a 0.1 second margin.
    if (animated) kit_test::wait(ZANUINavigationHeaderViewMarginsTransitionDuration + 0.1);
    EXPECT_EQ(completions, 1);
    header->layoutIfNeeded();
    // The floating look is 70 high. The container is inset 10 on each side and moved 10 below the
    // offset: x=10, y=20+10=30, width 320-20=300, height 40, ending at 70.
    EXPECT_EQ(header->frame().size.height, 70);
    const Rect container{10, 30, kWidth - 20, 40};
    EXPECT_EQ(header->containerView()->frame(), container);
    EXPECT_TRUE(header->backgroundView()->isHidden());
    EXPECT_TRUE(header->bottomShadowView()->isHidden());
    EXPECT_FALSE(header->floatingHeaderView()->isHidden());
    EXPECT_EQ(header->floatingHeaderView()->alpha(), 1);
    EXPECT_EQ(header->backgroundColor(), Color::clear());
    const EdgeInsets cap = header->floatingHeaderCapInsets();
    EXPECT_GT(cap.left, 0);
    // The floating backdrop is the container grown by the cap insets. With a left cap of 5, for
    // instance, it would start at x=10-5=5.
    EXPECT_EQ(header->floatingHeaderView()->frame(),
              (Rect{10 - cap.left, 30 - cap.top, kWidth - 20 + cap.left + cap.right, 40 + cap.top + cap.bottom}));

    // Off again: the bar and the shadow (which was meant to show) come back.
    header->setShowsHorizontalMargins(false, animated);
    if (animated) kit_test::wait(ZANUINavigationHeaderViewMarginsTransitionDuration + 0.1);
    // Turning the margins off brings back the 80-point height and the shadow that was set visible
    // before they were turned on.
    EXPECT_EQ(header->frame().size.height, 80);
    EXPECT_FALSE(header->backgroundView()->isHidden());
    EXPECT_EQ(header->backgroundView()->alpha(), 1);
    EXPECT_FALSE(header->bottomShadowView()->isHidden());
    EXPECT_EQ(header->bottomShadowView()->alpha(), 1);
    EXPECT_TRUE(header->floatingHeaderView()->isHidden());
    EXPECT_EQ(header->backgroundColor(), Color::white(1));
  }
}

// Setting the margins to the value they already have runs neither closure, even when animated and
// given time to finish.
TEST_F(ZANUINavigationHeaderViewTest, SettingTheMarginsToTheirValueRunsNeitherClosure) {
  auto header = makeHeader();
  for (bool value : {false, true}) {
    header->setShowsHorizontalMargins(value, false);
    int calls = 0;
    // One counter is shared by both closures, so any single call shows up.
    header->setShowsHorizontalMargins(value, true, [&] { ++calls; }, [&](bool) { ++calls; });
    kit_test::wait(0.5);
    EXPECT_EQ(calls, 0);
  }
}

// A left-aligned title starts 10 after the left buttons' edge, or at 18 when there are none. With
// a 60 button it starts at 70; with 48 and 52 it starts at 100+10=110. A centred title is never
// left of that edge + 10: after a 140 button it moves from the centre to 150. The title is always
// 60 high, matching the container.
TEST_F(ZANUINavigationHeaderViewTest, TheTitleSitsAfterTheLeftButtonsAndIsPushedLeftOfTheRightOnes) {
  struct Case {
    const char* what;
    TextAlignment alignment;
    std::vector<double> left;   // the left buttons' fitting widths
    std::vector<double> right;  // the right buttons' fitting widths
    const char* title;
    double x;  // < 0: check the centred place instead
  };
  const Case cases[] = {
      {"left, no buttons", TextAlignment::Left, {}, {}, "Notes", 18},
      {"left after a button ending at 60", TextAlignment::Left, {60}, {}, "Notes", 70},
      {"left after two buttons", TextAlignment::Left, {48, 52}, {}, "Notes", 110},
      {"centred, no buttons", TextAlignment::Center, {}, {}, "Notes", -1},
      {"centred but not left of the buttons' edge", TextAlignment::Center, {140}, {}, "Notes", 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto header = makeHeader();
    header->setTitleTextAlignment(c.alignment);
    BarButtonItems left, right;
    for (double w : c.left) left.push_back(customItem(w));
    for (double w : c.right) right.push_back(customItem(w));
    header->setLeftBarButtonItems(left, false);
    header->setRightBarButtonItems(right, false);
    header->viewControllerDidUpdateTitle(c.title, std::nullopt);
    header->layoutIfNeeded();
    const Rect title = header->titleLabel()->frame();
    EXPECT_EQ(title.size.height, 60);
    // A negative x marks the cases where the title stays centred.
    if (c.x >= 0) {
      EXPECT_EQ(title.origin.x, c.x);
    } else {
      // The centred x rounds down: floor((320 - width) / 2).
      EXPECT_EQ(title.origin.x, std::floor((kWidth - title.size.width) / 2));
    }
  }
}

// The content edges are the button widths from each side: 48, and 320-150=170. The title stays
// between them and ends exactly at 170.
TEST_F(ZANUINavigationHeaderViewTest, ACentredTitleThatWouldPassTheRightButtonsIsPushedLeft) {
  auto header = makeHeader();
  header->setLeftBarButtonItems({customItem(48)}, false);
  header->setRightBarButtonItems({customItem(150)}, false);
  header->viewControllerDidUpdateTitle("Shared notes", std::nullopt);
  header->layoutIfNeeded();
  EXPECT_EQ(header->leftContentEdge(), 48);
  EXPECT_EQ(header->rightContentEdge(), kWidth - 150);
  const Rect title = header->titleLabel()->frame();
  // The text shrinks to fit 20 less than the 122 points between the buttons, at 16 points at least.
  EXPECT_LE(title.size.width, 102);
  EXPECT_GE(header->titleLabel()->font().pointSize(), 16);
  EXPECT_LE(header->titleLabel()->font().pointSize(), 21);
  EXPECT_GE(title.origin.x, 58);                                // never left of the left buttons' edge + 10
  EXPECT_EQ(title.origin.x + title.size.width, kWidth - 150);  // pushed left up to the right buttons
  EXPECT_LT(title.origin.x, std::floor((kWidth - title.size.width) / 2));
}

// The view keeps the item's width when it is positive, otherwise the fitting width. For layout,
// the fitting width is raised to at least 48, and the item width plays no part: an item width of
// 100 still lays out at 48. The height is always the container's 60, and a negative item width
// counts as none.
TEST_F(ZANUINavigationHeaderViewTest, BarButtonViewsAreAtLeast48WideAndAsTallAsTheContainer) {
  struct Case {
    double fitting;
    double itemWidth;
    double viewWidth;  // after viewsFromBarButtonItems
    double laidOut;    // after the layout pass
  };
  const Case cases[] = {
      {30, 0, 30, 48},
      {30, 100, 100, 48},
      {70, 0, 70, 70},
      {70, -5, 70, 70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fitting " << c.fitting << " item width " << c.itemWidth);
    auto header = makeHeader();
    auto item = customItem(c.fitting);
    item->setWidth(c.itemWidth);
    item->setTag(7);
    // Views made from items are already added to the container and carry the item's tag.
    const auto views = header->viewsFromBarButtonItems({item});
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->frame().size.width, c.viewWidth);
    EXPECT_EQ(views[0]->tag(), 7);
    EXPECT_EQ(views[0]->superview(), header->containerView());
    EXPECT_EQ(header->sizeForBarButtonView(*views[0]), (Size{c.laidOut, 60}));
  }
}

// A null item gives no view. A custom view is wrapped in a host, and a custom-type button inside
// gets 10-point side insets. A titled item becomes a header button that carries the bar's font
// size, colour, background, the item's hint and its action.
TEST_F(ZANUINavigationHeaderViewTest, ItemsBecomeStyledButtonsOrCustomViewHosts) {
  auto header = makeHeader();
  EXPECT_EQ(header->viewFromBarButtonItem(nullptr), nullptr);

  auto customButton = platform::ui::Button::make(platform::ui::ButtonType::Custom);
  auto host = std::dynamic_pointer_cast<ZANUINavigationHeaderCustomView>(
      header->viewFromBarButtonItem(BarButtonItem::withCustomView(customButton)));
  ASSERT_TRUE(host);
  EXPECT_EQ(host->customView(), customButton);
  EXPECT_EQ(customButton->contentEdgeInsets(), (EdgeInsets{0, 10, 0, 10}));

  int taps = 0;
  auto titled = BarButtonItem::withTitle("Edit", BarButtonItemStyle::Plain, {}, [&](const auto&) { ++taps; });
  titled->setAccessibilityHint("Edits the note");
  auto button = std::dynamic_pointer_cast<ZANUINavigationHeaderButton>(header->viewFromBarButtonItem(titled));
  ASSERT_TRUE(button);
  EXPECT_TRUE(button->isExclusiveTouch());
  EXPECT_EQ(button->currentTitle(), "Edit");
  EXPECT_EQ(button->titleLabel()->font().pointSize(), 13);
  const auto& r = *ZANResources::sharedInstance();
  EXPECT_EQ(button->titleColor(platform::ui::kControlStateNormal), uinavigationColorForNavigationBarButtonTitle(r));
  EXPECT_TRUE(button->backgroundImage(platform::ui::kControlStateNormal).has_value());
  EXPECT_EQ(button->accessibilityHint(), "Edits the note");
  // A touch-up-inside must reach the item's closure exactly once.
  button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(taps, 1);

  // An image-only button gets no background.
  auto imageItem = BarButtonItem::withImage(uinavigationImageWithResourceName(r, "krv_ic_arrow_back"),
                                            BarButtonItemStyle::Plain);
  // The item's enabled state is copied to the button.
  imageItem->setEnabled(false);
  auto imageButton = std::dynamic_pointer_cast<ZANUINavigationHeaderButton>(header->viewFromBarButtonItem(imageItem));
  ASSERT_TRUE(imageButton);
  EXPECT_FALSE(imageButton->backgroundImage(platform::ui::kControlStateNormal).has_value());
  EXPECT_FALSE(imageButton->isEnabled());
}

// A titled button has fixed content insets. Its background inset is 10 vertically in portrait and
// 5 in landscape; neither the side nor the edge-most flag changes them.
TEST_F(ZANUINavigationHeaderViewTest, ButtonInsetsFollowTheContentTheSideAndTheOrientation) {
  const auto& r = *ZANResources::sharedInstance();
  const auto arrow = uinavigationImageWithResourceName(r, "krv_ic_arrow_back");  // 24 high
  struct Case {
    const char* what;
    InterfaceOrientation orientation;
    bool titled;
    bool edgeMost;
    bool left;
    EdgeInsets content;
    EdgeInsets background;
  };
  // An image button is centred vertically: (60-24)/2=18 in portrait and (38-24)/2=7 in a landscape
  // bar. Horizontally it takes 15, except 10 on the outward side of a button that is not
  // edge-most.
  const Case cases[] = {
      {"titled, portrait", InterfaceOrientation::Portrait, true, true, true, {1, 23, 1, 23}, {10, 10, 10, 10}},
      {"titled, landscape", InterfaceOrientation::LandscapeLeft, true, false, false, {1, 23, 1, 23}, {5, 10, 5, 10}},
      {"image, edge-most", InterfaceOrientation::Portrait, false, true, true, {18, 15, 18, 15}, {}},
      {"image, left, inner", InterfaceOrientation::Portrait, false, false, true, {18, 10, 18, 15}, {}},
      {"image, right, inner", InterfaceOrientation::Portrait, false, false, false, {18, 15, 18, 10}, {}},
      {"image, landscape", InterfaceOrientation::LandscapeRight, false, true, false, {7, 15, 7, 15}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto header = makeHeader();
    header->setInterfaceOrientation(c.orientation);
    ZANUINavigationHeaderButton button;
    if (c.titled) button.setTitle("Done", platform::ui::kControlStateNormal);
    else button.setImage(arrow, platform::ui::kControlStateNormal);
    header->updateContentInsetsForHeaderButton(button, c.edgeMost, c.left);
    EXPECT_EQ(button.contentEdgeInsets(), c.content);
    EXPECT_EQ(button.backgroundEdgeInsets(), c.background);
  }
  // A button with neither a title nor an image has its earlier insets reset to zero.
  ZANUINavigationHeaderButton empty;
  empty.setContentEdgeInsets({3, 3, 3, 3});
  makeHeader()->updateContentInsetsForHeaderButton(empty, true, true);
  EXPECT_EQ(empty.contentEdgeInsets(), EdgeInsets{});
}

// The background rect is the bounds minus the insets: width 80-10-20=50, height 60-10-5=45, at
// {10,10}.
TEST_F(ZANUINavigationHeaderViewTest, AHeaderButtonDrawsItsBackgroundInsideItsInsets) {
  ZANUINavigationHeaderButton button(Rect{0, 0, 80, 60});
  button.setBackgroundEdgeInsets({10, 10, 5, 20});
  EXPECT_EQ(button.backgroundRectForBounds(Rect{0, 0, 80, 60}), (Rect{10, 10, 50, 45}));
}

// The fitted width 52 is the view's 40 plus the 5 and 7 side insets; a larger proposal of 100 by
// 60 comes back unchanged.
TEST_F(ZANUINavigationHeaderViewTest, ACustomViewHostFitsItsViewAndInsetsIt) {
  auto inner = std::make_shared<FixedSizeView>(Size{40, 30});
  auto host = ZANUINavigationHeaderCustomView::make(inner);
  host->setContentEdgeInsets({2, 5, 3, 7});
  EXPECT_EQ(host->sizeThatFits(Size{10, 10}), (Size{52, 30}));
  EXPECT_EQ(host->sizeThatFits(Size{100, 60}), (Size{100, 60}));
  host->setFrame(Rect{0, 0, 60, 44});
  host->layoutIfNeeded();
  // Laid out in 60 by 44, the view fills the bounds minus the insets: 60-5-7=48 wide and 44-2-3=39
  // high.
  EXPECT_EQ(inner->frame(), (Rect{5, 2, 48, 39}));
  // A later custom view is only remembered.
  auto other = std::make_shared<View>();
  host->setCustomView(other);
  EXPECT_EQ(other->superview(), nullptr);
  EXPECT_EQ(inner->superview().get(), host.get());
}

// One null entry drops that side's whole list, including the valid 60-wide item. The old views are
// removed, at once or after the fade, and the right content edge returns to 320.
TEST_F(ZANUINavigationHeaderViewTest, AListWithANullEntryRemovesThatSidesButtons) {
  for (bool animated : {false, true}) {
    SCOPED_TRACE(animated ? "animated" : "at once");
    auto header = makeHeader();
    header->setRightBarButtonItems({customItem(40), customItem(50)}, false);
    const auto old = header->rightBarButtons();
    ASSERT_EQ(old.size(), 2u);
    header->setRightBarButtonItems({customItem(60), nullptr}, animated);
    EXPECT_TRUE(header->rightBarButtons().empty());
    if (animated) {
      EXPECT_NE(old[0]->superview(), nullptr);  // still fading out
      kit_test::wait(0.3);
    }
    EXPECT_EQ(old[0]->superview(), nullptr);
    EXPECT_EQ(old[1]->superview(), nullptr);
    header->layoutIfNeeded();
    EXPECT_EQ(header->rightContentEdge(), kWidth);
  }
}

// When animated, the new button ends at alpha 1 in the container and the old one is removed, after
// a 0.3-second wait.
TEST_F(ZANUINavigationHeaderViewTest, ReplacedButtonsFadeInWhileTheOldOnesFadeOut) {
  auto header = makeHeader();
  header->setLeftBarButtonItems({customItem(40)}, false);
  const auto old = header->leftBarButtons();
  header->setLeftBarButtonItems({customItem(50)}, true);
  const auto added = header->leftBarButtons();
  ASSERT_EQ(added.size(), 1u);
  kit_test::wait(0.3);
  EXPECT_EQ(added[0]->alpha(), 1);
  EXPECT_EQ(added[0]->superview(), header->containerView());
  EXPECT_EQ(old[0]->superview(), nullptr);
}

// The item's highlighted text attributes make an attributed title for that state only. Empty
// attributes change nothing. A background image for default metrics replaces the bar's own image;
// one for compact metrics is ignored, so the highlighted state keeps the bar's background. A later
// title change keeps the attributes.
TEST_F(ZANUINavigationHeaderViewTest, AButtonTakesTheItemsLookPerStateAndKeepsItAcrossATitleChange) {
  using platform::ui::BarMetrics;
  using platform::ui::kControlStateDisabled;
  using platform::ui::kControlStateHighlighted;
  using platform::ui::kControlStateNormal;
  // A one-pixel image, used only to tell the item's background apart from the bar's.
  const auto disabledPlate = platform::ui::UiImage(
      std::make_shared<const platform::Image>(platform::Image::fromPremultipliedRGBA({1, 1}, {9, 9, 9, 255}).value()));
  platform::ui::TextAttributes red;
  red.foregroundColor = Color::rgba(1, 0, 0);

  auto header = makeHeader();
  auto edit = BarButtonItem::withTitle("Edit", BarButtonItemStyle::Plain);
  edit->setTitleTextAttributes(red, kControlStateHighlighted);
  edit->setTitleTextAttributes(platform::ui::TextAttributes{}, kControlStateDisabled);  // empty: no change
  edit->setBackgroundImage(disabledPlate, kControlStateDisabled, BarMetrics::Default);
  edit->setBackgroundImage(disabledPlate, kControlStateHighlighted, BarMetrics::Compact);  // other metrics
  header->setRightBarButtonItems({edit}, false);
  auto button = std::dynamic_pointer_cast<ZANUINavigationHeaderButton>(header->rightBarButtons()[0]);
  ASSERT_TRUE(button);
  ASSERT_TRUE(button->attributedTitle(kControlStateHighlighted).has_value());
  EXPECT_EQ(button->attributedTitle(kControlStateHighlighted)->string(), "Edit");
  EXPECT_EQ(button->attributedTitle(kControlStateHighlighted)->attributesAt(0), red);
  EXPECT_EQ(button->attributedTitle(kControlStateNormal), std::nullopt);
  EXPECT_EQ(button->backgroundImage(kControlStateDisabled)->bitmap(), disabledPlate.bitmap()) << "the item's wins";
  ASSERT_TRUE(button->backgroundImage(kControlStateHighlighted).has_value());
  EXPECT_NE(button->backgroundImage(kControlStateHighlighted)->bitmap(), disabledPlate.bitmap()) << "the bar's own";

  // Item changes arrive as a value and a key path, and are applied to the button at that index.
  header->rightBarButtonItemAtIndex(0, PropertyValue("Done"), std::string(kKeyPathBarButtonTitle));
  EXPECT_EQ(button->title(kControlStateNormal), "Done");
  EXPECT_EQ(button->attributedTitle(kControlStateHighlighted)->string(), "Done");
  EXPECT_EQ(button->attributedTitle(kControlStateHighlighted)->attributesAt(0), red);
}

// Changing the enabled state requests a layout, and a title change reaches the button at index 1.
TEST_F(ZANUINavigationHeaderViewTest, ItemChangesReachTheButtonAtTheirIndex) {
  auto header = makeHeader();
  auto first = BarButtonItem::withTitle("One", BarButtonItemStyle::Plain);
  auto second = BarButtonItem::withTitle("Two", BarButtonItemStyle::Plain);
  header->setRightBarButtonItems({first, second}, false);
  auto button = std::dynamic_pointer_cast<ZANUINavigationHeaderButton>(header->rightBarButtons()[1]);
  ASSERT_TRUE(button);
  header->layoutIfNeeded();

  header->rightBarButtonItemAtIndex(1, PropertyValue(false), std::string(kKeyPathBarButtonEnabled));
  EXPECT_FALSE(button->isEnabled());
  EXPECT_TRUE(header->needsLayout());
  header->layoutIfNeeded();
  header->rightBarButtonItemAtIndex(1, PropertyValue("Three"), std::string(kKeyPathBarButtonTitle));
  EXPECT_EQ(button->title(platform::ui::kControlStateNormal), "Three");

  // Nothing for a nil object or key, an index past the end, or a key or value the button ignores.
  header->layoutIfNeeded();
  // These calls are all ignored and request no layout: an index past the end, an empty value, no
  // key path, and an index on the left side, which has no buttons.
  header->rightBarButtonItemAtIndex(2, PropertyValue(true), std::string(kKeyPathBarButtonEnabled));
  header->rightBarButtonItemAtIndex(1, PropertyValue(), std::string(kKeyPathBarButtonEnabled));
  header->rightBarButtonItemAtIndex(1, PropertyValue(true), std::nullopt);
  header->leftBarButtonItemAtIndex(0, PropertyValue(true), std::string(kKeyPathBarButtonEnabled));
  EXPECT_FALSE(header->needsLayout());
  // Values of the wrong type for the key are ignored too: text for enabled, a number for the
  // title.
  header->rightBarButtonItemAtIndex(1, PropertyValue("yes"), std::string(kKeyPathBarButtonEnabled));
  header->rightBarButtonItemAtIndex(1, PropertyValue(3), std::string(kKeyPathBarButtonTitle));
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->title(platform::ui::kControlStateNormal), "Three");

  // A custom view host takes a new custom view.
  header->setLeftBarButtonItems({customItem(40)}, false);
  auto replacement = std::make_shared<View>();
  // The custom-view key replaces the view inside the existing host rather than making a new
  // button.
  header->leftBarButtonItemAtIndex(0, PropertyValue::of(std::shared_ptr<View>(replacement)),
                                   std::string(kKeyPathBarButtonCustomView));
  auto host = std::dynamic_pointer_cast<ZANUINavigationHeaderCustomView>(header->leftBarButtons()[0]);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->customView(), replacement);
}

// The first non-empty one of the title and the item title is shown. When both are empty or null,
// the text does not change.
TEST_F(ZANUINavigationHeaderViewTest, TitleUpdatesTakeTheFirstNonEmptyTitle) {
  struct Case {
    std::optional<std::string> title;
    std::optional<std::string> itemTitle;
    std::optional<std::string> shown;
  };
  const Case cases[] = {
      {"Notes", "Item", "Notes"},
      {"", "Item", "Item"},
      {std::nullopt, "Item", "Item"},
      {std::nullopt, std::nullopt, "Before"},  // both empty: the text stays
      {"", "", "Before"},
  };
  for (const auto& c : cases) {
    auto header = makeHeader();
    header->viewControllerDidUpdateTitle("Before", std::nullopt);
    header->viewControllerDidUpdateTitle(c.title, c.itemTitle);
    EXPECT_EQ(header->titleLabel()->text(), c.shown);
  }
}

TEST_F(ZANUINavigationHeaderViewTest, ATitleViewReplacesTheLabelAndANullOneBringsItBack) {
  auto header = makeHeader();
  auto titleView = std::make_shared<View>(Rect{0, 0, 400, 80});
  // A title view hides the label and is added to the container. A null title view removes it and
  // shows the label again.
  header->viewControllerDidUpdateTitleView(titleView);
  EXPECT_TRUE(header->titleLabel()->isHidden());
  EXPECT_EQ(titleView->superview(), header->containerView());
  header->layoutIfNeeded();
  // 20 less than the width, at most 60 high, centred.
  EXPECT_EQ(titleView->frame(), (Rect{10, 0, 300, 60}));
  header->viewControllerDidUpdateTitleView(nullptr);
  EXPECT_FALSE(header->titleLabel()->isHidden());
  EXPECT_EQ(titleView->superview(), nullptr);
  EXPECT_EQ(header->titleView(), nullptr);
}

// Updating from an item with no title argument takes the item's title. Each side's buttons are
// replaced by the item's lists, so the left side ends up empty. The right edge is 320-(50+60)=210.
TEST_F(ZANUINavigationHeaderViewTest, UpdatingFromANavigationItemRefillsEverything) {
  auto header = makeHeader();
  header->setLeftBarButtonItems({customItem(40)}, false);
  const auto old = header->leftBarButtons();
  auto item = std::make_shared<platform::ui::NavigationItem>("Item");
  item->setRightBarButtonItems({customItem(50), customItem(60)});
  header->updateWithTitle(std::nullopt, item);
  EXPECT_EQ(old[0]->superview(), nullptr);
  EXPECT_TRUE(header->leftBarButtons().empty());
  EXPECT_EQ(header->rightBarButtons().size(), 2u);
  EXPECT_EQ(header->titleLabel()->text(), "Item");
  header->layoutIfNeeded();
  EXPECT_EQ(header->rightContentEdge(), kWidth - 110);
}

// The shadow sits just below the header at y=80 and moves with its offset: -3 gives 77. When
// hiding with animation, it stays visible until the fade ends, then is hidden at alpha 0.
TEST_F(ZANUINavigationHeaderViewTest, TheShadowFadesInAndOutAndFollowsItsOffset) {
  auto header = makeHeader();
  header->setBottomShadowHidden(false, true);
  EXPECT_FALSE(header->bottomShadowView()->isHidden());
  kit_test::wait(0.3);
  EXPECT_EQ(header->bottomShadowView()->alpha(), 1);
  const double shadowHeight = header->bottomShadowView()->frame().size.height;
  EXPECT_GT(shadowHeight, 0);
  EXPECT_EQ(header->bottomShadowView()->frame(), (Rect{0, 80, kWidth, shadowHeight}));
  header->setBottomShadowOffset(-3);
  EXPECT_EQ(header->bottomShadowView()->frame().origin.y, 77);
  header->setBottomShadowHidden(true, true);
  EXPECT_FALSE(header->bottomShadowView()->isHidden());  // fading
  kit_test::wait(0.3);
  EXPECT_TRUE(header->bottomShadowView()->isHidden());
  EXPECT_EQ(header->bottomShadowView()->alpha(), 0);
  // Through the protocol the table screens use.
  ZANUINavigationDependency& dependency = *header;
  ASSERT_TRUE(dependency.respondsToSetBottomShadowHidden());
  dependency.setBottomShadowHidden(false, false);
  EXPECT_FALSE(header->bottomShadowView()->isHidden());
}

// A new container replaces the old one and the title label is dropped. Later title updates then
// add nothing to the new container.
TEST_F(ZANUINavigationHeaderViewTest, ANewContainerDropsTheTitleLabel) {
  auto header = makeHeader();
  auto old = header->containerView();
  auto container = std::make_shared<View>();
  header->setContainerView(container);
  EXPECT_EQ(old->superview(), nullptr);
  EXPECT_EQ(container->superview().get(), header.get());
  EXPECT_EQ(header->titleLabel(), nullptr);
  header->viewControllerDidUpdateTitle("Later", std::nullopt);
  header->layoutIfNeeded();
  EXPECT_TRUE(container->subviews().empty());
}

TEST_F(ZANUINavigationHeaderViewTest, TheHeadersOwnAlphaAndItsViewsAlphasAreSetApart) {
  auto header = makeHeader();
  header->setRightBarButtonItems({customItem(40), customItem(50)}, false);
  // The static form sets the alpha of the listed views only, so the header's own alpha stays
  // separate from theirs.
  ZANUINavigationHeaderView::setAlpha(0.25, header->rightBarButtons());
  header->setAlpha(0.5);
  EXPECT_EQ(header->alpha(), 0.5);
  for (const auto& view : header->rightBarButtons()) EXPECT_EQ(view->alpha(), 0.25);
}

// Right and justified alignments are ignored, so the last accepted value, left, stays.
TEST_F(ZANUINavigationHeaderViewTest, OnlyLeftAndCentreAlignmentsAreTaken) {
  auto header = makeHeader();
  header->setTitleTextAlignment(TextAlignment::Left);
  header->setTitleTextAlignment(TextAlignment::Right);
  header->setTitleTextAlignment(TextAlignment::Justified);
  EXPECT_EQ(header->titleTextAlignment(), TextAlignment::Left);
}

}  // namespace
