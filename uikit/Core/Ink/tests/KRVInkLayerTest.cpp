// Ripples on the animation clock: their radius and timings, key frames, several at once,
// evaporation in place, further or towards a point, the background wash, colours and masks.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/tests/animation_fixtures.h"
#include "uikit/Core/Ink/KRVInkView.h"
#include "uikit/Core/KRVColorGroup.h"

using platform::ui::Color;
using platform::ui::KeyframeAnimation;
using platform::ui::LayerAnimations;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Transform3D;

namespace {

// The fixture runs on a manual clock, so animations move only when `clock().advance` is called.
// That makes the mid-animation readings below repeatable.
class KRVInkTest : public platform::ui::testing::ManualClockTest {
 protected:
  // The view is laid out before it is returned, so values that depend on the bounds, such as the
  // radius and the wash's bounds, are settled before a test reads them.
  std::shared_ptr<KRVInkView> inkView(Rect frame) {
    auto view = std::make_shared<KRVInkView>(frame, Color::rgba(0.1, 0.2, 0.9));
    view->layoutIfNeeded();
    return view;
  }
  // `presentationValue` gives the value the animation shows at the current clock time, not the
  // model value. `std::get` throws if the key holds another type.
  static Transform3D shownTransform(platform::ui::Layer& layer) {
    return std::get<Transform3D>(*LayerAnimations::of(layer).presentationValue("transform"));
  }
  static double shownOpacity(platform::ui::Layer& layer) {
    return std::get<double>(*LayerAnimations::of(layer).presentationValue("opacity"));
  }
  // Where the ripple's centre shows, in the ink layer's space.
  static Point shownCentre(platform::ui::ShapeLayer& ripple) {
    // The shown centre is the ripple's position plus the point the transform moves the origin to.
    Transform3D t = shownTransform(ripple);
    Point moved = t.apply({0, 0});
    return {ripple.position().x + moved.x, ripple.position().y + moved.y};
  }
};

TEST_F(KRVInkTest, RadiusAndSpreadDurationFollowTheBoundsAndTheCap) {
  struct Case {
    Rect bounds;
    double cap;
    double radius;
    double spread;
    std::size_t keyframes;
  };
  // For 88 × 36 the diagonal is √9040 ≈ 95.08. A cap of 150 is above it, so the radius stays the
  // diagonal.
  const double diagonal = std::sqrt(88.0 * 88 + 36 * 36);
  // A cap of 0 or below means no cap: the spread is a fixed 1.1 s with ⌈1.1 × 60⌉ + 1 = 67 frames.
  // At 200 × 200 the diagonal (≈ 282.8) is capped at 150, giving 150 × 0.003 = 0.45 s and ⌈27⌉ + 1
  // = 28 frames.
  const Case cases[] = {
      {{0, 0, 88, 36}, 150, diagonal, diagonal * 0.003, 19},  // ⌈0.285 × 60⌉ computed, and the last
      {{0, 0, 88, 36}, 0, diagonal, 1.1, 67},
      {{0, 0, 88, 36}, -5, diagonal, 1.1, 67},
      {{0, 0, 200, 200}, 150, 150, 0.45, 28},
  };
  for (const auto& c : cases) {
    auto view = inkView(c.bounds);
    view->setMaxRippleRadius(c.cap);
    KRVInkLayer& ink = view->inkLayer();
    EXPECT_NEAR(ink.rippleRadius(), c.radius, 1e-9);
    EXPECT_NEAR(ink.spreadDuration(), c.spread, 1e-9);
    EXPECT_NEAR(ink.spreadNearlyDoneDuration(), c.spread / 2, 1e-9);
    // Evaporation takes 0.3 s whatever the ripple's size.
    EXPECT_EQ(ink.evaporateDuration(), 0.3);
    view->spreadFromPoint({10, 10});
    // The spread runs under the key "RippleSpread" on the newest ripple. Its key times are
    // normalised from 0 to 1 over the duration.
    auto spread = std::dynamic_pointer_cast<const KeyframeAnimation>(
        LayerAnimations::of(*ink.ripples().back()).animationForKey("RippleSpread"));
    ASSERT_TRUE(spread);
    EXPECT_EQ(spread->values().size(), c.keyframes) << c.cap;
    EXPECT_NEAR(spread->duration(), c.spread, 1e-9);
    EXPECT_EQ(spread->keyTimes().front(), 0);
    EXPECT_EQ(spread->keyTimes().back(), 1);
  }
}

TEST_F(KRVInkTest, ARippleGrowsFromTheTouchAndDriftsToTheCentreThenTheSpreadCompletes) {
  auto view = inkView({0, 0, 88, 36});
  KRVInkLayer& ink = view->inkLayer();
  int completions = 0;
  view->spreadFromPoint({10, 30}, [&] { ++completions; });
  ASSERT_EQ(ink.ripples().size(), 1u);
  auto ripple = ink.ripples().front();
  EXPECT_EQ(ripple->position(), (Point{10, 30}));
  // `dropStartTime` marks when the spread began and is cleared to 0 once it completes.
  EXPECT_EQ(ink.dropStartTime(), clock().now());
  // The first key frame has scale 0; the ripple then grows fast and slows down.
  EXPECT_NEAR(shownTransform(*ripple).apply({20, 0}).x, 0, 1e-9);
  clock().advance(ink.spreadDuration() / 2);
  const double halfway = shownTransform(*ripple).apply({1, 0}).x - shownTransform(*ripple).apply({0, 0}).x;
  // The ripple is drawn at a base radius of 20 and scaled up, so full size is the radius divided
  // by 20. Being over 80 % of that halfway through shows the spread eases out.
  const double finalScale = ink.rippleRadius() / 20;
  EXPECT_GT(halfway, 0.8 * finalScale);
  EXPECT_LT(halfway, finalScale);
  EXPECT_EQ(completions, 0);

  // Another full duration takes the clock past the end, so the completion has run exactly once.
  clock().advance(ink.spreadDuration());
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(ink.dropStartTime(), 0);
  // At rest at full size, centred on the ink centre.
  EXPECT_NEAR(shownCentre(*ripple).x, 44, 1e-9);
  EXPECT_NEAR(shownCentre(*ripple).y, 18, 1e-9);
  EXPECT_NEAR(shownOpacity(*ripple), 1, 1e-9);
}

// Without gravitation the ripple stays on the touch point. With a custom centre it settles on that
// point instead of the middle.
TEST_F(KRVInkTest, WithoutGravitationOrWithACustomCentreTheRippleSettlesElsewhere) {
  auto still = inkView({0, 0, 88, 36});
  still->setGravitatesInk(false);
  still->spreadFromPoint({10, 30});
  auto custom = inkView({0, 0, 88, 36});
  custom->setUsesCustomInkCenter(true);
  custom->setCustomInkCenter({80, 5});
  custom->spreadFromPoint({10, 30});
  clock().advance(1);
  EXPECT_EQ(shownCentre(*still->inkLayer().ripples().front()), (Point{10, 30}));
  Point c = shownCentre(*custom->inkLayer().ripples().front());
  EXPECT_NEAR(c.x, 80, 1e-9);
  EXPECT_NEAR(c.y, 5, 1e-9);
}

TEST_F(KRVInkTest, EachTouchGetsARippleAndEvaporationTakesTheOldestFirst) {
  auto view = inkView({0, 0, 88, 36});
  KRVInkLayer& ink = view->inkLayer();
  view->spreadFromPoint({5, 5});
  view->spreadFromPoint({40, 5});
  view->spreadFromPoint({80, 5});
  ASSERT_EQ(ink.ripples().size(), 3u);
  auto first = ink.ripples()[0];
  auto second = ink.ripples()[1];
  std::vector<std::string> done;
  // Evaporation takes the oldest ripple off `ripples()` at once. Its layer stays in the ink layer
  // until the fade ends.
  view->evaporateWithCompletion([&] { done.push_back("first"); });
  EXPECT_EQ(ink.ripples().size(), 2u);
  EXPECT_EQ(ink.ripples().front(), second);
  // It fades over 0.3 s, linearly, and only then leaves the layer.
  clock().advance(0.15);
  // Halfway through the 0.3 s fade the opacity is about 0.5, since the fade is linear.
  EXPECT_NEAR(shownOpacity(*first), 0.5, 0.02);
  EXPECT_EQ(first->superlayer().get(), &ink);
  // 0.35 s in all is past the 0.3 s fade, so the completion has run and the layer has gone.
  clock().advance(0.2);
  EXPECT_EQ(done, std::vector<std::string>{"first"});
  EXPECT_EQ(first->superlayer(), nullptr);

  // `reset` empties the ripple list at once. After another 0.35 s the ripple layers are gone and
  // only the wash sublayer remains.
  view->reset();
  EXPECT_TRUE(ink.ripples().empty());
  clock().advance(0.35);
  EXPECT_EQ(ink.sublayers().size(), 1u);  // only the background wash is left
}

TEST_F(KRVInkTest, EvaporatingWithoutARippleDoesNothing) {
  auto view = inkView({0, 0, 88, 36});
  bool ran = false;
  // With no ripple to act on, neither completion is ever called.
  view->evaporateWithCompletion([&] { ran = true; });
  view->evaporateToPoint({1, 1}, [&] { ran = true; });
  clock().advance(1);
  EXPECT_FALSE(ran);
}

TEST_F(KRVInkTest, AReleaseLateInTheSpreadDoublesTheRippleOnlyWithTheBackgroundFill) {
  struct Case {
    bool fill;
    double releaseAfter;  // fractions of the spread duration; 2 is after it ended
    bool spreadsFurther;
  };
  // With the fill on, a release after the nearly-done half (0.75 or 2) spreads the ripple further,
  // while one at 0.25 does not. With the fill off it never spreads further. The fade runs in every
  // case.
  const Case cases[] = {{true, 0.25, false}, {true, 0.75, true}, {true, 2, true}, {false, 0.75, false},
                        {false, 2, false}};
  for (const auto& c : cases) {
    auto view = inkView({0, 0, 88, 36});
    view->setFillsBackgroundOnSpread(c.fill);
    KRVInkLayer& ink = view->inkLayer();
    view->spreadFromPoint({10, 10});
    auto ripple = ink.ripples().front();
    clock().advance(c.releaseAfter * ink.spreadDuration());
    view->evaporateWithCompletion();
    auto& animations = LayerAnimations::of(*ripple);
    EXPECT_EQ(animations.animationForKey("RippleSpreadFurther") != nullptr, c.spreadsFurther)
        << c.fill << " " << c.releaseAfter;
    EXPECT_TRUE(animations.animationForKey("RippleFadeOut"));
    if (c.spreadsFurther) {
      // The model transform after a further spread is twice the full scale, 2 × radius / 20 on x
      // and y.
      const double doubled = 2 * ink.rippleRadius() / 20;
      EXPECT_EQ(ripple->transform(), Transform3D::scale(doubled, doubled, 1));
    }
    // Lets the fade finish before the next case.
    clock().advance(1);
  }
}

TEST_F(KRVInkTest, ACondensingRippleShrinksIntoThePointWhileItFades) {
  auto view = inkView({0, 0, 88, 36});
  KRVInkLayer& ink = view->inkLayer();
  view->spreadFromPoint({10, 10});
  auto ripple = ink.ripples().front();
  clock().advance(0.1);
  bool removed = false;
  // Condensing moves the ripple onto the given point and shrinks it while it fades over the usual
  // 0.3 s.
  view->evaporateToPoint({70, 30}, [&] { removed = true; });
  EXPECT_TRUE(LayerAnimations::of(*ripple).animationForKey("RippleCondense"));
  clock().advance(0.299);
  EXPECT_FALSE(removed);
  Point c = shownCentre(*ripple);
  EXPECT_NEAR(c.x, 70, 0.5);
  EXPECT_NEAR(c.y, 30, 0.5);
  // Just before the end, the scale is about 0.2, which is a radius of about 4 points on the base
  // of 20.
  EXPECT_NEAR(shownTransform(*ripple).apply({1, 0}).x - shownTransform(*ripple).apply({0, 0}).x, 0.2, 0.05);
  // Past the 0.3 s of fading, the ripple has been removed and the completion has run.
  clock().advance(0.05);
  EXPECT_TRUE(removed);
}

TEST_F(KRVInkTest, TheWashFadesInWithTheFirstRippleAndOutWithTheLast) {
  auto view = inkView({0, 0, 88, 36});
  KRVInkLayer& ink = view->inkLayer();
  auto& wash = *ink.backgroundFadeLayer();
  // The wash is invisible at rest and covers the view's bounds.
  EXPECT_EQ(wash.opacity(), 0);
  EXPECT_EQ(wash.bounds(), (Rect{0, 0, 88, 36}));
  view->spreadFromPoint({10, 10});
  clock().advance(ink.spreadDuration() / 2);
  EXPECT_NEAR(shownOpacity(wash), 0.5, 0.05);
  view->spreadFromPoint({20, 10});
  view->evaporateWithCompletion();
  clock().advance(0.1);
  // The wash fades out only when the last ripple goes.
  EXPECT_GT(shownOpacity(wash), 0.5);  // one ripple is still alive
  view->evaporateWithCompletion();
  clock().advance(0.4);
  EXPECT_EQ(shownOpacity(wash), 0);

  auto unbounded = inkView({0, 0, 88, 36});
  unbounded->setInkStyle(KRVInkStyleUnbounded);
  unbounded->spreadFromPoint({10, 10});
  clock().advance(0.1);
  // Unbounded ink does not fill the background, so its wash stays at 0 while a ripple spreads.
  EXPECT_EQ(shownOpacity(*unbounded->inkLayer().backgroundFadeLayer()), 0);
}

TEST_F(KRVInkTest, ANewInkColourRepaintsTheWashAndTheLiveRipplesOnly) {
  auto view = inkView({0, 0, 88, 36});
  KRVInkLayer& ink = view->inkLayer();
  view->spreadFromPoint({10, 10});
  auto fading = ink.ripples().front();
  view->evaporateWithCompletion();
  view->spreadFromPoint({20, 10});
  auto live = ink.ripples().front();
  const Color red = Color::rgba(1, 0, 0);
  view->setInkColor(red);
  EXPECT_EQ(live->fillColor(), red);
  // A ripple that is already evaporating keeps the colour it had. Only the live ripple and the
  // wash take the new one.
  EXPECT_EQ(fading->fillColor(), Color::rgba(0.1, 0.2, 0.9));
  EXPECT_EQ(ink.backgroundFadeLayer()->backgroundColor(), red);
  view->setInkColor(std::nullopt);
  // Setting no colour falls back to the white colour group's button ink colour.
  EXPECT_EQ(view->inkColor(), KRVColorGroup::whiteColors()->buttonInkColor());
}

TEST_F(KRVInkTest, BoundedInkFollowsTheHostsShadowPathAndUnboundedInkIsNeverMasked) {
  auto host = std::make_shared<platform::ui::View>(Rect{0, 0, 40, 40});
  host->layer()->setShadowPath(platform::ui::Path::ellipse({0, 0, 40, 40}));
  auto bounded = inkView({0, 0, 40, 40});
  auto unbounded = inkView({0, 0, 40, 40});
  unbounded->setInkStyle(KRVInkStyleUnbounded);
  host->addSubview(bounded);
  host->addSubview(unbounded);
  bounded->spreadFromPoint({5, 5});
  unbounded->spreadFromPoint({5, 5});
  // On a spread, bounded ink takes a shape mask equal to the host's shadow path. Unbounded ink
  // gets none and does not clip.
  auto mask = std::dynamic_pointer_cast<platform::ui::ShapeLayer>(bounded->layer()->mask());
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->path(), platform::ui::Path::ellipse({0, 0, 40, 40}));
  EXPECT_FALSE(unbounded->layer()->mask());
  EXPECT_FALSE(unbounded->clipsRippleToBounds());

  // Without a shadow path on the host, a mask left from before goes.
  host->layer()->setShadowPath(std::nullopt);
  bounded->spreadFromPoint({5, 5});
  EXPECT_FALSE(bounded->layer()->mask());
}

TEST_F(KRVInkTest, AnUnknownStyleIsTakenAsBounded) {
  auto view = inkView({0, 0, 10, 10});
  view->setInkStyle(KRVInkStyleUnbounded);
  // 5 is neither style, so it is stored as bounded, and both layer flags come back on.
  view->setInkStyle(5);
  EXPECT_EQ(view->inkStyle(), KRVInkStyleBounded);
  EXPECT_TRUE(view->fillsBackgroundOnSpread());
  EXPECT_TRUE(view->clipsRippleToBounds());
  EXPECT_FALSE(view->isUserInteractionEnabled());
}

}  // namespace
