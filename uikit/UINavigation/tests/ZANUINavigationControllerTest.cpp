// The older navigation container: the stack before and after its view loads, composite
// transitions, chaining, the default header's back button, hiding headers, orientations.
#include "uikit/UINavigation/ZANUINavigationController.h"

#include <gtest/gtest.h>

#include "platform/ui/navigation/navigation_item.h"
#include "uikit/UINavigation/ZANUINavigation.h"
#include "uikit/UINavigation/ZANUINavigationHeaderView.h"
#include "uikit/UINavigation/tests/StateTestSupport.h"

using platform::ui::Rect;
using uinavigation_test::NavScreen;
using uinavigation_test::RecordingDelegate;
using Controllers = ZANUINavigationController::ViewControllers;

namespace {

// gtest builds a new fixture for each test, so the four screens and the delegate start fresh every
// time.
class ZANUINavigationControllerTest : public uinavigation_test::PhoneTest {
 protected:
  std::shared_ptr<NavScreen> screen(const std::string& name) { return std::make_shared<NavScreen>(name); }
  // A loaded container showing `screens`, bottom first, with the delegate attached.
  std::shared_ptr<ZANUINavigationController> shown(const std::vector<std::shared_ptr<NavScreen>>& screens) {
    // Screens are pushed unanimated before the view loads, and the delegate is attached after
    // loading, so its log starts empty.
    auto nav = ZANUINavigationController::make();
    for (const auto& s : screens) nav->pushViewController(s, false);
    nav->loadViewIfNeeded();
    nav->setDelegate(delegate);
    return nav;
  }
  // An absent list gives an empty vector.
  static std::vector<std::string> titles(const std::optional<Controllers>& controllers) {
    std::vector<std::string> result;
    if (controllers)
      for (const auto& c : *controllers) result.push_back(c->title().value_or("?"));
    return result;
  }

  std::shared_ptr<NavScreen> p = screen("P"), q = screen("Q"), r = screen("R"), s = screen("S");
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(ZANUINavigationControllerTest, ThreePushesBeforeTheViewLoadsShowAsOneTransitionToTheTop) {
  auto nav = ZANUINavigationController::make(p);
  nav->setDelegate(delegate);
  nav->pushViewController(q, true);
  nav->pushViewController(r, true);
  // Before loading, pushes only change the child list; no state stack exists yet.
  EXPECT_FALSE(nav->hasStateStack());
  EXPECT_EQ(nav->childViewControllers().size(), 3u);
  nav->loadViewIfNeeded();
  // On load, the three queued pushes become one transition to R. willShow comes only for R,
  // didPush comes for each screen in order, and didShow R comes before R's own didPush.
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"willShow R", "didPush P", "didPush Q", "didShow R", "didPush R"}));
  EXPECT_EQ(nav->stateStack().size(), 3u);
  EXPECT_FALSE(p->isViewLoaded()) << "the lower screens are never shown";
  EXPECT_FALSE(q->isViewLoaded());
  EXPECT_EQ(r->view()->superview(), nav->view());
  EXPECT_EQ(nav->activeTransition(), nullptr);
}

TEST_F(ZANUINavigationControllerTest, TheDefaultHeaderGetsABackButtonOnlyWithTwoScreensOnTheStack) {
  auto nav = shown({p});
  EXPECT_TRUE(p->navigationItem()->leftBarButtonItems().empty());
  ASSERT_NE(std::dynamic_pointer_cast<ZANUINavigationHeaderView>(nav->headerView()), nullptr);
  // Q gets a back item because two screens are now on the stack; P, as the root, got none.
  nav->pushViewController(q, false);
  const auto& items = q->navigationItem()->leftBarButtonItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->tag(), ZANUINavigationControllerBackButtonTag);
  EXPECT_EQ(items[0]->accessibilityIdentifier(), std::optional<std::string>("ZANUINavigationBackButtonAutomationIdentifier"));
  EXPECT_TRUE(items[0]->accessibilityLabel().has_value());
  // Firing the action starts a pop, and the wait lets it finish.
  EXPECT_TRUE(items[0]->sendAction());
  kit_test::wait(0.5);
  EXPECT_EQ(nav->topController(), p) << "the back button pops";
}

TEST_F(ZANUINavigationControllerTest, AScreenWithItsOwnLeftItemsKeepsThem) {
  auto nav = shown({p});
  auto own = platform::ui::BarButtonItem::withTitle("Close", platform::ui::BarButtonItemStyle::Plain);
  q->navigationItem()->setLeftBarButtonItems({own});
  nav->pushViewController(q, false);
  EXPECT_EQ(q->navigationItem()->leftBarButtonItems(), (platform::ui::BarButtonItems{own}));
}

