// The navigation header view: what it builds from a navigation item and a style, its bevel, shadow
// and banner, touches on its surface, its accessibility order and its transitioning keys.
#include <gtest/gtest.h>

#include "platform/base/image.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_item.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Navigation/ZANBackButtonItem.h"
#include "uikit/Navigation/ZANNavigationBarButton.h"
#include "uikit/Navigation/ZANNavigationHeaderView.h"
#include "uikit/Navigation/ZANNavigationItemViews.h"
#include "uikit/Navigation/ZANTransition.h"
#include "uikit/Navigation/tests/NavigationTestSupport.h"

using platform::ui::BarButtonItem;
using platform::ui::BarButtonItemStyle;
using platform::ui::Color;
using platform::ui::NavigationItem;
using platform::ui::NavigationOperation;
using platform::ui::Rect;
using platform::ui::View;

namespace {

// A one-pixel image of one grey.
platform::ui::UiImage headerPlate(std::uint8_t grey) {
  // Wraps a 1×1 opaque grey pixel; different greys let the tests tell background images apart by
  // their bitmaps.
  return platform::ui::UiImage(std::make_shared<const platform::Image>(
      platform::Image::fromPremultipliedRGBA({1, 1}, {grey, grey, grey, 255}).value()));
}

class ZANNavigationHeaderViewTest : public navigation_test::ManualClockTest {
 protected:
  // Every header here is 375 × 76 and laid out once, so its subviews and frames exist before a
  // test reads them.
  std::shared_ptr<ZANNavigationHeaderView> header(std::shared_ptr<ZANNavigationStyle> style = nullptr) {
    auto made = ZANNavigationHeaderView::make(Rect{0, 0, 375, 76}, std::move(style));
    made->layoutIfNeeded();
    return made;
  }
  // Plain title item; the header shows such titles in capitals, so later checks expect "SAVE",
  // "KEEP" and "ONE".
  static std::shared_ptr<BarButtonItem> textItem(const std::string& title) {
    return BarButtonItem::withTitle(title, BarButtonItemStyle::Plain);
  }
};

TEST_F(ZANNavigationHeaderViewTest, TheBevelIsNeverMadeForNilOrClearIsMadeLaterAndKeptWhenCleared) {
  // An absent colour and a clear colour both count as no bevel; the same sequence runs for each.
  for (const std::optional<Color>& none : {std::optional<Color>(), std::optional<Color>(Color::clear())}) {
    auto style = ZANNavigationStyle::defaultStyle();
    style->setHeaderBevelColor(none);
    auto view = header(style);
    EXPECT_EQ(view->bevelView(), nullptr);

    // A copy with a visible colour makes the header create the bevel on update; after layout it is
    // the one-point row at the bottom (76 − 1 = 75).
    auto visible = style->copy();
    visible->setHeaderBevelColor(Color::white(0.5));
    view->updateNavigationStyle(visible);
    ASSERT_NE(view->bevelView(), nullptr);
    const auto bevel = view->bevelView();
    view->layoutIfNeeded();
    EXPECT_EQ(bevel->frame(), (Rect{0, 75, 375, 1}));

    // Clearing the colour afterwards keeps the existing bevel view and only sets its stroke to
    // clear, so the view's identity survives.
    auto cleared = visible->copy();
    cleared->setHeaderBevelColor(Color::clear());
    view->updateNavigationStyle(cleared);
    EXPECT_EQ(view->bevelView(), bevel);
    EXPECT_EQ(bevel->strokeColor(), Color::clear());
  }
}

TEST_F(ZANNavigationHeaderViewTest, TheShadowSwitchesOnlyWithBehaviourZeroFadingToPointFourOverAFewFrames) {
  struct Case {
    std::int64_t behavior;
    double opacityAfterEnabling;
  };
  // Behaviours 1 and 2 ignore setShadowEnabled and keep the flag as it was, with opacity 0 and 0.4
  // respectively; only behaviour 0 switches.
  for (const Case& c : {Case{0, 0.4}, Case{1, 0.0}, Case{2, 0.4}}) {
    SCOPED_TRACE(c.behavior);
    auto style = ZANNavigationStyle::defaultStyle();
    style->setHeaderShadowBehavior(c.behavior);
    auto view = header(style);
    const bool before = view->isShadowEnabled();
    view->setShadowEnabled(true);
    EXPECT_DOUBLE_EQ(view->layer()->shadowOpacity(), c.opacityAfterEnabling);
    if (c.behavior != 0) {
      EXPECT_EQ(view->isShadowEnabled(), before);
      continue;
    }
    EXPECT_TRUE(view->isShadowEnabled());
    // Behaviour 0 sets the model opacity to 0.4 at once and adds a 0.15-second fade under this
    // key.
    auto fade = platform::ui::LayerAnimations::of(*view->layer()).animationForKey("opacityAnimation");
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->duration(), 0.15);
    // Half-way through the fade (0.075 of 0.15 seconds), the presented opacity lies strictly
    // between 0 and 0.4.
    navigation_test::animationClock().advance(0.075);
    const auto shown = std::get<double>(*platform::ui::LayerAnimations::of(*view->layer()).presentationValue("shadowOpacity"));
    EXPECT_GT(shown, 0.0);
    EXPECT_LT(shown, 0.4);
    // The next layout gives the shadow a path.
    view->layoutIfNeeded();
    EXPECT_TRUE(view->layer()->shadowPath().has_value());
  }
}

