// The horizontal slide and the header cross-fade on the animation clock, run in a 320-point container
// with the transition tests' stage: where the sliding pair starts and ends, the shadow's fade, the
// stacking of the wrappers, and the cross-fade acting on the wrappers only.
#include "uikit/Navigation/ZANTransitionHorizontalSlide.h"

#include <gtest/gtest.h>

#include <ostream>

#include "uikit/Navigation/ZANTransitionHeaderCrossfade.h"
#include "uikit/Navigation/tests/TransitionTestSupport.h"

using namespace navigation_test;
using platform::ui::NavigationOperation;

namespace {

double translationShown(const View& view) {
  // Reads the presentation layer, which is the value on screen at the current animation clock
  // time, not the model value that already holds the end point; it returns the x translation.
  return std::get<platform::ui::Transform3D>(*view.layer()->presentationValue("transform")).affine().tx;
}

// Reads the opacity on screen from the presentation layer in the same way.
double alphaShown(const View& view) { return std::get<double>(*view.layer()->presentationValue("opacity")); }

class SlideStageTest : public TransitionStageTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    // The stage's container is 320 points wide; the source view fills it so the slide starts from
    // a full-screen frame.
    setUpStage(320);
    source->view()->setFrame(context.container->bounds());
  }
  void TearDown() override {
    // Advancing a whole second lets any animation still running finish before the stage is torn
    // down.
    animationClock().advance(1);
    ManualClockTest::TearDown();
  }
  void start(const std::shared_ptr<ZANTransition>& transition) {
    // The context holds the animator only by raw pointer, so held keeps the transition alive until
    // the test ends.
    held = transition;
    context.animator = transition.get();
    transition->animateTransition(context);
  }

  std::shared_ptr<ZANTransition> held;
};

struct SlideCase {
  const char* name;
  NavigationOperation operation;
  // 0 lays out left to right; 1 turns the signs round, as the right-to-left cases below show.
  std::int64_t layoutDirection;
  // The x translation shown at the start and at the end; for a left-to-right push the incoming
  // pair goes from 320 to 0.
  double startX, endX;            // of the sliding view and header
  double shadowFrom, shadowTo;
};

void PrintTo(const SlideCase& value, std::ostream* out) { *out << value.name; }

class HorizontalSlideTest : public SlideStageTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(HorizontalSlideTest, TheSlidingPairCrossesTheContainerOverAFadingShadow) {
  const SlideCase& slideCase = GetParam();
  auto slide = std::make_shared<ZANTransitionHorizontalSlide>(kZANTransitionComponentView | kZANTransitionComponentHeader,
                                                              slideCase.operation, slideCase.layoutDirection);
  start(slide);
  const auto sliding = slide->slidingView();
  const auto slidingHeader = slide->slidingHeaderView();
  const auto shadow = slide->shadowView();
  ASSERT_TRUE(sliding && slidingHeader && shadow);
  // On a pop the leaving screen's wrapper slides away; on a push the arriving screen's wrapper
  // slides in.
  EXPECT_EQ(sliding, slideCase.operation == NavigationOperation::Pop ? slide->sourceWrapperView()
                                                                     : slide->destinationWrapperView());
  EXPECT_EQ(shadow->frame(), context.container->bounds());

  // Bottom to top: the standing pair, the shadow, the sliding pair.
  const std::vector<std::shared_ptr<View>> stacking = {slide->stationaryView(), slide->stationaryHeaderView(), shadow,
                                                       sliding, slidingHeader};
  EXPECT_EQ(context.container->subviews(), stacking);

  for (const auto& moving : {sliding, slidingHeader}) EXPECT_DOUBLE_EQ(translationShown(*moving), slideCase.startX);
  EXPECT_DOUBLE_EQ(alphaShown(*shadow), slideCase.shadowFrom);
  // 0.15 s is half of the 0.3 s run, so the translation lies strictly between the ends and the
  // shadow strictly between its alphas.
  animationClock().advance(0.15);
  const double halfway = translationShown(*sliding);
  EXPECT_GT(std::abs(halfway), 1);
  EXPECT_LT(std::abs(halfway), 319);
  EXPECT_DOUBLE_EQ(translationShown(*slidingHeader), halfway) << "view and header move together";
  const double shadowHalfway = alphaShown(*shadow);
  EXPECT_GT(shadowHalfway, 0.01);
  EXPECT_LT(shadowHalfway, 0.69);
  animationClock().advance(0.149);
  // At 0.299 s the curve has nearly finished, so a 3-point tolerance allows for what is left.
  EXPECT_NEAR(translationShown(*sliding), slideCase.endX, 3);
  EXPECT_NEAR(alphaShown(*shadow), slideCase.shadowTo, 0.01);
  EXPECT_TRUE(context.completions.empty()) << "0.3 s in all";

  // The extra 0.01 s passes the 0.3 s mark, and the completion reports true exactly once.
  animationClock().advance(0.01);
  EXPECT_EQ(context.completions, std::vector<bool>{true});
  EXPECT_EQ(shadow->superview(), nullptr) << "the shadow goes with the transition";
  EXPECT_EQ(slide->shadowView(), nullptr);
  EXPECT_EQ(destination->view()->superview(), context.container);
  EXPECT_EQ(source->view()->superview(), nullptr);
  EXPECT_EQ(destination->view()->transform(), platform::ui::AffineTransform::identity()) << "the wrapper moved, not the view";
}

