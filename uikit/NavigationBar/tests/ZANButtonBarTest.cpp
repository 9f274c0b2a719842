/*
 * Tests for ZANButtonBar: how it builds one view per bar button item through a builder or a
 * delegate, and the insets and upper-cased titles the kit builder gives buttons. They also cover
 * how views are placed from the leading edge of the layout direction and how taps reach item
 * actions. Item changes are checked to reach existing buttons without a rebuild, and changes made
 * on other threads are checked to apply only when the main queue turns. The sender cases change a
 * process-wide switch, so their fixture turns it back on after each case.
 */
#include "uikit/NavigationBar/ZANButtonBar.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/base/assert.h"
#include "platform/base/image.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/NavigationBar/ZANBarButtonItemBuilder.h"
#include "uikit/NavigationBar/ZANButtonBarAction.h"

namespace {

using platform::ui::BarButtonItem;
using platform::ui::BarButtonItemStyle;
using platform::ui::EdgeInsets;
using platform::ui::Rect;
using platform::ui::View;

// A plain image item, used wherever a button with no title is needed.
std::shared_ptr<BarButtonItem> imageItem() {
  return BarButtonItem::withImage(KRVIcon::imageWithType(KRVIconTypeMoreVert, std::nullopt), BarButtonItemStyle::Plain);
}

// Direction is set before the builder and items, so the buttons are built once for that direction;
// changing it later rebuilds them.
std::shared_ptr<ZANButtonBar> builtBar(ZANButtonBar::Items items,
                                       ZANLayoutDirection direction = ZANLayoutDirection::LeftToRight) {
  auto bar = ZANButtonBar::make(Rect{0, 0, 300, 56});
  bar->setLayoutDirection(direction);
  bar->setBuilder(std::make_shared<ZANBarButtonItemBuilder>());
  bar->setButtonItems(std::move(items));
  return bar;
}

// at() throws on a missing index, and dynamic_cast to a reference throws std::bad_cast if the view
// is not a ZANButtonBarButton, so a wrong build fails the test instead of crashing it.
ZANButtonBarButton& buttonAt(const ZANButtonBar& bar, std::size_t index) {
  return dynamic_cast<ZANButtonBarButton&>(*bar.buttonViews().at(index));
}

// Gives views of fixed widths, or none for items titled "none"; counts its calls.
class FixedWidths : public ZANButtonBarDelegate {
 public:
  std::shared_ptr<View> buttonBar(ZANButtonBar&, const std::shared_ptr<BarButtonItem>& item,
                                  ZANButtonBarLayoutHints hints) override {
    ++calls;
    // Records the hints of each call in order, so a test can check what the bar passed per item.
    this->hints.push_back(hints);
    if (item->title() == "none") return nullptr;
    class Fixed : public View {
     public:
      using View::View;
      platform::ui::Size sizeThatFits(platform::ui::Size) const override { return {double(width), 30}; }
      int width = 0;
    };
    auto view = std::make_shared<Fixed>();
    // The title is the width, so "50" gives a 50-wide view; an untitled item falls back to 10, and
    // any other non-numeric title makes stoi throw.
    view->width = std::stoi(item->title().value_or("10"));
    return view;
  }
  int calls = 0;
  std::vector<ZANButtonBarLayoutHints> hints;
};

// Expected contentEdgeInsets of three image buttons in item order, written as (top, left, bottom,
// right).
struct InsetCase {
  const char* name;
  ZANLayoutDirection direction;
  std::vector<EdgeInsets> expected;
};

class ZANButtonBarInsetTest : public ::testing::TestWithParam<InsetCase> {};

// Each image button gets 12 on both sides, plus 4 on any side at the bar's outer edge. Left to
// right, the first item's left and the last item's right reach 16; right to left, the first item
// sits at the right edge, so the sides swap.
TEST_P(ZANButtonBarInsetTest, ImageButtonsGetTheExtraInsetOnTheBarsOuterEdges) {
  const auto& c = GetParam();
  auto bar = builtBar({imageItem(), imageItem(), imageItem()}, c.direction);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(buttonAt(*bar, i).contentEdgeInsets(), c.expected[i]) << "button " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Directions, ZANButtonBarInsetTest,
    ::testing::Values(InsetCase{"LeftToRight", ZANLayoutDirection::LeftToRight, {{0, 16, 0, 12}, {0, 12, 0, 12}, {0, 12, 0, 16}}},
                      InsetCase{"RightToLeft", ZANLayoutDirection::RightToLeft, {{0, 12, 0, 16}, {0, 12, 0, 12}, {0, 16, 0, 12}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZANButtonBarTest, AKitItemsLayoutInsetsAddToItsButtonsWithTheSidesSwappedRightToLeft) {
  struct Case {
    const char* what;
    ZANLayoutDirection direction;
    EdgeInsets expected;
  };
  // A lone image button: 12 + 4 on both sides, then the overflow icon's (0, -3, 0, -7).
  for (const Case& c : {Case{"left to right", ZANLayoutDirection::LeftToRight, {0, 13, 0, 9}},
                        Case{"right to left", ZANLayoutDirection::RightToLeft, {0, 9, 0, 13}}}) {
    SCOPED_TRACE(c.what);
    auto overflow = KRVIcon::templateBarButtonItemWithType(KRVIconTypeMoreVert, {}, {});
    // Confirms the premise that the overflow item carries these layout insets, so the expected
    // values include them.
    ASSERT_EQ(overflow->layoutInsets(), (EdgeInsets{0, -3, 0, -7}));
    auto lone = builtBar({overflow}, c.direction);
    EXPECT_EQ(buttonAt(*lone, 0).contentEdgeInsets(), c.expected);
    // As the last of two items, the plain item gets 16 only on its outer side: the right one left
    // to right, the left one right to left.
    auto bar = builtBar({overflow, imageItem()}, c.direction);
    EXPECT_EQ(buttonAt(*bar, 1).contentEdgeInsets(),
              c.direction == ZANLayoutDirection::LeftToRight ? (EdgeInsets{0, 12, 0, 16}) : (EdgeInsets{0, 16, 0, 12}))
        << "a plain item adds nothing";
  }
}

TEST(ZANButtonBarTest, EachStateTakesTheItemsTitleAttributesAndBackgroundAgainAfterATitleChange) {
  using platform::ui::BarMetrics;
  using platform::ui::kControlStateDisabled;
  using platform::ui::kControlStateHighlighted;
  using platform::ui::kControlStateNormal;
  // Makes a 1×1 opaque grey image; the four bytes are one RGBA pixel.
  auto plate = [](std::uint8_t grey) {
    return platform::ui::UiImage(std::make_shared<const platform::Image>(
        platform::Image::fromPremultipliedRGBA({1, 1}, {grey, grey, grey, 255}).value()));
  };
  const auto disabledPlate = plate(90);
  platform::ui::TextAttributes red;
  red.foregroundColor = platform::ui::Color::rgba(1, 0, 0);

  auto save = BarButtonItem::withTitle("Save", BarButtonItemStyle::Plain);
  save->setTitleTextAttributes(platform::ui::TextAttributes{}, kControlStateNormal);  // empty: no change
  save->setTitleTextAttributes(red, kControlStateHighlighted);
  save->setBackgroundImage(disabledPlate, kControlStateDisabled, BarMetrics::Default);
  save->setBackgroundImage(plate(200), kControlStateNormal, BarMetrics::CompactPrompt);  // other metrics
  auto bar = builtBar({save});
  auto& button = buttonAt(*bar, 0);
  // Empty attributes leave the normal state with no attributed title, so the plain upper-cased
  // title is what shows.
  EXPECT_EQ(button.attributedTitle(kControlStateNormal), std::nullopt);
  EXPECT_EQ(button.currentTitle(), "SAVE");
  ASSERT_TRUE(button.attributedTitle(kControlStateHighlighted).has_value());
  EXPECT_EQ(button.attributedTitle(kControlStateHighlighted)->string(), "SAVE") << "upper-cased, attributes kept";
  EXPECT_EQ(button.attributedTitle(kControlStateHighlighted)->attributesAt(0), red);
  // The normal-state background was given only for CompactPrompt metrics, so the button, built for
  // Default metrics, has none.
  EXPECT_FALSE(button.backgroundImage(kControlStateNormal).has_value());
  ASSERT_TRUE(button.backgroundImage(kControlStateDisabled).has_value());
  EXPECT_EQ(button.backgroundImage(kControlStateDisabled)->bitmap(), disabledPlate.bitmap());

  // A title change must re-apply the upper-casing and the highlighted state's red attributes to
  // the same button.
  save->setTitle("Send");
  EXPECT_EQ(button.title(kControlStateNormal), "SEND");
  EXPECT_EQ(button.attributedTitle(kControlStateHighlighted)->string(), "SEND");
  EXPECT_EQ(button.attributedTitle(kControlStateHighlighted)->attributesAt(0), red);
}

// A lone text item gets 24 on each side, where a lone image item gets 16.
TEST(ZANButtonBarTest, ALoneTextItemGetsTwentyFourOnEachSideAndShowsUpperCased) {
  auto bar = builtBar({BarButtonItem::withTitle("Done", BarButtonItemStyle::Plain)});
  auto& button = buttonAt(*bar, 0);
  EXPECT_EQ(button.contentEdgeInsets(), (EdgeInsets{0, 24, 0, 24}));
  EXPECT_EQ(button.currentTitle(), "DONE");
}

// Right to left, the first view takes the right edge at 300 - 50 = 250 and the second sits left of
// it at 250 - 60 = 190; left to right they start at 0 and 50. Either way the bar fits 50 + 60 =
// 110 wide and keeps its 56 height rather than the 20 asked.
TEST(ZANButtonBarTest, ViewsFillFromTheirEdgeAndTheBarMeasuresTheirSum) {
  for (auto [direction, first, second] : {std::tuple{ZANLayoutDirection::RightToLeft, 250.0, 190.0},
                                         std::tuple{ZANLayoutDirection::LeftToRight, 0.0, 50.0}}) {
    auto bar = ZANButtonBar::make(Rect{0, 0, 300, 56});
    auto delegate = std::make_shared<FixedWidths>();
    bar->setLayoutDirection(direction);
    bar->setDelegate(delegate);
    bar->setButtonItems({BarButtonItem::withTitle("50", BarButtonItemStyle::Plain),
                         BarButtonItem::withTitle("60", BarButtonItemStyle::Plain)});
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->buttonViews()[0]->frame(), (Rect{first, 0, 50, 56}));
    EXPECT_EQ(bar->buttonViews()[1]->frame(), (Rect{second, 0, 60, 56}));
    EXPECT_EQ(bar->sizeThatFits({300, 20}), (platform::ui::Size{110, 56}));
    // The delegate was asked once per item, with hints 1 and then 2 in item order.
    EXPECT_EQ(delegate->hints, (std::vector<ZANButtonBarLayoutHints>{1, 2}));
  }
}

TEST(ZANButtonBarTest, AnEqualListRebuildsNothing) {
  auto bar = ZANButtonBar::make(Rect{0, 0, 300, 56});
  auto delegate = std::make_shared<FixedWidths>();
  bar->setDelegate(delegate);
  auto a = BarButtonItem::withTitle("50", BarButtonItemStyle::Plain);
  auto b = BarButtonItem::withTitle("60", BarButtonItemStyle::Plain);
  bar->setButtonItems({a, b});
  auto views = bar->buttonViews();
  // The same two item pointers again: the delegate is not asked again, so calls stays at 2 from
  // the first build and the views are the same objects.
  bar->setButtonItems({a, b});
  EXPECT_EQ(delegate->calls, 2);
  EXPECT_EQ(bar->buttonViews(), views);
}

TEST(ZANButtonBarTest, TitleAndEnabledChangesReachTheItemsOwnViewWithoutRebuilding) {
  auto first = BarButtonItem::withTitle("Edit", BarButtonItemStyle::Plain);
  auto second = BarButtonItem::withTitle("Save", BarButtonItemStyle::Plain);
  auto bar = builtBar({first, second});
  auto views = bar->buttonViews();
  // Both changes reach only the second item's existing button; the first keeps EDIT and stays
  // enabled.
  second->setTitle("Send");
  second->setEnabled(false);
  EXPECT_EQ(bar->buttonViews(), views);
  EXPECT_EQ(buttonAt(*bar, 1).title(platform::ui::kControlStateNormal), "SEND");
  EXPECT_FALSE(buttonAt(*bar, 1).isEnabled());
  EXPECT_EQ(buttonAt(*bar, 0).title(platform::ui::kControlStateNormal), "EDIT");
  EXPECT_TRUE(buttonAt(*bar, 0).isEnabled());
  // An item that left the bar is no longer followed.
  bar->setButtonItems({first});
  // The removed item's title change must not touch the bar, which keeps its single view.
  second->setTitle("Gone");
  EXPECT_EQ(bar->buttonViews().size(), 1u);
}

TEST(ZANButtonBarTest, ChangesFromAnotherThreadApplyOnTheMainQueueAndNotAfterTheBarHasGone) {
  auto item = BarButtonItem::withTitle("Edit", BarButtonItemStyle::Plain);
  auto bar = builtBar({item});
  // join() finishes the other thread's change before the check, so the title still reading EDIT
  // shows the update waits for the main queue until kit_test::turn runs it.
  std::thread([&] { item->setTitle("Later"); }).join();
  EXPECT_EQ(buttonAt(*bar, 0).title(platform::ui::kControlStateNormal), "EDIT");
  kit_test::turn();
  EXPECT_EQ(buttonAt(*bar, 0).title(platform::ui::kControlStateNormal), "LATER");

  // This update is still queued when the bar is released, so the turn must drop it without
  // touching the freed bar.
  std::thread([&] { item->setTitle("Orphan"); }).join();
  bar.reset();
  kit_test::turn();  // nothing to apply it to, and no crash
}

// processSwitch is the process-wide switch and hotfix the per-bar one; expectItem says whether
// actions see the item or the button as sender. In these three cases the item is the sender
// whenever either switch is on.
struct SenderCase {
  const char* name;
  bool processSwitch;
  bool hotfix;
  bool expectItem;
};

class ZANButtonBarSenderTest : public ::testing::TestWithParam<SenderCase> {
 protected:
  // The switch is process-wide, so each case turns it back on, leaving later tests the start-up
  // state that ATapWithAGoneTarget... checks.
  void TearDown() override { ZANButtonBarEnableUIKitTargetActionBehavior(); }
};

TEST_P(ZANButtonBarSenderTest, TheSenderIsTheItemOrTheButtonAndTwoArgumentsAlsoGetTheEvent) {
  const auto& c = GetParam();
  c.processSwitch ? ZANButtonBarEnableUIKitTargetActionBehavior() : ZANButtonBarDisableUIKitTargetActionBehavior();
  auto one = BarButtonItem::withTitle("One", BarButtonItemStyle::Plain);
  auto two = BarButtonItem::withTitle("Two", BarButtonItemStyle::Plain);
  // The target is kept alive for the whole test so both actions stay live, unlike the gone target
  // in ATapWithAGoneTarget....
  auto target = std::make_shared<int>(0);
  ZANButtonBarActionSender seenOne, seenTwo;
  const platform::ui::Event* seenEvent = nullptr;
  zan_setButtonBarAction(*one, target, std::function<void(const ZANButtonBarActionSender&)>(
                                           [&](const ZANButtonBarActionSender& sender) { seenOne = sender; }));
  zan_setButtonBarAction(*two, target,
                         std::function<void(const ZANButtonBarActionSender&, const platform::ui::Event*)>(
                             [&](const ZANButtonBarActionSender& sender, const platform::ui::Event* event) {
                               seenTwo = sender;
                               seenEvent = event;
                             }));
  auto bar = builtBar({one, two});
  bar->setHotfix_enableUIKitTargetActionBehavior(c.hotfix);
  // A tap through the button's own action reaches the bar.
  buttonAt(*bar, 0).sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  platform::ui::Event event;
  // The second tap goes straight to the bar with an event, which only the two-argument action
  // receives.
  bar->didTapButton(*bar->buttonViews()[1], &event);
  // Only one of item and button is filled in a sender; the other field is checked to stay null.
  if (c.expectItem) {
    EXPECT_EQ(seenOne.item, one);
    EXPECT_EQ(seenTwo.item, two);
    EXPECT_EQ(seenOne.button, nullptr);
  } else {
    EXPECT_EQ(seenOne.button, bar->buttonViews()[0]);
    EXPECT_EQ(seenTwo.button, bar->buttonViews()[1]);
    EXPECT_EQ(seenOne.item, nullptr);
  }
  EXPECT_EQ(seenEvent, &event);
}

INSTANTIATE_TEST_SUITE_P(Switches, ZANButtonBarSenderTest,
                         ::testing::Values(SenderCase{"SwitchOn", true, false, true},
                                           SenderCase{"SwitchOffHotfixOn", false, true, true},
                                           SenderCase{"SwitchOffHotfixOff", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZANButtonBarTest, ATapWithAGoneTargetOrNoActionDoesNothingAndAPlatformActionGetsTheItem) {
  EXPECT_TRUE(ZANButtonBarUIKitTargetActionBehaviorEnabled());  // on when the process starts
  auto gone = BarButtonItem::withTitle("Gone", BarButtonItemStyle::Plain);
  int calls = 0;
  {
    auto target = std::make_shared<int>(0);
    zan_setButtonBarAction(*gone, target, std::function<void()>([&] { ++calls; }));
  }
  auto bare = BarButtonItem::withTitle("Bare", BarButtonItemStyle::Plain);
  std::shared_ptr<BarButtonItem> platformSender;
  // An item with the platform's own action closure; the bar must hand it the item itself as
  // sender.
  auto plain = BarButtonItem::withTitle("Plain", BarButtonItemStyle::Plain, {},
                                        [&](const std::shared_ptr<BarButtonItem>& sender) { platformSender = sender; });
  auto bar = builtBar({gone, bare, plain});
  // Taps the three views with no event: the gone target, the item with no action, and the platform
  // action.
  for (const auto& view : bar->buttonViews()) bar->didTapButton(*view, nullptr);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(platformSender, plain);
}

TEST(ZANButtonBarTest, ACustomViewIsShownAndLeavesAPlaceholderInItsItem) {
  auto custom = std::make_shared<View>(Rect{0, 0, 40, 40});
  auto item = BarButtonItem::withCustomView(custom);
  // A second builder, separate from the bar's own: asking it for the item still returns the
  // original custom view, not the placeholder the item now holds.
  auto builder = std::make_shared<ZANBarButtonItemBuilder>();
  auto bar = builtBar({item});
  EXPECT_EQ(bar->buttonViews()[0], custom);
  // The custom view went into the bar, and the item's customView is now a ZANButtonBarSandbagView
  // in its place.
  EXPECT_NE(dynamic_cast<ZANButtonBarSandbagView*>(item->customView().get()), nullptr);
  EXPECT_EQ(builder->buttonBar(*bar, item, 3), custom);  // asked again: the same stored view
  EXPECT_NE(dynamic_cast<ZANButtonBarSandbagView*>(item->customView().get()), nullptr);
}

TEST(ZANButtonBarTest, AButtonIsAtLeastThirtySixWideAndItsInkRadiusFollowsItsHeight) {
  auto button = ZANButtonBarButton::make();
  // An empty button still measures 36 wide.
  EXPECT_EQ(button->sizeThatFits({0, 0}).width, 36);
  auto bar = builtBar({imageItem()});
  bar->layoutIfNeeded();
  auto& built = buttonAt(*bar, 0);
  built.layoutIfNeeded();
  // After layout in the 56-high bar, the button's ink radius and its ink view's maximum ripple
  // radius are both 26.
  EXPECT_EQ(built.inkRadius(), 26);
  EXPECT_EQ(built.inkView()->maxRippleRadius(), 26);
}

TEST(ZANButtonBarTest, AnItemWithoutAViewFromTheDelegateKeepsTheOthersInPlace) {
  auto bar = ZANButtonBar::make(Rect{0, 0, 300, 56});
  auto delegate = std::make_shared<FixedWidths>();
  bar->setDelegate(delegate);
  auto missing = BarButtonItem::withTitle("none", BarButtonItemStyle::Plain);
  auto shown = BarButtonItem::withTitle("50", BarButtonItemStyle::Plain);
  // The delegate returns no view for "none", yet the bar keeps a zero-width entry for it at index
  // 0, so views stay aligned with items. "50" then starts at x 0, and the measured width is only
  // 50.
  bar->setButtonItems({missing, shown});
  bar->layoutIfNeeded();
  ASSERT_EQ(bar->buttonViews().size(), 2u);
  EXPECT_EQ(bar->buttonViews()[0]->frame().size.width, 0);
  EXPECT_EQ(bar->buttonViews()[1]->frame(), (Rect{0, 0, 50, 56}));
  EXPECT_EQ(bar->sizeThatFits({300, 56}).width, 50);
}

TEST(ZANButtonBarTest, ItemsWithNeitherDelegateNorBuilderOrButtonsWithNothingToShowAreProgrammingErrors) {
  // Turns kit assertions into AssertionFailure exceptions for this scope, so EXPECT_THROW can
  // catch them.
  platform::ScopedThrowingAssertions throwing;
  auto bar = ZANButtonBar::make(Rect{0, 0, 300, 56});
  // No delegate and no builder, so nothing can make the item's view.
  EXPECT_THROW(bar->setButtonItems({imageItem()}), platform::AssertionFailure);
  auto other = ZANButtonBar::make(Rect{0, 0, 300, 56});
  other->setBuilder(std::make_shared<ZANBarButtonItemBuilder>());
  // A default-constructed item gives the builder nothing to show.
  EXPECT_THROW(other->setButtonItems({std::make_shared<BarButtonItem>()}), platform::AssertionFailure);
}

}  // namespace

namespace {

TEST(ZANButtonBarBaselineTest, TitledButtonsMoveTheirTitlesOntoTheBarsBaselineAndImageButtonsStay) {
  auto bar = builtBar({BarButtonItem::withTitle("Save", BarButtonItemStyle::Plain), imageItem()});
  bar->setButtonTitleBaseline(40);
  bar->layoutIfNeeded();
  auto& titled = buttonAt(*bar, 0);
  titled.layoutIfNeeded();
  const Rect title = titled.titleRectForContentRect(titled.contentRectForBounds(titled.bounds()));
  // The title's bottom plus the font's descender, shifted into bar coordinates by the button's y,
  // is its baseline, which must land on 40.
  EXPECT_NEAR(title.origin.y + title.size.height + titled.titleLabel()->font().descender() + titled.frame().origin.y, 40,
              0.01);
  // The image button's title insets stay at zero.
  EXPECT_EQ(buttonAt(*bar, 1).titleEdgeInsets(), EdgeInsets{});
  // Laid out again on the same baseline, the title stays where it is.
  const EdgeInsets aligned = titled.titleEdgeInsets();
  // A second layout must compute the same inset rather than shift the title again on top of the
  // first.
  bar->setNeedsLayout();
  bar->layoutIfNeeded();
  EXPECT_NEAR(titled.titleEdgeInsets().top, aligned.top, 0.01);
}

TEST(ZANButtonBarBaselineTest, ANewDelegateOrDirectionRebuildsTheViews) {
  auto bar = builtBar({imageItem()});
  auto views = bar->buttonViews();
  // Changing direction rebuilds the button; the lone image item has 16 on both sides, since it
  // touches both outer edges.
  bar->setLayoutDirection(ZANLayoutDirection::RightToLeft);
  EXPECT_NE(bar->buttonViews(), views);
  EXPECT_EQ(buttonAt(*bar, 0).contentEdgeInsets(), (EdgeInsets{0, 16, 0, 16}));
  auto delegate = std::make_shared<FixedWidths>();
  // A new delegate replaces the builder's view with one delegate call; the new view joins the bar
  // and the old one leaves it.
  bar->setDelegate(delegate);
  EXPECT_EQ(delegate->calls, 1);
  EXPECT_EQ(bar->buttonViews()[0]->superview(), bar);
  EXPECT_EQ(views[0]->superview(), nullptr);
}

}  // namespace