TEST_F(ZANNavigationHeaderViewTest, TheSameBannerIsIgnoredAndABannerStaysHiddenWhileTheStyleHidesIt) {
  auto view = header();
  auto banner = std::make_shared<View>();
  // A banner is added as a subview at once but stays hidden while the default style hides banners.
  view->setBannerView(banner);
  EXPECT_TRUE(banner->isHidden());
  EXPECT_EQ(banner->superview(), view);
  const auto subviewsBefore = view->subviews();
  // Setting the same banner again changes nothing: the subview list stays the same.
  view->setBannerView(banner);
  EXPECT_EQ(view->subviews(), subviewsBefore);

  auto shown = ZANNavigationStyle::defaultStyle();
  shown->setBannerVisibility(true);
  // A style with banner visibility unhides the banner on update.
  view->updateNavigationStyle(shown);
  EXPECT_FALSE(banner->isHidden());
  // Just above the status-bar strip.
  const auto& order = view->subviews();
  auto strip = std::find(order.begin(), order.end(), view->statusBarBackgroundView());
  ASSERT_NE(strip, order.end());
  EXPECT_EQ(*(strip + 1), banner);

  auto other = std::make_shared<View>();
  // Replacing the banner removes the old one from the header.
  view->setBannerView(other);
  EXPECT_EQ(banner->superview(), nullptr);
}

TEST_F(ZANNavigationHeaderViewTest, ATitleViewWinsOverTheTitleAndAnEmptyTitleShowsNothing) {
  auto view = header();
  auto item = std::make_shared<NavigationItem>("Notes");
  auto titleView = std::make_shared<View>();
  item->setTitleView(titleView);
  // A title view takes precedence: no label is made even though the item has a title.
  view->updateViewWithNavigationItem(item);
  EXPECT_EQ(view->titleLabel(), nullptr);
  EXPECT_EQ(view->titleView(), titleView);
  // The item keeps a placeholder; the real view stays with the item for the header.
  EXPECT_NE(dynamic_cast<ZANSandbagView*>(item->titleView().get()), nullptr);
  EXPECT_EQ(zan_titleView(*item), titleView);
  // A second update finds the placeholder and changes nothing.
  view->updateViewWithNavigationItem(item);
  EXPECT_EQ(view->titleView(), titleView);

  auto empty = std::make_shared<NavigationItem>("");
  // An item with an empty title and no title view shows neither, and the previous item's title
  // view is removed.
  view->updateViewWithNavigationItem(empty);
  EXPECT_EQ(view->titleLabel(), nullptr);
  EXPECT_EQ(view->titleView(), nullptr);
  EXPECT_EQ(titleView->superview(), nullptr);

  auto titled = std::make_shared<NavigationItem>("Notes");
  view->updateViewWithNavigationItem(titled);
  ASSERT_NE(view->titleLabel(), nullptr);
  EXPECT_EQ(view->titleLabel()->text(), "Notes");
  // The label carries the header trait; its accessibility label stays unset until the item gives
  // one.
  EXPECT_TRUE(view->titleLabel()->accessibilityTraits() & platform::ui::kAccessibilityTraitHeader);
  EXPECT_EQ(view->titleLabel()->accessibilityLabel(), std::nullopt);

  titled->setAccessibilityLabel("Notes, 3 unread");
  // The item's accessibility label reaches the label on update, without changing the visible text.
  view->updateViewWithNavigationItem(titled);
  EXPECT_EQ(view->titleLabel()->text(), "Notes");
  EXPECT_EQ(view->titleLabel()->accessibilityLabel(), "Notes, 3 unread");
}

