// The transition base on the animation clock: the keyed transitioning views, the wrappers, animated
// and immediate runs, the percent-driven switch, the defers switch and the logging view.
#include "uikit/Navigation/ZANTransition.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fetcher/tests/NFKLogCapture.h"
#include "platform/base/assert.h"
#include "uikit/Navigation/ZANDefaultTransitioningView.h"
#include "uikit/Navigation/ZANNavigationSwitches.h"
#include "uikit/Navigation/tests/TransitionTestSupport.h"

using namespace navigation_test;
using platform::ui::NavigationOperation;
using platform::ui::Point;

namespace {

// The default components for run(): the screens' views and their headers both take part.
constexpr ZANTransitionComponents kViewsAndHeaders = kZANTransitionComponentView | kZANTransitionComponentHeader;

// Only exact, whole-entry matches count; a substring of an entry does not.
bool contains(const Log& log, const std::string& entry) { return std::find(log.begin(), log.end(), entry) != log.end(); }

// Gives the position of the first equal entry, or log.size() when there is none. So in an ordering
// check a missing earlier entry fails, since size() is not below any index, while a missing later
// entry alone would pass.
std::size_t indexOf(const Log& log, const std::string& entry) {
  return static_cast<std::size_t>(std::find(log.begin(), log.end(), entry) - log.begin());
}

// Records what the hooks see while the transition prepares.
class ObservedTransition : public ZANTransition {
 public:
  using ZANTransition::ZANTransition;
  // Returned for every key by the filter hook; true makes the transition keep no key at all.
  bool filterEverything = false;
  // Whether a source wrapper already existed when the preparation hook ran.
  bool wrappedWhilePreparing = false;
  // The source view's superview at preparation time, or null when there was no source view.
  std::shared_ptr<View> sourceSuperviewWhilePreparing;

 protected:
  // Only records what it sees; it does not call the base hook.
  void prepareTransitioningViews() override {
    wrappedWhilePreparing = sourceWrapperView() != nullptr;
    sourceSuperviewWhilePreparing = sourceView() ? sourceView()->superview() : nullptr;
  }
  // The key itself is ignored: one answer covers every key.
  bool shouldFilterTransitioningViewKey(const ZANTransitioningViewKey&) const override { return filterEverything; }
};

class ZANTransitionTest : public TransitionStageTest {
 protected:
  // The header maximum height is set before the stage is built. The 152 returns as the destination
  // header's height, and the 375 as the container width in the layout log entries.
  void SetUp() override {
    ManualClockTest::SetUp();
    navigation->style->setHeaderMaximumHeight(152);
    setUpStage(375);
  }
  void TearDown() override {
    // Animations still running end while their context and animator live, as the platform holds them.
    animationClock().advance(1);
    // The layouts the headers answer hold the headers.
    for (Participation* side : {&source->participation, &destination->participation, &sourceHeader->participation,
                                &destinationHeader->participation}) {
      *side = {};
    }
    // The defers switch is process-wide and one test turns it on; resetting it here lets later
    // tests start with it off.
    ZANNavigationSetDefersTransitionLogic(false);
    ManualClockTest::TearDown();
  }

  // The transition is held by the fixture until the test's end, as the platform holds a running one.
  std::shared_ptr<ObservedTransition> run(ZANTransitionComponents components = kViewsAndHeaders,
                                          NavigationOperation operation = NavigationOperation::Push) {
    // The context's animator is a raw pointer; `held` keeps the transition alive while the context
    // and animations refer to it.
    auto transition = std::make_shared<ObservedTransition>(components, operation);
    held.push_back(transition);
    context.animator = transition.get();
    transition->animateTransition(context);
    return transition;
  }

