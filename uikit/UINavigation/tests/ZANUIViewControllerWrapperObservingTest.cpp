// The wrapper keeps a default header in line with its screen: it fills the header when the state
// stores it, follows the title, the title view and the bar button items and their keys, registers
// each item once, and lets go of everything when the screen is popped or replaced.
#include <gtest/gtest.h>

#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_item.h"
#include "uikit/UINavigation/ZANUINavigationHeaderView.h"
#include "uikit/UINavigation/ZANUIViewControllerWrapper.h"
#include "uikit/UINavigation/tests/UINavigationTestSupport.h"
#include "uikit/UINavigation/tests/WrapperTestSupport.h"

using platform::ui::BarButtonItem;
using platform::ui::BarButtonItemStyle;
using platform::ui::KeyValueChange;
using platform::ui::NavigationItem;
using platform::ui::PropertyValue;
using platform::ui::Rect;
using platform::ui::View;
using uinavigation_test::Screen;

namespace {

// Fixture shared by every test: a screen titled "Notes" with one left item and two right items is
// wrapped, and the wrapper is given a 320-wide default header. gtest builds a new fixture for each
// test, so the items and observations never carry over between tests.
class ZANUIViewControllerWrapperObservingTest : public uinavigation_test::PhoneTest {
 protected:
  void SetUp() override {
    PhoneTest::SetUp();
    screen = std::make_shared<Screen>();
    screen->setTitle("Notes");
    screen->navigationItem()->setLeftBarButtonItems({left});
    screen->navigationItem()->setRightBarButtonItems({right1, right2});
    wrapper = ZANUIViewControllerWrapper::make(screen);
    header = ZANUINavigationHeaderView::make(Rect{0, 0, 320, 100});
    // The header is stored before the wrapper is told it arrived;
    // AChangeWithoutAnUpdatableHeaderIsIgnored shows that updates go to the stored header, so the
    // order matters.
    wrapper->setHeaderView(header);
    wrapper->viewControllerDidReceiveHeaderView(header);
  }

  // at() throws std::out_of_range for a missing index, and dynamic_pointer_cast yields null when
  // the view is not a ZANUINavigationHeaderButton.
  std::shared_ptr<ZANUINavigationHeaderButton> button(const ZANUINavigationHeaderView::Views& views, std::size_t i) {
    return std::dynamic_pointer_cast<ZANUINavigationHeaderButton>(views.at(i));
  }