TEST_F(ZANNavigationHeaderViewTest, AHiddenBackButtonHidesItsViewOnly) {
  auto view = header();
  auto item = std::make_shared<NavigationItem>("Second");
  auto back = ZANBackButtonItem::backButtonItemWithContentColor(Color::black(), {}, {});
  item->setLeftBarButtonItems({back, textItem("Edit")});
  // The back button item stays in the left list; only its view is hidden, and the next item's view
  // stays visible.
  item->setHidesBackButton(true);
  view->updateViewWithNavigationItem(item);
  ASSERT_EQ(view->leftBarViews().size(), 2u);
  EXPECT_TRUE(view->leftBarViews()[0]->isHidden());
  EXPECT_FALSE(view->leftBarViews()[1]->isHidden());

  // Clearing the flag and updating again shows the back view.
  item->setHidesBackButton(false);
  view->updateViewWithNavigationItem(item);
  EXPECT_FALSE(view->leftBarViews()[0]->isHidden());
}

TEST_F(ZANNavigationHeaderViewTest, TouchesOnTheBareSurfaceFallThroughWithBehaviourOneUntilContentIsBeneath) {
  auto style = ZANNavigationStyle::defaultStyle();
  // Behaviour 1 lets touches on the bare header surface fall through (hitTest gives null), while
  // bar views still take theirs.
  style->setHeaderInteractionBehavior(1);
  auto view = header(style);
  auto item = std::make_shared<NavigationItem>("Notes");
  item->setRightBarButtonItem(textItem("Save"));
  view->updateViewWithNavigationItem(item);
  view->layoutIfNeeded();
  // A point inside the 76-point header that lies on no bar view.
  const platform::ui::Point bare{150, 70};
  const auto button = view->rightBarViews().front();
  const platform::ui::Point onButton{button->frame().midX(), button->frame().midY()};

  EXPECT_EQ(view->hitTest(bare), nullptr);
  EXPECT_EQ(view->hitTest(onButton), button);
  // Once content lies beneath, the surface takes the touch again.
  view->setHeaderViewState(kZANNavigationHeaderViewStateContentBeneath);
  EXPECT_NE(view->hitTest(bare), nullptr);

  auto taking = header();  // behaviour 0 takes every touch
  EXPECT_NE(taking->hitTest(bare), nullptr);
}

TEST_F(ZANNavigationHeaderViewTest, AccessibilityElementsReadLeftToRight) {
  auto view = header();
  auto item = std::make_shared<NavigationItem>("Title");
  auto a = textItem("A"), b = textItem("B"), c = textItem("C"), d = textItem("D");
  item->setLeftBarButtonItems({a, b});
  item->setRightBarButtonItems({c, d});  // C outermost
  view->updateViewWithNavigationItem(item);
  // Five elements: two left items, the title and two right items; an index past them gives null.
  ASSERT_EQ(view->accessibilityElementCount(), 5u);
  const auto labelOf = [&](std::size_t index) {
    return view->accessibilityElement(index)->accessibilityLabel().value_or("");
  };
  EXPECT_EQ(labelOf(0), "A");
  EXPECT_EQ(labelOf(1), "B");
  EXPECT_EQ(view->accessibilityElement(2), view->titleLabel());
  // D reads before C: the right list starts at the outermost item, so reading left to right
  // reverses it.
  EXPECT_EQ(labelOf(3), "D");
  EXPECT_EQ(labelOf(4), "C");
  EXPECT_EQ(view->accessibilityElement(5), nullptr);
  EXPECT_EQ(view->indexOfAccessibilityElement(*view->titleLabel()), 2u);
  // The header itself is a container, not an element.
  EXPECT_FALSE(view->isAccessibilityElement());
}