  // The source screen offers a 40-point square at (10, 100) of its view under key "note"; the
  // destination header accepts it, landing at (200, 30) in the header, 20 points square.
  std::shared_ptr<CopyableView> offerNote(bool copies = true) {
    // The note writes to the shared log; with copies false it cannot be copied, which the
    // debug-only assertion test relies on.
    auto note = std::make_shared<CopyableView>(Rect{10, 100, 40, 40}, log, copies);
    source->view()->addSubview(note);
    // The key must be named in the outgoing keys and mapped to the view before a transition can
    // match it.
    source->participation.outgoingKeys = ZANTransitioningViewKeys{"note"};
    source->participation.outgoingViews["note"] = note;
    // The destination header both names the key and answers its layout; the layout's superview is
    // the header itself.
    destinationHeader->participation.incomingKeys = ZANTransitioningViewKeys{"note"};
    auto layout = std::make_shared<ZANTransitioningViewLayout>();
    layout->superview = destinationHeader;
    layout->center = {200, 30};
    layout->bounds = {0, 0, 20, 20};
    destinationHeader->participation.layout = layout;
    return note;
  }

  // Transitions kept alive until the fixture is destroyed, after TearDown has advanced the clock.
  std::vector<std::shared_ptr<ZANTransition>> held;
};

// The special-case switch is set back to false at the end so later tests see the default.
TEST_F(ZANTransitionTest, ProcessSwitchesStartOff) {
  EXPECT_FALSE(ZANNavigationDefersTransitionLogic());
  EXPECT_FALSE(ZANNavigationDefaultShouldSpecialCaseZANHeaderViewController());
  ZANNavigationSetDefaultShouldSpecialCaseZANHeaderViewController(true);
  EXPECT_TRUE(ZANNavigationDefaultShouldSpecialCaseZANHeaderViewController());
  ZANNavigationSetDefaultShouldSpecialCaseZANHeaderViewController(false);
}

TEST_F(ZANTransitionTest, HeadersThatOfferKeysOnlyInTheOtherOperationMakeNoRecords) {
  // As plain headers do: the outgoing one names keys only in a pop, the incoming one only in a push.
  sourceHeader->participation.outgoingKeys = std::nullopt;
  // Only the incoming side names "title" and the source header names nothing, so no key matches
  // and no layout is asked for.
  destinationHeader->participation.incomingKeys = ZANTransitioningViewKeys{"title"};
  auto transition = run();
  EXPECT_TRUE(transition->transitioningViewStates().empty());
  EXPECT_FALSE(contains(*log, "destinationHeader.layout title in 375"));
  // 0.4 seconds passes the 0.3-second duration, so the single completion has arrived.
  animationClock().advance(0.4);
  EXPECT_EQ(context.completions, (std::vector<bool>{true}));
  // With headers taking part, the navigation controller reparents the source and then the
  // destination.
  EXPECT_EQ(navigation->reparented, (std::vector<const ViewController*>{source.get(), destination.get()}));
}

// The original note stays in the source view; a copy flies in the container and is removed at the
// end.
TEST_F(ZANTransitionTest, AMatchedKeyFliesItsCopyToTheIncomingLayoutAndIsDropped) {
  auto note = offerNote();
  auto transition = run();
  ASSERT_EQ(transition->transitioningViewStates().size(), 1u);
  const auto state = transition->transitioningViewStateForKey("note");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->originalView, note);
  ASSERT_TRUE(note->copy);
  EXPECT_EQ(state->transitioningView, note->copy);
  EXPECT_EQ(note->copy->superview(), context.container);
  // The copy flies to the layout's place, converted into the container (the header sits at the top).
  EXPECT_EQ(note->copy->center(), (Point{200, 30}));
  EXPECT_EQ(note->copy->bounds(), (Rect{0, 0, 20, 20}));
  // Half-way it is on its way from the note's place.
  animationClock().advance(0.15);
  // 0.15 seconds is half of the 0.3-second duration. The note's centre starts at x 30 (10 + 40/2)
  // and ends at x 200, so the shown position lies strictly between them.
  const auto shown = std::get<platform::ui::Point>(*note->copy->layer()->presentationValue("position"));
  EXPECT_GT(shown.x, 30);
  EXPECT_LT(shown.x, 200);
  EXPECT_TRUE(context.completions.empty());

  // 0.15 + 0.2 = 0.35 seconds, past the duration, so the transition has completed.
  animationClock().advance(0.2);
  EXPECT_EQ(context.completions, (std::vector<bool>{true}));
  EXPECT_EQ(note->copy->superview(), nullptr);
  EXPECT_EQ(note->superview(), source->view());
  EXPECT_TRUE(transition->transitioningViewStates().empty());
  EXPECT_EQ(transition->context(), nullptr);