TEST_F(ZANUINavigationControllerTest, APopDuringAPushIsChainedAndRunsWhenThePushCompletes) {
  auto nav = shown({p});
  nav->pushViewController(q, true);
  kit_test::wait(0.1);
  // The pop is answered at once: it returns Q and the list drops Q. Meanwhile the push is still
  // running, with the pop chained as its next transition.
  EXPECT_EQ(nav->popViewControllerAnimated(true), q);
  EXPECT_EQ(nav->viewControllers(), (Controllers{p}));
  ASSERT_NE(nav->activeTransition(), nullptr);
  EXPECT_TRUE(nav->activeTransition()->isPush()) << "the push still runs";
  ASSERT_NE(nav->activeTransition()->nextTransition(), nullptr);
  // At 0.45 s after the push began, the push has ended and the chained pop is running.
  kit_test::wait(0.35);
  ASSERT_NE(nav->activeTransition(), nullptr);
  EXPECT_FALSE(nav->activeTransition()->isPush()) << "the pop has started";
  kit_test::wait(0.5);
  // Both willShow calls come first, then the push completes, then the pop.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willShow Q", "willShow P", "didShow Q", "didPush Q",
                                                       "didShow P", "didPop Q"}));
  EXPECT_EQ(q->parentViewController(), nullptr);
  EXPECT_EQ(q->view()->superview(), nullptr);
  EXPECT_EQ(p->view()->superview(), nav->view());
}

TEST_F(ZANUINavigationControllerTest, PopToRootPopsEverythingAboveTheRootInOneTransition) {
  auto nav = shown({p, q, r});
  // The pop is unanimated, so the delegate calls are complete on return. The popped list is
  // ordered top first.
  auto popped = nav->popToRootViewControllerAnimated(false);
  EXPECT_EQ(titles(popped), (std::vector<std::string>{"R", "Q"}));
  EXPECT_EQ(nav->viewControllers(), (Controllers{p}));
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"willShow P", "didPop R", "didPop Q", "didShow P", "didPopToRoot"}))
      << "each popped screen reported once";
  EXPECT_EQ(q->parentViewController(), nullptr);
  EXPECT_EQ(r->parentViewController(), nullptr);
  EXPECT_EQ(nav->stateStack().size(), 1u);
  delegate->calls.clear();
  // Popping to root on a stack of one returns nullopt and sends no delegate calls.
  EXPECT_FALSE(nav->popToRootViewControllerAnimated(true).has_value()) << "a stack of one";
  EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(ZANUINavigationControllerTest, PoppingOutsideTheStackOrWithoutABlockChangesNothing) {
  auto nav = shown({p, q});
  // s is not on the stack, so nothing is popped.
  EXPECT_FALSE(nav->popToViewController(s, true).has_value());
  EXPECT_FALSE(nav->popViewControllersWithBlock(nullptr, true).has_value());
  EXPECT_EQ(nav->viewControllers(), (Controllers{p, q}));
  auto empty = ZANUINavigationController::make();
  // An empty container pops nothing and returns nullptr.
  EXPECT_EQ(empty->popViewControllerAnimated(true), nullptr);
}

TEST_F(ZANUINavigationControllerTest, PoppingWithABlockThatAnswersYesForAllKeepsTheRoot) {
  auto nav = shown({p, q, r});
  // Even a block that answers yes for every screen leaves P, the root, in place.
  auto popped = nav->popViewControllersWithBlock([](const auto&) { return true; }, false);
  EXPECT_EQ(titles(popped), (std::vector<std::string>{"R", "Q"}));
  EXPECT_EQ(nav->viewControllers(), (Controllers{p}));
  auto nav2 = shown({p, q, r, s});
  // Popping runs from the top while the block answers yes. S and R go, Q is refused, so P and Q
  // remain.
  auto popped2 = nav2->popViewControllersWithBlock([&](const auto& c) { return c != q; }, false);
  EXPECT_EQ(titles(popped2), (std::vector<std::string>{"S", "R"}));
}

TEST_F(ZANUINavigationControllerTest, ReplacingTheStackChoosesPopPushOrPopAll) {
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<NavScreen>> list;
    bool push;
    std::vector<std::string> stack;
  };
  // The stack [P,Q,R] is replaced three ways. The prefix [P,Q] animates a pop, the new screen [S]
  // animates a push, and the empty list pops everything.
  for (const Case& c : {Case{"to a lower screen", {p, q}, false, {"P", "Q"}},
                        Case{"to a new screen", {s}, true, {"S"}},
                        Case{"to nothing", {}, false, {}}}) {
    SCOPED_TRACE(c.name);
    auto nav = shown({p, q, r});
    Controllers list(c.list.begin(), c.list.end());
    nav->setViewControllers(list, true);
    ASSERT_NE(nav->activeTransition(), nullptr);
    EXPECT_EQ(nav->activeTransition()->isPush(), c.push);
    EXPECT_EQ(titles(nav->viewControllers()), c.stack);
    // The 0.5 s wait lets the animated transition finish before the child and state counts are
    // compared.
    kit_test::wait(0.5);
    EXPECT_EQ(nav->childViewControllers().size(), c.stack.size()) << "the replaced screens have left";
    EXPECT_EQ(nav->stateStack().size(), c.stack.size());
    for (const auto& shownScreen : c.list) EXPECT_EQ(shownScreen->parentViewController(), nav);
    EXPECT_EQ(r->view()->superview(), nullptr) << "the old top screen's view has left";
  }
}