TEST_F(ZANNavigationHeaderViewTest, OnlyTheIncomingHeaderOfAPushAndTheOutgoingOfAPopNameTheirViews) {
  auto view = header();
  view->updateViewWithNavigationItem(std::make_shared<NavigationItem>("Notes"));
  // The two keys the header names by default, background then title.
  const ZANTransitioningViewKeys both{kZANTransitionNavHeaderBackgroundKey, kZANTransitionNavHeaderTitleKey};
  ZANTransition push(kZANTransitionComponentHeader, NavigationOperation::Push);
  ZANTransition pop(kZANTransitionComponentHeader, NavigationOperation::Pop);
  // A push names views only on the incoming header and a pop only on the outgoing one; the other
  // side gets an empty set.
  EXPECT_EQ(view->incomingTransitioningViewKeysForTransition(push), both);
  EXPECT_EQ(view->outgoingTransitioningViewKeysForTransition(push), ZANTransitioningViewKeys{});
  EXPECT_EQ(view->outgoingTransitioningViewKeysForTransition(pop), both);
  EXPECT_EQ(view->incomingTransitioningViewKeysForTransition(pop), ZANTransitioningViewKeys{});

  // The title key resolves to the title label; an unknown key gives null.
  EXPECT_EQ(view->outgoingTransitioningViewForKey(kZANTransitionNavHeaderTitleKey, pop), view->titleLabel());
  EXPECT_EQ(view->outgoingTransitioningViewForKey("other", pop), nullptr);
  // The background lands where it stands; the title label answers no layout.
  auto landing = view->incomingTransitioningViewLayoutForKey(kZANTransitionNavHeaderBackgroundKey, push, nullptr, {});
  ASSERT_NE(landing, nullptr);
  EXPECT_EQ(landing->superview, view);
  EXPECT_EQ(view->incomingTransitioningViewLayoutForKey(kZANTransitionNavHeaderTitleKey, push, nullptr, {}), nullptr);
  // The header asks for no reparenting on a push.
  EXPECT_EQ(view->transitionShouldReparentTransitioningView(push, nullptr, "x"), false);
}

// A custom background that offers one more key and counts the state it hears of.
class KeyedBackground : public View, public ZANNavigationCustomHeaderBackground, public ZANTransitioning {
 public:
  // The extra key this background adds to the header's incoming keys.
  std::optional<ZANTransitioningViewKeys> incomingTransitioningViewKeysForTransition(ZANTransition&) override {
    return ZANTransitioningViewKeys{"photo"};
  }
  // Records each state the header passes down.
  void navigationHeaderViewDidChangeState(ZANNavigationHeaderViewState state) override { states.push_back(state); }
  std::vector<ZANNavigationHeaderViewState> states;
};

TEST_F(ZANNavigationHeaderViewTest, ACustomBackgroundAddsItsKeysAndHearsOfStateChangesOnce) {
  auto view = header();
  auto background = std::make_shared<KeyedBackground>();
  view->setCustomBackgroundView(background);
  // Index 1 sits directly on the default background at index 0.
  EXPECT_EQ(view->subviews()[1], background);  // just above the default background
  ZANTransition push(kZANTransitionComponentHeader, NavigationOperation::Push);
  // The custom background's keys follow the header's own two.
  EXPECT_EQ(view->incomingTransitioningViewKeysForTransition(push),
            (ZANTransitioningViewKeys{kZANTransitionNavHeaderBackgroundKey, kZANTransitionNavHeaderTitleKey, "photo"}));
  view->setHeaderViewState(2);
  // A repeated state is not passed on again, so the background hears of 2 once.
  view->setHeaderViewState(2);
  EXPECT_EQ(background->states, std::vector<ZANNavigationHeaderViewState>{2});
}