INSTANTIATE_TEST_SUITE_P(
    Slides, HorizontalSlideTest,
    ::testing::Values(SlideCase{"push", NavigationOperation::Push, 0, 320, 0, 0, ZANTransitionHorizontalSlide::kShadowAlpha},
                      SlideCase{"pop", NavigationOperation::Pop, 0, 0, 320, ZANTransitionHorizontalSlide::kShadowAlpha, 0},
                      SlideCase{"pushRightToLeft", NavigationOperation::Push, 1, -320, 0, 0,
                                ZANTransitionHorizontalSlide::kShadowAlpha},
                      SlideCase{"popRightToLeft", NavigationOperation::Pop, 1, 0, -320,
                                ZANTransitionHorizontalSlide::kShadowAlpha, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlideStageTest, TheSlideFliesNoKeyedViewsAndOffersAnEdgePanPerAsking) {
  auto slide = ZANTransitionHorizontalSlide::horizontalSlideTransitionForOperation(NavigationOperation::Push);
  EXPECT_EQ(slide->supportedTransitionComponents(), kZANTransitionComponentView | kZANTransitionComponentHeader);
  EXPECT_EQ(slide->layoutDirection(), 0) << "no right-to-left policy is set";
  // Compared with 0.7f widened to double, because the constant holds the float value and not the
  // exact double 0.7.
  EXPECT_DOUBLE_EQ(ZANTransitionHorizontalSlide::kShadowAlpha, double(0.7f));
  auto first = slide->interactivePopTransitionGestures();
  auto second = slide->interactivePopTransitionGestures();
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->size(), 1u);
  // Each call builds a fresh edge-pan gesture, so one gesture is never shared between screens.
  EXPECT_NE(first->front(), second->front()) << "a new gesture each time";

  // Both sides name a key and offer a view for it: the slide still flies nothing.
  auto note = std::make_shared<CopyableView>(Rect{10, 10, 20, 20}, log);
  source->participation.outgoingKeys = ZANTransitioningViewKeys{"note"};
  source->participation.outgoingViews["note"] = note;
  destination->participation.incomingKeys = ZANTransitioningViewKeys{"note"};
  start(slide);
  // Matching keys and a view for that key are not enough: the slide records no transitioning views
  // and makes no copy of the note.
  EXPECT_TRUE(slide->transitioningViewStates().empty());
  EXPECT_EQ(note->copy, nullptr);
}

TEST_F(SlideStageTest, TheCrossFadeSwapsTheWrappersAlphaAndLeavesTheHeadersOwn) {
  sourceHeader->setAlpha(0.8);
  auto fade = ZANTransitionHeaderCrossfade::headerCrossfadeTransitionForOperation(NavigationOperation::Push);
  EXPECT_EQ(fade->supportedTransitionComponents(), kZANTransitionComponentHeader);
  start(fade);
  const auto incoming = fade->destinationWrapperHeaderView();
  const auto outgoing = fade->sourceWrapperHeaderView();
  ASSERT_TRUE(incoming && outgoing);
  EXPECT_EQ(fade->sourceWrapperView(), nullptr) << "the screens stay where they are";
  // Shown and model alpha differ here: the model already holds the end values of 1 and 0, while
  // the presentation starts from 0 and 1.
  EXPECT_DOUBLE_EQ(alphaShown(*incoming), 0);
  EXPECT_DOUBLE_EQ(alphaShown(*outgoing), 1);
  EXPECT_DOUBLE_EQ(incoming->alpha(), 1);
  EXPECT_DOUBLE_EQ(outgoing->alpha(), 0);
  animationClock().advance(0.15);
  EXPECT_GT(alphaShown(*incoming), 0.01);
  EXPECT_LT(alphaShown(*incoming), 0.99);
  // Only the wrapper headers fade; the source header's own 0.8 is never touched.
  EXPECT_DOUBLE_EQ(sourceHeader->alpha(), 0.8);
  EXPECT_DOUBLE_EQ(destinationHeader->alpha(), 1);

  // 0.15 s plus 0.2 s passes the end of the fade, so the completion has reported true.
  animationClock().advance(0.2);
  EXPECT_EQ(context.completions, std::vector<bool>{true});
  EXPECT_DOUBLE_EQ(sourceHeader->alpha(), 0.8) << "the headers' own alpha stays as it was";
  EXPECT_DOUBLE_EQ(destinationHeader->alpha(), 1);
  EXPECT_EQ(destinationHeader->superview(), context.container);
}

TEST_F(SlideStageTest, WithoutHeadersOnlyTheScreensSlide) {
  // With no headers in the navigation and the source header taken out of the view, there is
  // nothing for the header half of the slide to move.
  navigation->headers.clear();
  sourceHeader->removeFromSuperview();
  auto slide = ZANTransitionHorizontalSlide::horizontalSlideTransitionForOperation(NavigationOperation::Pop);
  start(slide);
  EXPECT_EQ(slide->slidingHeaderView(), nullptr);
  ASSERT_NE(slide->slidingView(), nullptr);
  // Without headers the stacking is only the stationary view, then the shadow, then the sliding
  // view.
  EXPECT_EQ(context.container->subviews(),
            (std::vector<std::shared_ptr<View>>{slide->stationaryView(), slide->shadowView(), slide->slidingView()}));
  // 0.4 s is longer than the slide's 0.3 s run, so it has completed.
  animationClock().advance(0.4);
  EXPECT_EQ(context.completions, std::vector<bool>{true});
}

}  // namespace