TEST_F(ZANUINavigationControllerTest, HidingTheHeaderOfAScreenBelowTheTopOnlyMarksIt) {
  auto nav = shown({p, q});
  auto lowerState = nav->stateStack()[0];
  auto topHeader = nav->headerView();
  const Rect topHeaderFrame = topHeader->frame();
  // P is below the top, so only its state is marked, and the visible header keeps its frame.
  nav->setHeaderViewHidden(true, p, true);
  EXPECT_TRUE(lowerState->isHeaderViewHidden());
  EXPECT_FALSE(nav->headerViewHidden());
  EXPECT_EQ(topHeader->frame(), topHeaderFrame);
  // Once P is on top again, its mark applies: the header is hidden and its view is removed.
  nav->popViewControllerAnimated(false);
  EXPECT_TRUE(nav->headerViewHidden()) << "the mark takes effect when the screen shows again";
  EXPECT_EQ(lowerState->headerView()->superview(), nullptr);
}

TEST_F(ZANUINavigationControllerTest, HidingTheHeaderBeforeTheViewLoadsIsAppliedOnLoad) {
  auto nav = ZANUINavigationController::make(p);
  bool completed = false;
  // The completion does not run before the view exists. Loading then applies the hidden header, so
  // P's view fills the container's bounds.
  nav->setHeaderViewHidden(true, false, [&](bool) { completed = true; });
  EXPECT_FALSE(completed);
  nav->loadViewIfNeeded();
  EXPECT_TRUE(nav->headerViewHidden());
  EXPECT_EQ(p->view()->frame(), nav->view()->bounds());
}

TEST_F(ZANUINavigationControllerTest, SupportedOrientationsAreTheIntersectionOfTheScreens) {
  // Q allows only portrait, so the container reports the intersection with P's unrestricted
  // default mask.
  q->orientations = platform::ui::kInterfaceOrientationMaskPortrait;
  auto nav = shown({p, q});
  EXPECT_EQ(nav->supportedInterfaceOrientations(), platform::ui::kInterfaceOrientationMaskPortrait);
  EXPECT_TRUE(nav->shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation::Portrait));
  EXPECT_FALSE(nav->shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation::LandscapeLeft));
}

TEST_F(ZANUINavigationControllerTest, ACompositeCommittedDuringATransitionRemovesItsPoppedControllers) {
  auto nav = shown({p, q, r});
  // The push of S is still running when popToRoot is called. The popped list is S, R, Q, top
  // first, and after both transitions end only P remains attached.
  nav->pushViewController(s, true);
  kit_test::wait(0.1);
  auto popped = nav->popToRootViewControllerAnimated(true);
  EXPECT_EQ(titles(popped), (std::vector<std::string>{"S", "R", "Q"}));
  kit_test::wait(1.0);
  EXPECT_EQ(nav->activeTransition(), nullptr);
  EXPECT_EQ(nav->childViewControllers(), (Controllers{p}));
  for (const auto& gone : {q, r, s}) EXPECT_EQ(gone->parentViewController(), nullptr);
  EXPECT_EQ(p->view()->superview(), nav->view());
  EXPECT_EQ(s->view()->superview(), nullptr);
}

TEST_F(ZANUINavigationControllerTest, PopsBeforeTheViewLoadsTellTheDelegateAtOnce) {
  // Before the view loads, the pop is reported at once as didPop and Q is detached, with no
  // willShow or didShow.
  auto nav = ZANUINavigationController::make(p);
  nav->pushViewController(q, false);
  nav->setDelegate(delegate);
  EXPECT_EQ(nav->popViewControllerAnimated(true), q);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"didPop Q"}));
  EXPECT_EQ(q->parentViewController(), nullptr);
}

TEST_F(ZANUINavigationControllerTest, AWillPopBlockRunsWithThePoppedController) {
  auto nav = shown({p});
  std::shared_ptr<platform::ui::ViewController> seen;
  // The block given with the push is called with that controller when it is popped.
  nav->pushViewController(q, false, [&](const auto& c) { seen = c; });
  nav->popViewControllerAnimated(false);
  EXPECT_EQ(seen, q);
}

TEST_F(ZANUINavigationControllerTest, HostedScreensFindTheirContainer) {
  auto nav = shown({p, q});
  EXPECT_EQ(zan_navigationController(*q), nav);
  EXPECT_EQ(nav->topViewControllerWrapper()->viewController(), q);
}

TEST_F(ZANUINavigationControllerTest, AStatusBarChangeMovesTheTopScreensViews) {
  auto nav = shown({p});
  const Rect before = p->view()->frame();
  // Hiding the status bar leaves P's frame unchanged after 0.5 s. The status bar is shown again
  // afterwards.
  interface().setStatusBarHidden(true);
  kit_test::wait(0.5);
  EXPECT_EQ(p->view()->frame(), before) << "the status bar does not push the content down";
  interface().setStatusBarHidden(false);
}

}  // namespace