TEST_F(ZANNavigationHeaderViewTest, ABarButtonItemsViewIsTakenOverAndRefreshedInPlace) {
  auto view = header();
  auto item = std::make_shared<NavigationItem>("Notes");
  auto custom = navigation_test::fixedSizeView(40, 30);
  auto customItem = BarButtonItem::withCustomView(custom);
  auto save = textItem("Save");
  item->setRightBarButtonItems({customItem, save});
  view->updateViewWithNavigationItem(item);
  ASSERT_EQ(view->rightBarViews().size(), 2u);
  // A custom-view item gets a container as its bar view, holding the custom view, while the item
  // keeps a placeholder in its place.
  auto* container = dynamic_cast<ZANNavigationCustomBarButtonContainer*>(view->rightBarViews()[0].get());
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->customView(), custom);
  EXPECT_NE(dynamic_cast<ZANSandbagView*>(customItem->customView().get()), nullptr);

  auto replacement = navigation_test::fixedSizeView(20, 20);
  // A "customView" refresh swaps the container's content in place; the container itself stays.
  customItem->setCustomView(replacement);
  view->updateBarButtonItem(customItem, item, "customView");
  EXPECT_EQ(container->customView(), replacement);

  save->setEnabled(false);
  save->setTitle("Keep");
  // "enabled" and "title" refreshes update the existing button in place, as the same index still
  // holds a button with both changes.
  view->updateBarButtonItem(save, item, "enabled");
  view->updateBarButtonItem(save, item, "title");
  auto* button = dynamic_cast<ZANNavigationBarButton*>(view->rightBarViews()[1].get());
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->title(platform::ui::kControlStateNormal), "KEEP");  // kit buttons show capitals
}

TEST_F(ZANNavigationHeaderViewTest, EachStateTakesTheItemsTitleAttributesAndBackgroundAgainAfterATitleChange) {
  using platform::ui::BarMetrics;
  using platform::ui::kControlStateDisabled;
  using platform::ui::kControlStateHighlighted;
  using platform::ui::kControlStateNormal;
  const auto normalPlate = headerPlate(60);
  const auto compactPlate = headerPlate(200);
  platform::ui::TextAttributes red;
  red.foregroundColor = Color::rgba(1, 0, 0);
  platform::ui::TextAttributes kerned;
  kerned.kern = 2;

  auto view = header();
  auto item = std::make_shared<NavigationItem>("Notes");
  auto save = textItem("Save");
  // An empty attribute set for the normal state leaves that state with no attributed title.
  save->setTitleTextAttributes(platform::ui::TextAttributes{}, kControlStateNormal);  // empty: no change
  save->setTitleTextAttributes(red, kControlStateHighlighted);
  save->setTitleTextAttributes(kerned, kControlStateDisabled);
  save->setBackgroundImage(normalPlate, kControlStateNormal, BarMetrics::Default);
  // An image for Compact metrics is not used by this header, so the highlighted state falls back
  // to the normal image.
  save->setBackgroundImage(compactPlate, kControlStateHighlighted, BarMetrics::Compact);  // not this bar's metrics
  auto untitled = BarButtonItem::withImage(headerPlate(0), BarButtonItemStyle::Plain);
  // A highlighted style on an image-only item makes no attributed title, as there is no text to
  // style.
  untitled->setTitleTextAttributes(red, kControlStateHighlighted);  // no title to style
  item->setRightBarButtonItems({save, untitled});
  view->updateViewWithNavigationItem(item);
  ASSERT_EQ(view->rightBarViews().size(), 2u);
  auto* button = dynamic_cast<ZANNavigationBarButton*>(view->rightBarViews()[0].get());
  ASSERT_NE(button, nullptr);

  EXPECT_EQ(button->attributedTitle(kControlStateNormal), std::nullopt);
  ASSERT_TRUE(button->attributedTitle(kControlStateHighlighted).has_value());
  // Styled titles are built from the capitalised title.
  EXPECT_EQ(button->attributedTitle(kControlStateHighlighted)->string(), "SAVE");
  EXPECT_EQ(button->attributedTitle(kControlStateHighlighted)->attributesAt(0), red);
  EXPECT_EQ(button->attributedTitle(kControlStateDisabled)->attributesAt(0), kerned);
  ASSERT_TRUE(button->backgroundImage(kControlStateNormal).has_value());
  EXPECT_EQ(button->backgroundImage(kControlStateNormal)->bitmap(), normalPlate.bitmap());
  EXPECT_EQ(button->backgroundImage(kControlStateHighlighted)->bitmap(), normalPlate.bitmap()) << "the normal state's";
  auto* imageButton = dynamic_cast<ZANNavigationBarButton*>(view->rightBarViews()[1].get());
  ASSERT_NE(imageButton, nullptr);
  EXPECT_EQ(imageButton->attributedTitle(kControlStateHighlighted), std::nullopt);

  // A title change rebuilds each styled state with the new text and keeps its attributes.
  save->setTitle("Keep");
  view->updateBarButtonItem(save, item, "title");
  EXPECT_EQ(button->attributedTitle(kControlStateHighlighted)->string(), "KEEP");
  EXPECT_EQ(button->attributedTitle(kControlStateDisabled)->string(), "KEEP");
  EXPECT_EQ(button->attributedTitle(kControlStateHighlighted)->attributesAt(0), red);

  // Removing the title drops the styled titles as well.
  save->setTitle(std::nullopt);
  view->updateBarButtonItem(save, item, "title");
  EXPECT_EQ(button->attributedTitle(kControlStateHighlighted), std::nullopt) << "no stale styled title";
}

