/*
 * Checks the header view controller through its public parts. Most tests wrap a content with
 * ZANHeaderWrappedViewController and then change the content's configuration or navigation item,
 * expecting the wrapper's header and navigation bar to follow at once. Other tests cover back
 * items from ZANHeaderBackBarButtonItemToDisplayForViewController, back taps, and state
 * restoration through RestorationCoder. Programming errors are checked under
 * ScopedThrowingAssertions, which makes them throw AssertionFailure.
 */
#include "uikit/Header/ZANHeaderViewController.h"

#include <gtest/gtest.h>

#include "fetcher/tests/NFKLogCapture.h"
#include "platform/base/assert.h"
#include "platform/base/exception.h"
#include "platform/ui/controller/state_restoration.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Header/ZANHeaderBackItems.h"
#include "uikit/Header/ZANHeaderViewControllerItem.h"
#include "uikit/Header/tests/HeaderTestSupport.h"

namespace {

using platform::ui::BarButtonItem;
using platform::ui::BarButtonItemStyle;
using platform::ui::Color;
using platform::ui::NavigationController;
using platform::ui::Rect;
using platform::ui::ViewController;

// The configuration does not exist until wrapping creates it. Its defaults reach the header: 76
// minimum and maximum height, behavior 0, over-extension allowed, 0.4 shadow opacity and a grey of
// 2/3 white. The wrapper itself keeps the header in front with status bar style -1. Wrapping also
// registers the header on the content and makes the wrapper the content's parent.
TEST(ZANHeaderViewControllerTest, APlainContentGetsTheDefaultConfigurationAtWrapping) {
  auto content = std::make_shared<ViewController>();
  EXPECT_FALSE(zan_hasHeaderConfig(*content));
  auto wrapper = ZANHeaderWrappedViewController(content);
  EXPECT_TRUE(zan_hasHeaderConfig(*content));
  const auto& header = *wrapper->headerView();
  EXPECT_EQ(header.minimumHeight(), 76);
  EXPECT_EQ(header.maximumHeight(), 76);
  EXPECT_EQ(header.behavior(), 0);
  EXPECT_TRUE(header.canOverExtend());
  EXPECT_FLOAT_EQ(header.visibleShadowOpacity(), 0.4f);
  EXPECT_EQ(header.backgroundColor(), Color::white(2.0 / 3));
  EXPECT_TRUE(wrapper->headerViewInFrontOfContent());
  EXPECT_EQ(wrapper->statusBarStyle(), -1);
  EXPECT_EQ(zan_flexibleHeader(*content), wrapper->headerView());
  EXPECT_EQ(zan_headerViewController(*content), wrapper);
}

// Each change is checked right after it is made, with no layout pass in between. That shows the
// forwarding is immediate for the configuration and for the content's navigation item.
TEST(ZANHeaderViewControllerTest, LaterConfigurationChangesReachTheHeaderAtOnce) {
  auto content = std::make_shared<header_test::ListScreen>();
  auto wrapper = ZANHeaderWrappedViewController(content);
  auto config = zan_headerConfig(*content);
  config->setMaximumHeight(152);
  EXPECT_EQ(wrapper->headerView()->maximumHeight(), 152);
  config->setTintColor(Color::rgba(1, 0, 0));
  EXPECT_EQ(wrapper->navigationBar()->barButtonTitleColor(), Color::rgba(1, 0, 0));
  config->setTrackingScrollView(content->list);
  EXPECT_EQ(wrapper->headerView()->trackingScrollView(), content->list);
  content->navigationItem()->setTitle("Notes");
  EXPECT_EQ(wrapper->navigationBar()->title(), "Notes");
  zan_setMaximumTitleScaleFactor(*content->navigationItem(), 2);
  EXPECT_EQ(wrapper->navigationBar()->maximumTitleScaleFactor(), 2);
}

TEST(ZANHeaderViewControllerTest, AHeaderNotInFrontKeepsTheFixedBehaviourAndNoTrackingScrollViewAndLogsWhy) {
  fetchertest::ScopedLogCapture log;
  auto content = std::make_shared<header_test::ListScreen>();
  // The configuration is set before wrapping, so the wrapper starts with the header behind the
  // content.
  zan_headerConfig(*content)->setHeaderViewInFrontOfContent(false);
  auto wrapper = ZANHeaderWrappedViewController(content);
  EXPECT_FALSE(wrapper->headerViewInFrontOfContent());
  // Behavior 1 is refused and the header keeps behavior 0. The refusal is logged once, naming the
  // content's class.
  zan_headerConfig(*content)->setBehavior(1);
  EXPECT_EQ(wrapper->headerView()->behavior(), 0);
  EXPECT_EQ(log.countContaining("Invalid flexible header behavior requested for the content view controller "
                                "header_test::ListScreen due to headerViewInFrontOfContent being enabled, please use "
                                "the fixed behavior."),
            1u);
  // The tracking scroll view is ignored here as well, with its own single log line.
  zan_headerConfig(*content)->setTrackingScrollView(content->list);
  EXPECT_EQ(wrapper->headerView()->trackingScrollView(), nullptr);
  EXPECT_EQ(log.countContaining("Tracking scroll view will be ignored due to headerViewInFrontOfContent being enabled "
                                "on header_test::ListScreen."),
            1u);
}

TEST(ZANHeaderViewControllerTest, TheStatusBarStyleIsTheContentsOrElseTheHeaders) {
  auto content = std::make_shared<ViewController>();
  auto wrapper = ZANHeaderWrappedViewController(content);
  // 1 maps to LightContent. -1 below hands the choice back to the header, which picks by its
  // background colour.
  zan_headerConfig(*content)->setStatusBarStyle(1);
  EXPECT_EQ(wrapper->preferredStatusBarStyle(), platform::ui::StatusBarStyle::LightContent);
  zan_headerConfig(*content)->setStatusBarStyle(-1);
  zan_headerConfig(*content)->setBackgroundColor(Color::rgba(0.1, 0.1, 0.4));  // dark: light content
  EXPECT_EQ(wrapper->preferredStatusBarStyle(), wrapper->headerViewController()->preferredStatusBarStyle());
  EXPECT_EQ(wrapper->preferredStatusBarStyle(), platform::ui::StatusBarStyle::LightContent);
  zan_headerConfig(*content)->setBackgroundColor(Color::white(1));
  EXPECT_EQ(wrapper->preferredStatusBarStyle(), platform::ui::StatusBarStyle::Default);
}

TEST(ZANHeaderViewControllerTest, BackItemsComeFromThePreviousScreensContent) {
  auto firstContent = std::make_shared<ViewController>();
  auto first = ZANHeaderWrappedViewController(firstContent);
  auto navigation = NavigationController::withRoot(first);
  auto second = ZANHeaderWrappedViewController(std::make_shared<ViewController>());
  navigation->pushViewController(second, false);
  kit_test::turn();

  // The root screen has no previous screen, so it gets no back item.
  EXPECT_EQ(ZANHeaderBackBarButtonItemToDisplayForViewController(first, {}, {}), nullptr);
  // The second screen gets the default arrow, which has an image and an accessibility label.
  auto arrow = ZANHeaderBackBarButtonItemToDisplayForViewController(second, {}, {});
  ASSERT_NE(arrow, nullptr);
  EXPECT_TRUE(arrow->image().has_value());
  EXPECT_TRUE(arrow->accessibilityLabel().has_value());
  // Asked for a screen inside the wrapper: its nearest ancestor on the stack counts.
  EXPECT_NE(ZANHeaderBackBarButtonItemToDisplayForViewController(second->contentViewController(), {}, {}), nullptr);

  auto own = BarButtonItem::withTitle("Notes", BarButtonItemStyle::Plain);
  // A back item set on the previous screen's content replaces the arrow.
  firstContent->navigationItem()->setBackBarButtonItem(own);
  EXPECT_EQ(ZANHeaderBackBarButtonItemToDisplayForViewController(second, {}, {}), own);
  // Appearing shows it in the bar.
  second->viewWillAppear(false);
  EXPECT_EQ(second->navigationBar()->backItem(), own);
}

TEST(ZANHeaderViewControllerTest, AViewControllerOffItsNavigationStackIsAProgrammingError) {
  // Assertion failures become AssertionFailure exceptions here, so the test can catch them.
  platform::ScopedThrowingAssertions throwing;
  auto navigation = NavigationController::withRoot(std::make_shared<ViewController>());
  // A child of the navigation controller that is not on its stack.
  auto stranger = std::make_shared<ViewController>();
  // The view controller is a child of the navigation controller but is not on its stack.
  navigation->addChildViewController(stranger);
  EXPECT_THROW(ZANHeaderBackBarButtonItemToDisplayForViewController(stranger, {}, {}), platform::AssertionFailure);
}

TEST(ZANHeaderViewControllerTest, WrappingAListGivesWrappersInOrder) {
  std::vector<std::shared_ptr<ViewController>> screens{std::make_shared<ViewController>(), std::make_shared<ViewController>(),
                                                       std::make_shared<ViewController>()};
  // There is one wrapper per screen, in the same order, each wrapping its own screen.
  auto wrappers = ZANHeaderWrappedViewControllers(screens);
  ASSERT_EQ(wrappers.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(wrappers[i]->contentViewController(), screens[i]);
}

TEST(ZANHeaderViewControllerTest, CopyingStylesFromAScreenWithoutConfigurationChangesNothing) {
  auto from = std::make_shared<ViewController>(), to = std::make_shared<ViewController>();
  // With no configuration on the source, copying creates none on either side.
  ZANHeaderConfigurationCopyStyleParameters(*from, *to);
  EXPECT_FALSE(zan_hasHeaderConfig(*from));
  EXPECT_FALSE(zan_hasHeaderConfig(*to));
  // The maximum height is copied because it is a style. The bottom bar is not a style and stays
  // unset on the target.
  zan_headerConfig(*from)->setMaximumHeight(120);
  zan_headerConfig(*from)->setBottomBar(std::make_shared<platform::ui::View>());  // not a style
  ZANHeaderConfigurationCopyStyleParameters(*from, *to);
  EXPECT_EQ(zan_headerConfig(*to)->maximumHeight(), 120);
  EXPECT_EQ(zan_headerConfig(*to)->bottomBar(), nullptr);
}

TEST(ZANHeaderViewControllerTest, TheFloatingActionButtonSitsOnTheHeadersBottomEdge) {
  auto content = std::make_shared<ViewController>();
  auto wrapper = ZANHeaderWrappedViewController(content);
  auto button = std::make_shared<platform::ui::View>(Rect{0, 0, 56, 56});
  zan_headerConfig(*content)->setFloatingActionButton(button);
  // Setting the frames by hand and calling viewDidLayoutSubviews places the button at (320 - 56/2
  // - 0, 76) = (276, 76). It was added to the root view when the view loaded.
  wrapper->view()->setFrame({0, 0, 320, 480});
  wrapper->headerView()->setFrame({0, 0, 320, 76});
  wrapper->viewDidLayoutSubviews();
  EXPECT_EQ(button->center(), (platform::ui::Point{276, 76}));
  EXPECT_EQ(button->superview(), wrapper->view());
  // Three elements: the header, the button and the content view.
  EXPECT_EQ(wrapper->view()->accessibilityElements()->size(), 3u);
}

TEST(ZANHeaderViewControllerTest, ReplacingTheContentStopsFollowingTheOldOne) {
  auto old = std::make_shared<ViewController>();
  old->navigationItem()->setTitle("Old");
  auto wrapper = ZANHeaderWrappedViewController(old);
  auto fresh = std::make_shared<ViewController>();
  fresh->navigationItem()->setTitle("Fresh");
  // After the replacement, changes to the old content's configuration and title no longer reach
  // the header. The maximum height stays 76 and the title stays "Fresh". The old content also
  // loses its parent and its header.
  wrapper->setContentViewController(fresh);
  zan_headerConfig(*old)->setMaximumHeight(200);
  old->navigationItem()->setTitle("Changed");
  EXPECT_EQ(wrapper->headerView()->maximumHeight(), 76);
  EXPECT_EQ(wrapper->navigationBar()->title(), "Fresh");
  EXPECT_EQ(old->parentViewController(), nullptr);
  EXPECT_EQ(zan_flexibleHeader(*old), nullptr);
}

TEST(ZANHeaderViewControllerTest, RestorationBringsBackTheContentAndTheBackButtonSwitch) {
  auto content = std::make_shared<ViewController>();
  content->setRestorationIdentifier("notes");
  auto wrapper = ZANHeaderWrappedViewController(content);
  wrapper->setRestorationIdentifier("header");
  // The switch is set away from its default of true, so restoring it can be seen.
  wrapper->setShowsBackButton(false);
  platform::ui::RestorationCoder written;
  wrapper->encodeRestorableState(written);
  auto data = written.archivedData();
  ASSERT_TRUE(data.ok());

  // The application restored the content anew; the new wrapper finds it by its path.
  auto restoredContent = std::make_shared<ViewController>();
  restoredContent->navigationItem()->setTitle("Restored");
  std::vector<platform::ui::RestorationIdentifierPath> asked;
  // The resolver stands for the application. It returns the new content for the path it is given
  // and records each request.
  auto coder = platform::ui::RestorationCoder::fromArchivedData(*data, [&](const auto& path) {
    asked.push_back(path);
    return restoredContent;
  });
  ASSERT_TRUE(coder.ok());
  // The wrapper is made with no content, so any content it ends up with must come from decoding.
  auto restored = ZANHeaderViewController::make(nullptr);
  restored->decodeRestorableState(*coder);
  // Exactly one lookup is made, with the path of the wrapper's identifier followed by the
  // content's.
  EXPECT_EQ(asked, (std::vector<platform::ui::RestorationIdentifierPath>{{"header", "notes"}}));
  EXPECT_EQ(restored->contentViewController(), restoredContent);
  EXPECT_EQ(restoredContent->parentViewController(), restored);
  EXPECT_EQ(restored->navigationBar()->title(), "Restored") << "the bar follows the restored content";
  EXPECT_FALSE(restored->showsBackButton());
}

TEST(ZANHeaderViewControllerTest, RestorationLeavesWhatTheCoderDoesNotHold) {
  // A content without a restoration identifier is not written; the switch always is.
  auto unnamed = ZANHeaderWrappedViewController(std::make_shared<ViewController>());
  platform::ui::RestorationCoder written;
  unnamed->encodeRestorableState(written);
  EXPECT_FALSE(written.containsValueForKey("contentViewController"));
  EXPECT_EQ(written.decodeBoolForKey("showsBackButton"), true);

  struct Case {
    const char* what;
    std::function<void(platform::ui::RestorationCoder&)> write;
  };
  // The second case holds a content the resolver cannot return and a string where a bool is
  // expected. Like the empty coder, it must leave both the content and the switch as they were.
  const Case cases[] = {
      {"nothing", [](platform::ui::RestorationCoder&) {}},
      {"a content the application cannot restore and a switch of another type",
       [](platform::ui::RestorationCoder& coder) {
         auto orphan = std::make_shared<ViewController>();
         orphan->setRestorationIdentifier("gone");
         coder.encodeViewController(orphan, "contentViewController");
         coder.encodeString("no", "showsBackButton");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ui::RestorationCoder coder;
    c.write(coder);
    auto data = coder.archivedData();
    ASSERT_TRUE(data.ok());
    // The resolver returns null for every path, as an application that cannot restore the content
    // would.
    auto read = platform::ui::RestorationCoder::fromArchivedData(*data, [](const auto&) { return nullptr; });
    ASSERT_TRUE(read.ok());
    auto content = std::make_shared<ViewController>();
    auto wrapper = ZANHeaderWrappedViewController(content);
    wrapper->decodeRestorableState(*read);
    EXPECT_EQ(wrapper->contentViewController(), content);
    EXPECT_TRUE(wrapper->showsBackButton());
  }
}

TEST(ZANHeaderViewControllerTest, TheHeadersPlaceCannotChangeOnceTheViewIsLoaded) {
  platform::ScopedThrowingAssertions throwing;
  auto wrapper = ZANHeaderWrappedViewController(std::make_shared<ViewController>());
  wrapper->loadViewIfNeeded();
  // Once the view is loaded, moving the header behind the content is a programming error.
  EXPECT_THROW(wrapper->setHeaderViewInFrontOfContent(false), platform::AssertionFailure);
}

}  // namespace

namespace {

// Counts the back taps that reach the delegate.
class BackRecorder : public ZANHeaderViewControllerDelegate {
 public:
  void headerViewControllerDidTapBackButton(ZANHeaderViewController&) override { ++taps; }
  int taps = 0;
};

TEST(ZANHeaderViewControllerExtrasTest, BackTapsGoToTheDelegateElseTheNavigationControllerPops) {
  auto first = ZANHeaderWrappedViewController(std::make_shared<ViewController>());
  auto navigation = NavigationController::withRoot(first);
  auto second = ZANHeaderWrappedViewController(std::make_shared<ViewController>());
  navigation->pushViewController(second, false);
  kit_test::turn();
  auto delegate = std::make_shared<BackRecorder>();
  second->setDelegate(delegate);
  // With a delegate set, the tap goes only to the delegate, and the stack keeps both screens.
  second->didTapBackButton();
  EXPECT_EQ(delegate->taps, 1);
  EXPECT_EQ(navigation->viewControllers().size(), 2u);
  second->setDelegate(nullptr);
  // Without a delegate, the second screen is popped. The wait lets the animated pop finish before
  // the stack is counted.
  second->didTapBackButton();
  kit_test::wait(1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST(ZANHeaderViewControllerExtrasTest, ContentViewsTouchForwardingAndTheBottomBarFollowTheConfiguration) {
  auto content = std::make_shared<ViewController>();
  auto wrapper = ZANHeaderWrappedViewController(content);
  auto config = zan_headerConfig(*content);
  auto picture = std::make_shared<platform::ui::View>();
  // Content views become subviews of the header and fill its bounds. Clearing them removes them
  // from the header.
  config->setContentViews(ZANViews{picture});
  EXPECT_EQ(picture->superview(), wrapper->headerView());
  EXPECT_EQ(picture->frame(), wrapper->headerView()->bounds());
  config->setContentViews(std::nullopt);
  EXPECT_EQ(picture->superview(), nullptr);

  // Showing only the content views hides the navigation view, and turning it off shows the view
  // again.
  config->setShowsOnlyContentViews(true);
  EXPECT_TRUE(wrapper->headerNavigationView()->isHidden());
  config->setShowsOnlyContentViews(false);
  EXPECT_FALSE(wrapper->headerNavigationView()->isHidden());

  auto tabs = std::make_shared<platform::ui::View>();
  // The bottom bar goes into the bar stack, and the wrapper reads it back from there.
  config->setBottomBar(tabs);
  EXPECT_EQ(wrapper->barStackView()->bottomBar(), tabs);
  EXPECT_EQ(wrapper->bottomBar(), tabs);
}

TEST(ZANHeaderViewControllerExtrasTest, AKeyTheWrapperDoesNotKnowStillFailsAsUndefined) {
  auto wrapper = ZANHeaderWrappedViewController(std::make_shared<ViewController>());
  // The wrapper handles undefined keys by passing them to the header view. A key that neither
  // knows still throws platform::Exception.
  EXPECT_THROW(wrapper->setValueForKey(1, "noSuchKey"), platform::Exception);
}

TEST(ZANHeaderViewControllerExtrasTest, TheNavigationViewStacksItsBarBelowTheStatusBarsRoom) {
  auto wrapper = ZANHeaderWrappedViewController(std::make_shared<ViewController>());
  auto navigationView = wrapper->headerNavigationView();
  // A 76-point navigation view puts the bar stack at y 20 with a height of 56. The navigation bar
  // is the stack's top bar.
  navigationView->setFrame({0, 0, 320, 76});
  navigationView->layoutIfNeeded();
  EXPECT_EQ(wrapper->barStackView()->frame(), (Rect{0, 20, 320, 56}));
  EXPECT_EQ(wrapper->barStackView()->topBar(), wrapper->navigationBar());
}

}  // namespace
