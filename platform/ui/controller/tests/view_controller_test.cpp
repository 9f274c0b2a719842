/*
 * Checks a view controller's life as seen through the ControllerTest fixture: lazy view loading,
 * appearance as a window's root and as a child, containment, layout hooks, observable properties,
 * the status bar, rotation, memory warnings, child transitions and trait overrides.
 * controller(name) makes recording controllers that append "name.event" entries to one shared log.
 * take() returns the entries since the previous take and empties the log, so each expectation sees
 * only the calls made since the last check, in order. run(seconds) is called after animated steps
 * so their completions have happened before the checks.
 */
#include <gtest/gtest.h>

#include "platform/base/application.h"
#include "platform/base/assert.h"
#include "platform/base/notification_center.h"
#include "platform/ui/window/screen.h"
#include "platform/ui/controller/tests/controller_fixtures.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/observe/observable_object.h"

namespace platform::ui {
namespace {

using testing::ControllerTest;
using testing::Log;

TEST_F(ControllerTest, TheViewLoadsOnFirstUseOnce) {
  // A new controller has no view until view() is first called.
  auto a = controller("A");
  EXPECT_FALSE(a->isViewLoaded());
  const auto& view = a->view();
  ASSERT_NE(view, nullptr);
  // The second call returns the same view, and viewDidLoad is logged once.
  EXPECT_EQ(a->view(), view);
  EXPECT_EQ(take(), (Log{"A.viewDidLoad"}));
  // The loaded view names its controller as owner and as next responder, which puts the controller
  // into the view's responder chain.
  EXPECT_EQ(view->owningViewController(), a);
  EXPECT_EQ(view->nextResponder(), a.get());
}

TEST_F(ControllerTest, AWindowsRootAppearsWithTheWindowAndGoesWhenReplaced) {
  auto a = controller("A");
  // The fixture's window is visible, so setting its root loads the view, sizes it to the window's
  // bounds and runs both appearance calls at once.
  window->setRootViewController(a);
  EXPECT_EQ(take(), (Log{"A.viewDidLoad", "A.willAppear", "A.didAppear"}));
  EXPECT_EQ(a->view()->superview(), window);
  EXPECT_EQ(a->view()->frame(), window->bounds());
  EXPECT_EQ(a->nextResponder(), window.get());

  // Hiding and showing the window drives its root's disappear and appear calls.
  window->setHidden(true);
  EXPECT_EQ(take(), (Log{"A.willDisappear", "A.didDisappear"}));
  window->setHidden(false);
  EXPECT_EQ(take(), (Log{"A.willAppear", "A.didAppear"}));

  auto b = controller("B");
  // The old root finishes disappearing and loses its superview before the new root loads and
  // appears.
  window->setRootViewController(b);
  EXPECT_EQ(take(), (Log{"A.willDisappear", "A.didDisappear", "B.viewDidLoad", "B.willAppear", "B.didAppear"}));
  EXPECT_EQ(a->view()->superview(), nullptr);

  // A hidden window's root waits for the window to show.
  auto hidden = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto c = controller("C");
  // On a hidden window the root loads but does not appear until makeKeyAndVisible.
  hidden->setRootViewController(c);
  EXPECT_EQ(take(), (Log{"C.viewDidLoad"}));
  hidden->makeKeyAndVisible();
  EXPECT_EQ(take(), (Log{"C.willAppear", "C.didAppear"}));
  hidden->setHidden(true);
  // Discards the disappear calls caused by hiding the window again.
  take();
}

TEST_F(ControllerTest, ChildrenFollowTheirParentsAppearanceWhileTheirViewsAreInIt) {
  auto parent = controller("P");
  auto child = controller("C");
  // addChildViewController sets the parent and marks the child as moving to it until
  // didMoveToParentViewController clears the mark.
  parent->addChildViewController(child);
  EXPECT_EQ(child->parentViewController(), parent);
  EXPECT_TRUE(child->isMovingToParentViewController());
  parent->view()->addSubview(child->view());
  child->didMoveToParentViewController(parent);
  EXPECT_FALSE(child->isMovingToParentViewController());
  // The parent is not on screen yet, so no appearance calls happened; take discards the
  // containment entries.
  take();

  window->setRootViewController(parent);
  // Both will-calls, parent first, come before both did-calls.
  EXPECT_EQ(take(), (Log{"P.willAppear", "C.willAppear", "P.didAppear", "C.didAppear"}));
  EXPECT_EQ(child->view()->nextResponder(), child.get());
  // The child's next responder is the view it sits in, not the parent controller.
  EXPECT_EQ(child->nextResponder(), parent->view().get());

  // Removing the child's view from a parent on screen makes it disappear; adding it back, appear.
  child->willMoveToParentViewController(nullptr);
  // willMoveToParentViewController(nullptr) marks the child as leaving; removing its view while
  // the parent is on screen makes it disappear.
  EXPECT_TRUE(child->isMovingFromParentViewController());
  child->view()->removeFromSuperview();
  EXPECT_EQ(take(), (Log{"C.willMoveToNoParent", "C.willDisappear", "C.didDisappear"}));
  // removeFromParentViewController itself logs the did-move to no parent.
  child->removeFromParentViewController();
  EXPECT_EQ(take(), (Log{"C.didMoveToNoParent"}));
  EXPECT_EQ(child->parentViewController(), nullptr);
  EXPECT_TRUE(parent->childViewControllers().empty());

  auto second = controller("S");
  parent->addChildViewController(second);
  parent->view()->addSubview(second->view());
  // Adding a child logs its will-move by itself, and adding its view to a parent on screen loads
  // it and makes it appear at once.
  EXPECT_EQ(take(), (Log{"S.willMoveToParent", "S.viewDidLoad", "S.willAppear", "S.didAppear"}));
}

TEST_F(ControllerTest, AChildAddedWhileItsParentAppearsAppearsWithIt) {
  // Added in the parent's will-appear: the parent's calls reach it.
  class Parent : public testing::RecordingController {
   public:
    using RecordingController::RecordingController;
    // Adds its child during its own will-appear, so the child joins the parent's appearance as it
    // happens.
    void viewWillAppear(bool animated) override {
      RecordingController::viewWillAppear(animated);
      if (!child) return;
      addChildViewController(child);
      view()->addSubview(child->view());
      // sharedFromThis gives the parent as the shared pointer didMoveToParentViewController takes.
      child->didMoveToParentViewController(sharedFromThis());
    }
    std::shared_ptr<ViewController> child;
  };
  auto parent = std::make_shared<Parent>("P", log);
  parent->child = controller("C");
  window->setRootViewController(parent);
  // C's will-appear follows its containment calls but still precedes P's did-appear, and C's
  // did-appear comes last.
  EXPECT_EQ(take(), (Log{"P.viewDidLoad", "P.willAppear", "C.willMoveToParent", "C.viewDidLoad", "C.didMoveToParent",
                         "C.willAppear", "P.didAppear", "C.didAppear"}));

  // Added between the parent's will- and did-appear: it catches up at the did-call.
  auto other = controller("O");
  auto late = controller("L");
  other->view();
  // Begins an appearance (appearing, not animated) by hand, leaving O between its will- and
  // did-appear.
  other->beginAppearanceTransition(true, false);
  other->addChildViewController(late);
  other->view()->addSubview(late->view());
  // At the end call, the late child's will- and did-appear both follow O's did-appear.
  other->endAppearanceTransition();
  EXPECT_EQ(take(), (Log{"O.viewDidLoad", "O.willAppear", "L.willMoveToParent", "L.viewDidLoad", "O.didAppear",
                         "L.willAppear", "L.didAppear"}));
}

TEST_F(ControllerTest, ContainmentRefusesCycles) {
  // Makes assertion failures throw for this scope, so the refused additions can be caught with
  // EXPECT_THROW.
  ScopedThrowingAssertions throwing;
  auto a = controller("A");
  auto b = controller("B");
  // A controller cannot be its own child, and an ancestor cannot be added below its descendant.
  EXPECT_THROW(a->addChildViewController(a), AssertionFailure);
  a->addChildViewController(b);
  EXPECT_THROW(b->addChildViewController(a), AssertionFailure);
  // Adding to another parent takes the child from the first.
  auto c = controller("C");
  // No removal is needed first: b leaves a and moves to c.
  c->addChildViewController(b);
  EXPECT_TRUE(a->childViewControllers().empty());
  EXPECT_EQ(b->parentViewController(), c);
}

TEST_F(ControllerTest, LayoutOfTheRootViewIsBracketedByTheControllersHooks) {
  class Laid : public View {
   public:
    using View::View;
    // Logs into the controller log so its place between the controller's hooks can be checked.
    void layoutSubviews() override { log->push_back("layoutSubviews"); }
    std::shared_ptr<Log> log;
  };
  auto a = controller("A");
  // Makes the recording controller log its will- and did-layout calls.
  a->logLayout = true;
  auto view = std::make_shared<Laid>(Rect{0, 0, 320, 480});
  view->log = log;
  a->setView(view);
  window->setRootViewController(a);
  take();
  view->setNeedsLayout();
  // setNeedsLayout then layoutIfNeeded forces one layout pass, which the controller's two hooks
  // bracket.
  view->layoutIfNeeded();
  EXPECT_EQ(take(), (Log{"A.willLayout", "layoutSubviews", "A.didLayout"}));
}

TEST_F(ControllerTest, TitleAndPreferredContentSizeAreObservableAndReachParentAndItem) {
  class Recorder : public KeyValueObserver {
   public:
    // Records only the key path of each change it hears of.
    void observeValue(const std::string& keyPath, ObservableObject&, const KeyValueChange&, const void*) override {
      keys.push_back(keyPath);
    }
    std::vector<std::string> keys;
  };
  class Parent : public ViewController {
   public:
    // Counts how often a child reports a new preferred content size.
    void preferredContentSizeDidChangeForChild(ViewController&) override { ++told; }
    int told = 0;
  };
  auto parent = std::make_shared<Parent>();
  auto a = controller("A");
  parent->addChildViewController(a);
  auto recorder = std::make_shared<Recorder>();
  a->addObserver(recorder, "title", ObservingOptions::New);
  a->addObserver(recorder, "preferredContentSize", ObservingOptions::New);
  a->setTitle("Notes");
  a->setPreferredContentSize(Size{320, 110});
  // An equal size sends no observation and does not tell the parent again, so told stays 1.
  a->setPreferredContentSize(Size{320, 110});  // unchanged: no news
  EXPECT_EQ(recorder->keys, (std::vector<std::string>{"title", "preferredContentSize"}));
  EXPECT_EQ(parent->told, 1);
  // The title is copied into the navigation item, both at first and on later changes.
  EXPECT_EQ(a->navigationItem()->title(), std::optional<std::string>("Notes"));
  a->setTitle("Later");
  EXPECT_EQ(a->navigationItem()->title(), std::optional<std::string>("Later"));
  // The observers are removed before the test ends.
  a->removeObserver(*recorder, "title");
  a->removeObserver(*recorder, "preferredContentSize");
}

TEST_F(ControllerTest, TheStatusBarFollowsTheControllerTheRootNames) {
  class Styled : public ViewController {
   public:
    // The three overrides return fields the test sets.
    StatusBarStyle preferredStatusBarStyle() const override { return style; }
    bool prefersStatusBarHidden() const override { return hidden; }
    std::shared_ptr<ViewController> childViewControllerForStatusBarStyle() const override { return child; }
    StatusBarStyle style = StatusBarStyle::Default;
    bool hidden = false;
    std::shared_ptr<ViewController> child;
  };
  // The shared interface state is reset before and after, so other tests start from the defaults.
  Interface::shared().reset();
  auto root = std::make_shared<Styled>();
  auto child = std::make_shared<Styled>();
  child->style = StatusBarStyle::LightContent;
  root->addChildViewController(child);
  root->child = child;
  window->setRootViewController(root);
  // The root names its child for the style, so the interface takes LightContent from the child.
  root->setNeedsStatusBarAppearanceUpdate();
  EXPECT_EQ(Interface::shared().statusBarStyle(), StatusBarStyle::LightContent);

  auto presented = std::make_shared<Styled>();
  presented->hidden = true;
  // Once the full-screen presentation has finished, the presented controller decides the status
  // bar: hidden, with its default style. After the dismissal, the root's child decides again.
  ASSERT_TRUE(root->presentViewController(presented, false));
  run(0);
  EXPECT_TRUE(Interface::shared().isStatusBarHidden()) << "a full-screen presentation decides";
  EXPECT_EQ(Interface::shared().statusBarStyle(), StatusBarStyle::Default);
  ASSERT_TRUE(root->dismissViewController(false));
  run(0);
  EXPECT_FALSE(Interface::shared().isStatusBarHidden());
  EXPECT_EQ(Interface::shared().statusBarStyle(), StatusBarStyle::LightContent);
  Interface::shared().reset();
}

TEST_F(ControllerTest, ARotationTellsTheTreeInOrderAndCompletesTheCoordinator) {
  auto root = controller("R");
  auto child = controller("C");
  root->addChildViewController(child);
  root->view()->addSubview(child->view());
  child->didMoveToParentViewController(root);
  window->setRootViewController(root);
  take();
  bool alongside = false, completed = false;
  // The arguments are the new orientation, the old one, the new size 480 by 320, and a duration of
  // 0.3.
  root->performRotation(InterfaceOrientation::LandscapeLeft, InterfaceOrientation::Portrait, Size{480, 320}, 0.3);
  auto coordinator = root->transitionCoordinator();
  ASSERT_NE(coordinator, nullptr);
  // The rotation's animations are already running, so the alongside block runs at once; the
  // completion waits for the end.
  coordinator->animateAlongsideTransition([&](const TransitionCoordinatorContext&) { alongside = true; },
                                          [&](const TransitionCoordinatorContext&) { completed = true; });
  // The parent hears of the new size before its child.
  EXPECT_EQ(take(), (Log{"R.willTransitionToSize", "C.willTransitionToSize"}));
  EXPECT_TRUE(alongside);
  EXPECT_FALSE(completed);
  // 0.35 passes the 0.3 duration, so the completion has run, the root's view has its new size and
  // the coordinator is gone.
  run(0.35);
  EXPECT_TRUE(completed);
  EXPECT_EQ(root->view()->bounds().size, (Size{480, 320}));
  EXPECT_EQ(root->transitionCoordinator(), nullptr);
}

TEST_F(ControllerTest, AScreenSizedWindowTurnsWithTheInterfaceAndTellsItsRoot) {
  Interface::shared().reset();
  // A window made without a frame covers the screen, as the frame check below shows.
  auto screenWindow = std::make_shared<Window>();
  auto root = controller("R");
  screenWindow->setRootViewController(root);
  screenWindow->makeKeyAndVisible();
  take();
  Interface::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
  // The trait and size transitions are announced at once; traitsChanged is logged only after the
  // animation has run.
  EXPECT_EQ(take(), (Log{"R.willTransitionToTraits", "R.willTransitionToSize"})) << "a phone's height turns compact";
  run(0.35);
  EXPECT_EQ(take(), (Log{"R.traitsChanged"}));
  EXPECT_EQ(root->traitCollection().verticalSizeClass, UserInterfaceSizeClass::Compact);
  EXPECT_EQ(screenWindow->frame(), Screen::main().bounds());
  // After turning to landscape, the window's bounds are wider than tall and the root's view
  // matches them.
  EXPECT_GT(screenWindow->bounds().width(), screenWindow->bounds().height());
  EXPECT_EQ(root->view()->bounds().size, screenWindow->bounds().size);
  // A window that does not cover the screen stays as it is.
  Rect small = window->frame();
  Interface::shared().setStatusBarOrientation(InterfaceOrientation::Portrait);
  run(0.35);
  // The fixture's smaller window keeps its frame when the interface turns back.
  EXPECT_EQ(window->frame(), small);
  EXPECT_EQ(screenWindow->frame(), Screen::main().bounds());
  screenWindow->setHidden(true);
  Interface::shared().reset();
}

TEST_F(ControllerTest, MemoryWarningsReachTheRootItsChildrenAndPresentedControllers) {
  class Counting : public ViewController {
   public:
    void didReceiveMemoryWarning() override {
      // Calls the base first, then counts the warning.
      ViewController::didReceiveMemoryWarning();
      ++warnings;
    }
    int warnings = 0;
  };
  auto root = std::make_shared<Counting>();
  auto child = std::make_shared<Counting>();
  auto presented = std::make_shared<Counting>();
  root->addChildViewController(child);
  window->setRootViewController(root);
  ASSERT_TRUE(root->presentViewController(presented, false));
  run(0);
  // One posted application memory warning reaches the root, its child and the presented
  // controller, each exactly once.
  NotificationCenter::defaultCenter().post(kApplicationDidReceiveMemoryWarningNotification, nullptr);
  EXPECT_EQ(root->warnings, 1);
  EXPECT_EQ(child->warnings, 1);
  EXPECT_EQ(presented->warnings, 1);
}

TEST_F(ControllerTest, TransitionBetweenChildrenSwapsTheirViewsWithAppearanceCalls) {
  auto parent = controller("P");
  auto first = controller("F");
  auto second = controller("S");
  parent->addChildViewController(first);
  parent->view()->addSubview(first->view());
  first->didMoveToParentViewController(parent);
  parent->addChildViewController(second);
  window->setRootViewController(parent);
  take();
  bool finished = false;
  // A controller that is not a child is refused, and nothing is logged.
  EXPECT_FALSE(parent->transitionFromViewController(first, controller("X"), 0.2, 0, {}, {})) << "not a child";
  // Duration 0.2 and no delay; the animation block fades the incoming view, and the completion
  // records whether the transition finished.
  ASSERT_TRUE(parent->transitionFromViewController(first, second, 0.2, 0, [&] { second->view()->setAlpha(0.5); },
                                                   [&](bool done) { finished = done; }));
  // At once, the outgoing controller begins disappearing, the incoming one loads, begins appearing
  // and gets its view into the parent's view.
  EXPECT_EQ(take(), (Log{"F.willDisappear", "S.viewDidLoad", "S.willAppear"}));
  EXPECT_EQ(second->view()->superview(), parent->view());
  // 0.25 passes the 0.2 duration: both did-calls run and the outgoing view loses its superview.
  run(0.25);
  EXPECT_TRUE(finished);
  EXPECT_EQ(take(), (Log{"F.didDisappear", "S.didAppear"}));
  EXPECT_EQ(first->view()->superview(), nullptr);
}

TEST_F(ControllerTest, TraitOverridesReachTheChildAndItsChildren) {
  class Recording : public ViewController {
   public:
    void traitCollectionDidChange(const std::optional<TraitCollection>&) override { ++changes; }
    int changes = 0;
  };
  auto parent = std::make_shared<Recording>();
  auto child = std::make_shared<Recording>();
  auto grandchild = std::make_shared<Recording>();
  parent->addChildViewController(child);
  child->addChildViewController(grandchild);
  TraitCollection regular = parent->traitCollection();
  // Starts from the parent's traits and changes only the horizontal size class.
  regular.horizontalSizeClass = UserInterfaceSizeClass::Regular;
  // The override set for the child also reaches the grandchild; each is told once, and the parent
  // is not told.
  parent->setOverrideTraitCollection(regular, *child);
  EXPECT_EQ(grandchild->traitCollection().horizontalSizeClass, UserInterfaceSizeClass::Regular);
  EXPECT_EQ(child->changes, 1);
  EXPECT_EQ(grandchild->changes, 1);
  EXPECT_EQ(parent->changes, 0);
}

}  // namespace
}  // namespace platform::ui