TEST_F(ZANNavigationHeaderViewTest, AKitItemsLayoutInsetsReachItsButton) {
  auto view = header();
  auto item = std::make_shared<NavigationItem>("Notes");
  auto overflow = KRVIcon::templateBarButtonItemWithType(KRVIconTypeMoreVert, {}, {});
  item->setRightBarButtonItems({overflow, textItem("Save")});
  view->updateViewWithNavigationItem(item);
  auto* kitButton = dynamic_cast<ZANNavigationBarButton*>(view->rightBarViews()[0].get());
  auto* plainButton = dynamic_cast<ZANNavigationBarButton*>(view->rightBarViews()[1].get());
  ASSERT_TRUE(kitButton && plainButton);
  // The template kit item's layout insets reach its button, while a plain item gets none.
  EXPECT_EQ(kitButton->layoutInsets(), (platform::ui::EdgeInsets{0, -3, 0, -7}));  // a phone
  EXPECT_EQ(plainButton->layoutInsets(), platform::ui::EdgeInsets{});
}

TEST_F(ZANNavigationHeaderViewTest, ARefreshForAnItemPastTheBarViewsOrNoLongerListedChangesNothing) {
  auto view = header();
  auto item = std::make_shared<NavigationItem>("Notes");
  auto first = textItem("One");
  item->setRightBarButtonItems({first});
  view->updateViewWithNavigationItem(item);
  // The list grows without a full update: the new item has no view yet.
  auto second = textItem("Two");
  item->setRightBarButtonItems({first, second});
  second->setTitle("Changed");
  // The refreshed item has no bar view yet, so no view changes and the single existing button
  // keeps "ONE".
  view->updateBarButtonItem(second, item, "title");
  auto* button = dynamic_cast<ZANNavigationBarButton*>(view->rightBarViews()[0].get());
  ASSERT_EQ(view->rightBarViews().size(), 1u);
  EXPECT_EQ(button->title(platform::ui::kControlStateNormal), "ONE");
  // An item that left the list.
  auto gone = textItem("Gone");
  // A refresh for an item not in the list is ignored.
  view->updateBarButtonItem(gone, item, "title");
  EXPECT_EQ(button->title(platform::ui::kControlStateNormal), "ONE");
}

TEST_F(ZANNavigationHeaderViewTest, ATapOnABarButtonRunsTheItemsAction) {
  auto view = header();
  int taps = 0;
  auto item = std::make_shared<NavigationItem>("Notes");
  // The action closure counts taps, so the check below sees exactly how often it ran.
  item->setRightBarButtonItem(BarButtonItem::withTitle("Save", BarButtonItemStyle::Plain, {},
                                                       [&](const std::shared_ptr<BarButtonItem>&) { ++taps; }));
  view->updateViewWithNavigationItem(item);
  auto* button = dynamic_cast<platform::ui::Control*>(view->rightBarViews()[0].get());
  ASSERT_NE(button, nullptr);
  // Sending touch-up-inside to the bar button runs the item's action once.
  button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(taps, 1);
}

}  // namespace