  // Default member initializers run before SetUp, so these items already exist when SetUp puts
  // them on the navigation item.
  std::shared_ptr<BarButtonItem> left = BarButtonItem::withTitle("Back", BarButtonItemStyle::Plain);
  std::shared_ptr<BarButtonItem> right1 = BarButtonItem::withTitle("Save", BarButtonItemStyle::Plain);
  std::shared_ptr<BarButtonItem> right2 = BarButtonItem::withTitle("Share", BarButtonItemStyle::Plain);
  std::shared_ptr<Screen> screen;
  std::shared_ptr<ZANUIViewControllerWrapper> wrapper;
  std::shared_ptr<ZANUINavigationHeaderView> header;
};

TEST_F(ZANUIViewControllerWrapperObservingTest, AReceivedHeaderIsFilledGivenItsOffsetAndFollowed) {
  // 20 is the same value as the full-screen phone rows in the status-bar offset table of
  // ZANUIViewControllerWrapperTest.
  EXPECT_EQ(header->statusBarOffset(), 20);
  EXPECT_EQ(header->titleLabel()->text(), "Notes");
  EXPECT_EQ(header->leftBarButtons().size(), 1u);
  EXPECT_EQ(header->rightBarButtons().size(), 2u);
  EXPECT_TRUE(wrapper->isObservingViewController());
  // Three registrations: the one left item plus the two right items.
  EXPECT_EQ(wrapper->observedBarButtonItems().size(), 3u);

  screen->setTitle("Renamed");
  EXPECT_EQ(header->titleLabel()->text(), "Renamed");
  screen->navigationItem()->setTitle("Item title");
  EXPECT_EQ(header->titleLabel()->text(), "Renamed");  // the screen's own title comes first
  auto titleView = std::make_shared<View>(Rect{0, 0, 100, 30});
  // The header is expected to hold this exact view, so the comparison is by pointer identity.
  screen->navigationItem()->setTitleView(titleView);
  EXPECT_EQ(header->titleView(), titleView);
  // Setting a null title view also clears it from the header.
  screen->navigationItem()->setTitleView(nullptr);
  EXPECT_EQ(header->titleView(), nullptr);
}

TEST_F(ZANUIViewControllerWrapperObservingTest, AScreenThatDoesNotWantUpdatesLeavesTheHeaderAlone) {
  auto other = std::make_shared<Screen>();
  other->setTitle("Quiet");
  // With followsHeader off, receiving a header neither starts observation nor fills the header.
  other->followsHeader = false;
  auto quietWrapper = ZANUIViewControllerWrapper::make(other);
  auto quietHeader = ZANUINavigationHeaderView::make(Rect{0, 0, 320, 100});
  quietWrapper->setHeaderView(quietHeader);
  quietWrapper->viewControllerDidReceiveHeaderView(quietHeader);
  EXPECT_FALSE(quietWrapper->isObservingViewController());
  // The title stays nullopt, which shows the header was never filled, not just never updated
  // afterwards.
  EXPECT_EQ(quietHeader->titleLabel()->text(), std::nullopt);
  EXPECT_EQ(quietHeader->statusBarOffset(), 20);  // the offset is set in any case
}

TEST_F(ZANUIViewControllerWrapperObservingTest, EnabledChangesReachTheButtonAtTheItemsIndexAndSide) {
  // right2 is at index 1 of the right items, so only the second right button may change; the
  // wrapper finds a button from the item's side and position.
  right2->setEnabled(false);
  EXPECT_TRUE(button(header->rightBarButtons(), 0)->isEnabled());
  EXPECT_FALSE(button(header->rightBarButtons(), 1)->isEnabled());
  left->setEnabled(false);
  EXPECT_FALSE(button(header->leftBarButtons(), 0)->isEnabled());
  // Title changes are followed as well as enabled changes; the button's normal-state title shows
  // the new text.
  right1->setTitle("Keep");
  EXPECT_EQ(button(header->rightBarButtons(), 0)->title(platform::ui::kControlStateNormal), "Keep");
}

TEST_F(ZANUIViewControllerWrapperObservingTest, ReplacingTheLeftItemWithNoneClearsTheSideAndForgetsTheItem) {
  // A null left item empties that side of the header and unregisters the item that was there.
  screen->navigationItem()->setLeftBarButtonItem(nullptr);
  EXPECT_TRUE(header->leftBarButtons().empty());
  EXPECT_EQ(wrapper->observedBarButtonItems().count(left), 0u);
  left->setEnabled(false);  // no longer followed: nothing to reach, nothing breaks

  auto next = BarButtonItem::withTitle("Close", BarButtonItemStyle::Plain);
  // The new item is registered as soon as it is assigned: disabling it below reaches its button.
  screen->navigationItem()->setLeftBarButtonItem(next);
  ASSERT_EQ(header->leftBarButtons().size(), 1u);
  EXPECT_EQ(button(header->leftBarButtons(), 0)->currentTitle(), "Close");
  next->setEnabled(false);
  EXPECT_FALSE(button(header->leftBarButtons(), 0)->isEnabled());
}

TEST_F(ZANUIViewControllerWrapperObservingTest, AnItemOnBothSidesIsRegisteredOnce) {
  // right1 is now on both sides and left is dropped, so the set holds right1 and right2: 2, not 3.
  screen->navigationItem()->setLeftBarButtonItems({right1});
  EXPECT_EQ(wrapper->observedBarButtonItems().size(), 2u);  // right1 and right2; left let go
  // Null entries are skipped and repeats are not registered again, so the count stays 2.
  wrapper->startObservingBarButtonItems({right1, nullptr, right1});
  EXPECT_EQ(wrapper->observedBarButtonItems().size(), 2u);
  // One registration: the change arrives once, for the left side first.
  right1->setEnabled(false);
  EXPECT_FALSE(button(header->leftBarButtons(), 0)->isEnabled());
  // One stop removes right1 even though it is on both sides, so registrations are not counted per
  // side; right2 remains.
  wrapper->stopObservingBarButtonItems({right1});
  EXPECT_EQ(wrapper->observedBarButtonItems().size(), 1u);
}

TEST_F(ZANUIViewControllerWrapperObservingTest, ANewNavigationItemRefillsTheButtonsAndTheTitle) {
  auto item = std::make_shared<NavigationItem>("Other");
  auto close = BarButtonItem::withTitle("Close", BarButtonItemStyle::Plain);
  item->setRightBarButtonItems({close});
  // The change is built by hand with the old and new navigation items, in the form an observation
  // would deliver it.
  KeyValueChange change;
  change.oldValue = PropertyValue(screen->navigationItem());
  change.newValue = PropertyValue(item);
  // With the screen's own title cleared, the header falls back to the new item's title "Other".
  screen->setTitle(std::nullopt);
  wrapper->viewControllerDidChange("navigationItem", change);
  // The new item has no left items, so the left side is emptied.
  EXPECT_TRUE(header->leftBarButtons().empty());
  ASSERT_EQ(header->rightBarButtons().size(), 1u);
  EXPECT_EQ(header->titleLabel()->text(), "Other");
  EXPECT_EQ(wrapper->observedBarButtonItems().count(close), 1u);
  // The old item's buttons are let go: left is no longer registered, while close is.
  EXPECT_EQ(wrapper->observedBarButtonItems().count(left), 0u);
}

TEST_F(ZANUIViewControllerWrapperObservingTest, APoppedScreenIsNoLongerFollowed) {
  // A pop stops observing both the screen and every bar button item.
  wrapper->viewControllerWillBePopped();
  EXPECT_FALSE(wrapper->isObservingViewController());
  EXPECT_TRUE(wrapper->observedBarButtonItems().empty());
  screen->setTitle("After the pop");
  right1->setEnabled(false);
  // The header keeps the last value it received before the pop.
  EXPECT_EQ(header->titleLabel()->text(), "Notes");
  EXPECT_TRUE(button(header->rightBarButtons(), 0)->isEnabled());
  // Observing again works.
  wrapper->startObserving();
  screen->setTitle("Back again");
  EXPECT_EQ(header->titleLabel()->text(), "Back again");
}

TEST_F(ZANUIViewControllerWrapperObservingTest, AReplacedOrReleasedScreenIsLetGo) {
  auto other = std::make_shared<Screen>();
  // Replacing the screen drops every observation of the old one.
  wrapper->setViewController(other);
  EXPECT_FALSE(wrapper->isObservingViewController());
  EXPECT_TRUE(wrapper->observedBarButtonItems().empty());
  screen->setTitle("Old screen");
  EXPECT_EQ(header->titleLabel()->text(), "Notes");

  wrapper->setViewController(screen);
  // Observation is restored here so that the release below has registrations to drop.
  wrapper->startObserving();
  std::weak_ptr<ZANUIViewControllerWrapper> gone = wrapper;
  wrapper.reset();
  // expired() after reset means nothing else, observations included, still owns the wrapper.
  EXPECT_TRUE(gone.expired());
  // Changes made after the wrapper is gone must reach no header.
  screen->setTitle("After the wrapper");
  right1->setEnabled(false);
  EXPECT_EQ(header->titleLabel()->text(), "Notes");
}

TEST_F(ZANUIViewControllerWrapperObservingTest, AChangeWithoutAnUpdatableHeaderIsIgnored) {
  // The stored header is replaced by a view that cannot be updated.
  auto plain = std::make_shared<View>();
  // A plain View is not a ZANUINavigationHeaderView, so updatableHeaderView() returns null and
  // every change below is dropped.
  wrapper->setHeaderView(plain);
  EXPECT_EQ(wrapper->updatableHeaderView(), nullptr);
  screen->setTitle("Unseen");
  // Clearing the right items while no updatable header is stored leaves the two old buttons in
  // place.
  screen->navigationItem()->setRightBarButtonItems({});
  right1->setEnabled(false);
  EXPECT_EQ(header->titleLabel()->text(), "Notes");
  EXPECT_EQ(header->rightBarButtons().size(), 2u);

  // Changes of unknown keys or objects, or with another context, change nothing either.
  wrapper->setHeaderView(header);
  KeyValueChange change;
  change.newValue = PropertyValue("Stranger");
  // "prompt" is not a key the wrapper follows.
  wrapper->viewControllerDidChange("prompt", change);
  auto stranger = std::make_shared<NavigationItem>("x");
  // The right key on an object the wrapper does not follow.
  wrapper->observeValue("title", *stranger, change, nullptr);
  // The followed screen and key, but with a null context, are still ignored: the context decides,
  // not the key and object alone.
  wrapper->observeValue("title", *screen, change, nullptr);
  EXPECT_EQ(header->titleLabel()->text(), "Notes");
}

}  // namespace