  // The log entries are expected in this relative order. Other entries may come between them.
  const std::vector<std::string> order = {
      "source.willBegin",          "destinationHeader.layout note in 375",
      "copy.prepare",              "original.didStart",
      "destinationHeader.willAdd note", "source.willRemove note",
      "copy.perform",              "source.didRemove note",
      "destinationHeader.didAdd note",  "copy.completed",
      "original.didComplete",      "destination.didEnd"};
  // Each pair of neighbours is checked, so the whole chain is ordered.
  for (std::size_t i = 1; i < order.size(); ++i) {
    EXPECT_LT(indexOf(*log, order[i - 1]), indexOf(*log, order[i])) << order[i - 1] << " before " << order[i];
  }
  // The last entry must be present. The pairwise checks alone would pass if only the last entry
  // were missing.
  EXPECT_LT(indexOf(*log, order.back()), log->size());
}

TEST_F(ZANTransitionTest, TheCopyStaysWithTheDestinationWhenItTakesItOver) {
  auto note = offerNote();
  // With takesOver set, the copy is left in the destination header at its landed place rather than
  // being dropped.
  destination->participation.takesOver = true;
  run();
  animationClock().advance(0.4);
  EXPECT_EQ(note->copy->superview(), destinationHeader);
  EXPECT_EQ(note->copy->center(), (Point{200, 30}));
}

TEST_F(ZANTransitionTest, FilteredKeysMakeNoRecords) {
  offerNote();
  // The transition is built by hand because filterEverything must be set before animateTransition.
  // It is still put in `held`.
  auto transition = std::make_shared<ObservedTransition>(kViewsAndHeaders, NavigationOperation::Push);
  transition->filterEverything = true;
  held.push_back(transition);
  context.animator = transition.get();
  transition->animateTransition(context);
  EXPECT_TRUE(transition->transitioningViewStates().empty());
  EXPECT_FALSE(contains(*log, "source.outgoingView note"));
}

// With a non-animated context the completion arrives inside animateTransition, without advancing
// the clock.
TEST_F(ZANTransitionTest, ANonAnimatedContextCompletesAtOnce) {
  context.animated = false;
  // The destination shares the navigation style, whose maximum header height SetUp set to 152.
  destination->style = navigation->style;
  auto note = offerNote();
  context.finalFrame = Rect{0, 0, 375, 600};
  auto transition = run();
  EXPECT_EQ(context.completions, (std::vector<bool>{true}));
  EXPECT_TRUE(contains(*log, "copy.perform"));
  EXPECT_TRUE(contains(*log, "copy.completed"));
  // Wrappers exist during preparation even when nothing is animated, unless the defers switch is
  // on.
  EXPECT_TRUE(transition->wrappedWhilePreparing);
  // Unwrapped: the destination in the container at its final frame, the source gone.
  EXPECT_EQ(destination->view()->superview(), context.container);
  EXPECT_EQ(destination->view()->frame(), (Rect{0, 0, 375, 600}));
  EXPECT_EQ(source->view()->superview(), nullptr);
  EXPECT_EQ(sourceHeader->superview(), nullptr);
  // The destination header took the container's width and the style's computed maximum height.
  EXPECT_EQ(destinationHeader->frame(), (Rect{0, 0, 375, 152}));
  // Only two subviews remain in the container once the source side and the flying copy are gone.
  EXPECT_EQ(context.container->subviews().size(), 2u);
}

TEST_F(ZANTransitionTest, WrappersHoldTheMovingViewsWhileTheAnimationRuns) {
  // With an empty final frame, the destination takes the container's bounds, as the checks below
  // show.
  context.finalFrame = Rect{};
  auto transition = run(kZANTransitionComponentView);
  ASSERT_TRUE(transition->sourceWrapperView());
  EXPECT_EQ(source->view()->superview(), transition->sourceWrapperView());
  EXPECT_EQ(transition->sourceWrapperView()->superview(), context.container);
  EXPECT_EQ(transition->destinationWrapperView()->frame(), context.container->bounds());
  EXPECT_FALSE(transition->sourceWrapperHeaderView());  // not a header transition
  animationClock().advance(0.4);
  EXPECT_FALSE(transition->sourceWrapperView());
  EXPECT_EQ(destination->view()->superview(), context.container);
  EXPECT_EQ(destination->view()->frame(), context.container->bounds());
  // Only views take part here, so nothing is reparented.
  EXPECT_TRUE(navigation->reparented.empty());
}

// On cancel the completion reports false, the source stays in the container, and the destination
// and its header leave.
TEST_F(ZANTransitionTest, ACancelledTransitionRemovesTheDestinationInstead) {
  context.cancelled = true;
  run();
  animationClock().advance(0.4);
  EXPECT_EQ(context.completions, (std::vector<bool>{false}));
  EXPECT_EQ(source->view()->superview(), context.container);
  EXPECT_EQ(destination->view()->superview(), nullptr);
  EXPECT_EQ(destinationHeader->superview(), nullptr);
}

TEST_F(ZANTransitionTest, WithTheDefersSwitchOnANonAnimatedTransitionWrapsNothing) {
  ZANNavigationSetDefersTransitionLogic(true);
  context.animated = false;
  auto transition = run();
  EXPECT_FALSE(transition->wrappedWhilePreparing);
  // Without wrappers, the source is still directly in the container while the transition prepares.
  EXPECT_EQ(transition->sourceSuperviewWhilePreparing, context.container);
  EXPECT_EQ(context.completions, (std::vector<bool>{true}));

  // An animated one still wraps.
  StageContext animated;
  animated.from = source;
  animated.to = destination;
  animated.container->addSubview(source->view());
  auto wrapped = std::make_shared<ObservedTransition>(kZANTransitionComponentView, NavigationOperation::Push);
  animated.animator = wrapped.get();
  wrapped->animateTransition(animated);
  EXPECT_TRUE(wrapped->wrappedWhilePreparing);
  animationClock().advance(0.4);
}

// An interactive start with the percent-driven base off only prepares the transition; nothing
// completes on its own.
TEST_F(ZANTransitionTest, StylesComeFromTheScreensOrTheNavigationController) {
  destination->style = ZANNavigationStyle::defaultStyle();
  auto transition = std::make_shared<ObservedTransition>(kViewsAndHeaders, NavigationOperation::Push);
  context.animator = transition.get();
  context.interactive = true;
  transition->setUsePercentDrivenInteractiveTransition(false);
  transition->startInteractiveTransition(context);
  EXPECT_EQ(transition->destinationStyle(), destination->style);
  // The source screen answers no style of its own: the navigation controller's stands.
  EXPECT_EQ(transition->sourceStyle(), navigation->navigationStyle());
  EXPECT_EQ(transition->navigationController(), navigation);
  EXPECT_TRUE(transition->isPush());
  EXPECT_FALSE(transition->isPop());
  EXPECT_FALSE(transition->isPresenting());
  // Only the preparation ran.
  EXPECT_TRUE(contains(*log, "source.willBegin"));
  EXPECT_TRUE(context.completions.empty());
  // Ends the transition by hand, since nothing in this test completes it.
  transition->animationEnded(false);
}

// With the percent-driven base off, the interactive calls change nothing: progress stays at 0,
// speed at 1 and the curve at ease-in-ease-out.
TEST_F(ZANTransitionTest, WithoutThePercentDrivenBaseTheInteractiveCallsDoNothing) {
  auto transition = std::make_shared<ZANTransition>(kViewsAndHeaders, NavigationOperation::Pop);
  transition->setUsePercentDrivenInteractiveTransition(false);
  context.animator = transition.get();
  transition->startInteractiveTransition(context);
  transition->updateInteractiveTransition(0.5);
  transition->cancelInteractiveTransition();
  transition->finishInteractiveTransition();
  EXPECT_EQ(transition->percentComplete(), 0.0);
  EXPECT_EQ(transition->completionSpeed(), 1.0);
  EXPECT_EQ(transition->completionCurve(),
            platform::ui::TimingFunction::named(platform::ui::TimingFunction::Name::EaseInEaseOut));
  // The duration matches 0.3 as a float widened to double, not the double 0.3.
  EXPECT_DOUBLE_EQ(transition->duration(), double(0.3f));
  EXPECT_TRUE(context.updates.empty());
  EXPECT_FALSE(context.cancelled);
  animationClock().advance(0.4);
  // Nothing was animated, so even past the duration no completion arrives.
  EXPECT_TRUE(context.completions.empty());
  transition->animationEnded(false);
}

// The percent-driven base is on by default; updating sets the progress, and finishing lets the
// clock run the rest.
TEST_F(ZANTransitionTest, ThePercentDrivenBaseScrubsAndFinishesTheTransition) {
  auto transition = std::make_shared<ZANTransition>(kViewsAndHeaders, NavigationOperation::Pop);
  context.animator = transition.get();
  context.interactive = true;
  transition->startInteractiveTransition(context);
  transition->updateInteractiveTransition(0.5);
  EXPECT_EQ(transition->percentComplete(), 0.5);
  EXPECT_DOUBLE_EQ(transition->duration(), double(0.3f));
  EXPECT_TRUE(transition->isPop());
  transition->finishInteractiveTransition();
  animationClock().advance(0.5);
  EXPECT_EQ(context.completions, (std::vector<bool>{true}));
  EXPECT_EQ(source->view()->superview(), nullptr);
}

TEST_F(ZANTransitionTest, AnAssociatedTransitionHearsTheEndInstead) {
  auto steering = std::make_shared<ZANTransition>(kViewsAndHeaders, NavigationOperation::Pop);
  auto transition = std::make_shared<ZANTransition>(kViewsAndHeaders, NavigationOperation::Pop);
  transition->setAssociatedInteractiveTransition(steering);
  context.animator = transition.get();
  context.animated = false;
  // The transition is not animated, yet the end goes to the associated transition rather than to
  // this one's own cleanup.
  transition->animateTransition(context);
  // The end went to the steering transition, which ran nothing: this one still holds its views.
  EXPECT_EQ(context.completions, (std::vector<bool>{true}));
  EXPECT_TRUE(transition->sourceWrapperView());
  // This transition's own end handling never ran, so its ending log entry is absent.
  EXPECT_FALSE(contains(*log, "destination.didEnd"));
}

#ifndef NDEBUG
// Runs only in debug builds, where the assertion is active.
TEST_F(ZANTransitionTest, AnOutgoingViewThatCannotBeCopiedIsAProgrammingError) {
  offerNote(false);
  // While this guard lives, a failed assertion throws AssertionFailure instead of stopping the
  // process.
  platform::ScopedThrowingAssertions throwing;
  auto transition = std::make_shared<ZANTransition>(kViewsAndHeaders, NavigationOperation::Push);
  context.animator = transition.get();
  try {
    transition->animateTransition(context);
    FAIL() << "no assertion";
  } catch (const platform::AssertionFailure& failure) {
    EXPECT_NE(std::string(failure.site().file).find("ZANTransitioningViews.cpp"), std::string::npos);
    EXPECT_GT(failure.site().line, 0);
    // The message names the key of the view that could not be copied.
    EXPECT_NE(failure.message().find("note"), std::string::npos);
  }
}
#endif

TEST_F(ZANTransitionTest, TheDefaultTransitioningViewLogsWhatItIsToldToPerform) {
  fetchertest::ScopedLogCapture capture;
  auto view = std::make_shared<ZANDefaultTransitioningView>();
  ZANTransition transition(kZANTransitionComponentHeader, NavigationOperation::Push);
  // Calls go through the base interface, so the overloads dispatch as the transition code would
  // call them.
  ZANTransitioningView& flying = *view;
  flying.performTransition(transition);
  flying.performTransition();
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_NE(capture.lines()[0].find("performTransition:"), std::string::npos);
  EXPECT_NE(capture.lines()[1].find("performTransition"), std::string::npos);
  // The overload that takes a transition logs "performTransition:" and the one without logs the
  // bare name, so the second line must lack the colon.
  EXPECT_EQ(capture.lines()[1].find("performTransition:"), std::string::npos);
}

}  // namespace
