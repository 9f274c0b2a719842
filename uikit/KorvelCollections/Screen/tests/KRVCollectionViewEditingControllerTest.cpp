// The editing controller: the dismissal geometry, swipes injected as touches on the animation clock
// (fly-off, spring-back, vertical pans), reordering by long press (a move across sections, a
// second move waiting for the first), the editing mode and the snapshot's rasterisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/animation/layer_animations.h"
#include "uikit/KorvelCollections/Screen/tests/KorvelScreenFixture.h"

namespace {

using korvel_test::row;
using korvel_test::ScreenFixture;
using platform::ui::IndexPath;
using platform::ui::Point;
using platform::ui::TouchSequence;

std::vector<KRVSectionedElement> threeRowElements() { return {"", row("One"), row("Two"), row("Three")}; }

// A finger down at the row's centre that first moves to translation `start`, then sideways at
// `speed` points a second in 10 ms steps until the translation is `end`, and lifts there at once.
// The pan's release velocity is `speed` and its translation `end`.
TouchSequence throwRowOf(ScreenFixture& f, IndexPath indexPath, double start, double end, double speed) {
  const Point centre = f.centreOf(indexPath);
  TouchSequence s;
  double time = 0.01;
  s.began(0, centre, f.at(time));
  time += 0.02;
  s.moved(0, {centre.x + start, centre.y}, f.at(time));
  const double step = speed * 0.01;
  const int steps = static_cast<int>(std::lround((end - start) / step));
  for (int i = 1; i < steps; ++i) s.moved(0, {centre.x + start + i * step, centre.y}, f.at(time += 0.01));
  s.ended(0, {centre.x + end, centre.y}, f.at(time + 0.01));
  return s;
}

// A list whose rows may be swiped away.
struct SwipeFixture : ScreenFixture {
  explicit SwipeFixture(double width = 320) : ScreenFixture(threeRowElements(), width) {
    view().setAllowsEditing(true);
    view().setAllowsSwipeToDismissItem(true);
  }
  TouchSequence throwRow(IndexPath indexPath, double start, double end, double speed) {
    return throwRowOf(*this, indexPath, start, end, speed);
  }
};

TEST(KRVCollectionViewEditingController, TheSwipeFadesFromFiftyPointsToTheThreshold) {
  SwipeFixture f;
  auto& e = f.editing();
  EXPECT_EQ(e.distanceThresholdForDismissal(), 160);
  const std::pair<double, double> alphas[] = {{50, 1}, {105, 0.75}, {160, 0.5}, {300, 0.5}, {-105, 0.75}, {-160, 0.5}};
  for (const auto& [t, alpha] : alphas) EXPECT_DOUBLE_EQ(e.dismissalAlphaForTranslationX(t), alpha) << t;
}

TEST(KRVCollectionViewEditingController, ANarrowListKeepsTheRowOpaque) {
  for (double width : {100.0, 80.0}) {
    SwipeFixture f(width);
    for (double t : {0.0, 50.0, 60.0, -200.0}) {
      const double alpha = f.editing().dismissalAlphaForTranslationX(t);
      EXPECT_FALSE(std::isnan(alpha));
      EXPECT_EQ(alpha, 1) << "width " << width << ", t " << t;
    }
  }
}

TEST(KRVCollectionViewEditingController, TheDismissalSwingsAboutAPointBelowTheRow) {
  SwipeFixture f;
  struct Case {
    double t, shift, angle;
  };
  const double w = 320;
  const Case cases[] = {
      {60, 50, std::numbers::pi / 6 * 10 / w},       // 34 points raised to 50
      {320, 0.5669872981077806 * 320, std::numbers::pi / 6 * 270 / w},
      {-60, -50, -std::numbers::pi / 6 * 10 / w},
      {-320, -0.5669872981077806 * 320, -std::numbers::pi / 6 * 270 / w},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    const auto m = f.editing().transformItemDismissalToTranslationX(c.t);
    EXPECT_NEAR(std::atan2(m.b, m.a), c.angle, 1e-12);
    // The row's centre lands `shift` to the side of a turn about the point 400 points below it.
    const Point centre = m.apply(Point{0, 0});
    EXPECT_NEAR(centre.x, c.shift + 400 * std::sin(c.angle), 1e-9);
    EXPECT_NEAR(centre.y, 400 - 400 * std::cos(c.angle), 1e-9);
  }
}

TEST(KRVCollectionViewEditingController, AFastThrowPastTheThresholdSendsTheRowOff) {
  struct Case {
    const char* name;
    double start, end, speed;
    bool right;
  };
  const Case cases[] = {
      // t = 100, vx = 1500: 100 + 75 = 175 > 160.
      {"thrown right", -80, 100, 1500, true},
      // t = -200 and no speed left: -200 beyond -160.
      {"dragged far left", -10, -200, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwipeFixture f;
    TouchSequence s;
    if (c.speed > 0) {
      s = f.throwRow(IndexPath::forItem(1, 0), c.start, c.end, c.speed);
    } else {
      const Point centre = f.centreOf(IndexPath::forItem(1, 0));
      s = TouchSequence::drag(centre, {centre.x + c.end, centre.y}, f.at(0.01), 0.2, 20, 0.3);
    }
    std::shared_ptr<platform::ui::View> snapshot;
    f.editing().panGestureRecognizer()->addTarget(nullptr, [&](platform::ui::GestureRecognizer& r) {
      if (r.state() == platform::ui::GestureRecognizerState::Began) snapshot = f.editing().cellSnapshot();
    });
    f.inject(s);
    ASSERT_TRUE(snapshot);
    // On its way out: the model has removed the row, the picture swings off to that side.
    EXPECT_EQ(f.model->numberOfItemsInSection(0), 2);
    const auto transform = snapshot->transform();
    EXPECT_EQ(transform.tx > 100, c.right);
    EXPECT_EQ(transform.tx < -100, !c.right);
    f.settle(0.5);
    EXPECT_EQ(f.screen->notices, (std::vector<std::string>{"swipe (0,1)", "dismissed (0,1)"}));
    EXPECT_EQ(snapshot->superview(), nullptr);
    EXPECT_FALSE(f.editing().panningCellIndexPath());
  }
}

TEST(KRVCollectionViewEditingController, ASlowReleaseSpringsBackWithTheThrowsMomentum) {
  SwipeFixture f;
  // t = 100, vx = 500: 100 + 25 = 125, short of 160.
  std::shared_ptr<platform::ui::View> snapshot;
  f.editing().panGestureRecognizer()->addTarget(nullptr, [&](platform::ui::GestureRecognizer& r) {
    if (r.state() == platform::ui::GestureRecognizerState::Began) snapshot = f.editing().cellSnapshot();
  });
  f.inject(f.throwRow(IndexPath::forItem(1, 0), 40, 100, 500));
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(f.model->numberOfItemsInSection(0), 3);
  // The model values are home already; the animation swings through an overshoot of 25 points.
  EXPECT_TRUE(snapshot->transform().isIdentity());
  EXPECT_EQ(snapshot->alpha(), 1);
  auto& animations = platform::ui::LayerAnimations::of(*snapshot->layer());
  const auto* group = dynamic_cast<const platform::ui::AnimationGroup*>(
      animations.animationForKey(kKRVCollectionViewSpringBackAnimationKey).get());
  ASSERT_TRUE(group);
  EXPECT_DOUBLE_EQ(group->duration(), 0.2);
  const auto* swing = dynamic_cast<const platform::ui::KeyframeAnimation*>(group->animations().at(0).get());
  ASSERT_TRUE(swing);
  ASSERT_EQ(swing->values().size(), 3u);
  const auto& from = std::get<platform::ui::Transform3D>(swing->values()[0]).affine();
  const auto& over = std::get<platform::ui::Transform3D>(swing->values()[1]).affine();
  // From where the last move left it (95 points; the lift itself moves nothing).
  EXPECT_NEAR(from.tx, f.editing().transformItemDismissalToTranslationX(95).tx, 1e-6);
  EXPECT_NEAR(over.tx - from.tx, 25, 1e-3);
  EXPECT_TRUE(std::get<platform::ui::Transform3D>(swing->values()[2]).isIdentity());
  // Through the overshoot on a rounded path (a straight one would turn at the overshoot itself).
  double furthest = from.tx;
  for (int ms = 0; ms < 200; ++ms) {
    kit_test::wait(0.001);
    const auto shown = platform::ui::layerValueAs<platform::ui::Transform3D>(snapshot->layer()->presentationValue("transform"));
    furthest = std::max(furthest, shown->m41);
  }
  EXPECT_GT(furthest, over.tx + 0.2);
  EXPECT_TRUE(f.screen->notices.back() == "swipe (0,1)");

  f.settle(0.5);
  EXPECT_EQ(f.screen->notices, (std::vector<std::string>{"swipe (0,1)", "cancelled (0,1)"}));
  EXPECT_EQ(snapshot->superview(), nullptr);
  EXPECT_FALSE(f.editing().cellSnapshot());
}

TEST(KRVCollectionViewEditingController, ASecondSwipeBegunWhileTheFirstStillAnimatesWorks) {
  struct Case {
    const char* name;
    double firstStart, firstSpeed;  // thrown from `firstStart` to 100 at this speed
    int secondRow;                  // the row swiped next, as the list stands by then
    std::vector<std::string> notices;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      // 100 + 75 beyond 160: thrown off; the row that takes its place is thrown off in its turn,
      // its release falling inside the first removal's batch (the model passes each end on once its
      // removal has been shown).
      {"during a fly-off", -80, 1500, 1,
       {"swipe (0,1)", "swipe (0,1)", "dismissed (0,1)", "dismissed (0,1)"}, {"One"}},
      // 100 + 25 short of 160: springs back; the first swipe is cancelled when the second begins.
      {"during a spring-back", 40, 500, 2,
       {"swipe (0,1)", "cancelled (0,1)", "swipe (0,2)", "dismissed (0,2)"}, {"One", "Two"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwipeFixture f;
    f.inject(f.throwRow(IndexPath::forItem(1, 0), c.firstStart, 100, c.firstSpeed));
    f.settle(0.02);
    ASSERT_TRUE(f.editing().cellSnapshot()) << "the first swipe still animates";
    // The row now at the swiped place shows, so that it can be picked up.
    const auto next = f.view().cellForItemAtIndexPath(IndexPath::forItem(c.secondRow, 0));
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->isHidden());
    f.inject(f.throwRow(IndexPath::forItem(c.secondRow, 0), -80, 100, 1500));
    f.settle(1);
    EXPECT_EQ(f.screen->notices, c.notices);
    std::vector<std::string> left;
    for (int i = 0; i < f.model->numberOfItemsInSection(0); ++i)
      left.push_back(*std::dynamic_pointer_cast<ZANTextContentViewObject>(f.model->itemAtIndexPath(IndexPath::forItem(i, 0)))->title());
    EXPECT_EQ(left, c.left);
    EXPECT_FALSE(f.editing().cellSnapshot());
    EXPECT_FALSE(f.editing().panningCellIndexPath());
    for (const auto& cell : f.view().visibleCells()) EXPECT_FALSE(cell->isHidden());
  }
}

TEST(KRVCollectionViewEditingController, ASwipeTheSystemCancelsBeforeTheRowMovedIsCancelledForTheModel) {
  SwipeFixture f;
  const Point centre = f.centreOf(IndexPath::forItem(1, 0));
  // Down, and past the pan's threshold at once: the swipe begins; then the system takes the touch.
  f.inject(TouchSequence().began(0, centre, f.at(0.01)).moved(0, {centre.x + 20, centre.y}, f.at(0.03)));
  ASSERT_EQ(f.screen->notices, (std::vector<std::string>{"swipe (0,1)"}));
  platform::ui::cancelAllTouches();
  f.settle(0.5);
  EXPECT_EQ(f.screen->notices, (std::vector<std::string>{"swipe (0,1)", "cancelled (0,1)"}));
  EXPECT_FALSE(f.editing().cellSnapshot());
  EXPECT_EQ(f.model->numberOfItemsInSection(0), 3);
}

TEST(KRVCollectionViewEditingController, AMostlyVerticalPanNeverMovesARow) {
  SwipeFixture f;
  const Point centre = f.centreOf(IndexPath::forItem(1, 0));
  f.inject(TouchSequence::drag(centre, {centre.x + 30, centre.y + 60}, f.at(0.01), 0.2, 20, 0.01));
  f.settle(0.5);
  EXPECT_TRUE(f.screen->notices.empty());
  EXPECT_FALSE(f.editing().cellSnapshot());
  EXPECT_EQ(f.model->numberOfItemsInSection(0), 3);
}

TEST(KRVCollectionViewEditingController, WithoutPermissionNoSwipeStarts) {
  SwipeFixture f;
  f.view().setAllowsSwipeToDismissItem(false);
  const Point centre = f.centreOf(IndexPath::forItem(1, 0));
  f.inject(TouchSequence::drag(centre, {centre.x + 250, centre.y}, f.at(0.01), 0.2, 20, 0.01));
  f.settle(0.5);
  EXPECT_TRUE(f.screen->notices.empty());
  EXPECT_EQ(f.model->numberOfItemsInSection(0), 3);
}

TEST(KRVCollectionViewEditingController, EditingMakesSelectionMultipleAndClearsIt) {
  SwipeFixture f;
  f.view().tapItemAtIndexPath(IndexPath::forItem(0, 0));
  ASSERT_EQ(f.view().indexPathsForSelectedItems().size(), 1u);
  f.view().setEditing(true, false);
  EXPECT_TRUE(f.view().allowsMultipleSelection());
  EXPECT_TRUE(f.view().indexPathsForSelectedItems().empty());
  EXPECT_EQ(f.style().indexPathsForInlaidItems().size(), 3u);
  f.view().tapItemAtIndexPath(IndexPath::forItem(1, 0));
  f.view().setEditing(false, false);
  EXPECT_FALSE(f.view().allowsMultipleSelection());
  EXPECT_TRUE(f.view().indexPathsForSelectedItems().empty());
  EXPECT_TRUE(f.style().indexPathsForInlaidItems().empty());
}

// A list in editing with reordering allowed.
struct ReorderFixture : ScreenFixture {
  explicit ReorderFixture(const std::vector<KRVSectionedElement>& elements) : ScreenFixture(elements) {
    view().setAllowsEditing(true);
    view().setAllowsReordering(true);
    view().setEditing(true, false);
    settle(0.5);
  }
};

TEST(KRVCollectionViewEditingController, ALongPressOutsideEditingOrOnNothingStartsNoDrag) {
  ReorderFixture f(threeRowElements());
  f.inject(TouchSequence().began(0, {160, 400}, f.at(0.01)).ended(0, {160, 400}, f.at(0.8)));
  EXPECT_TRUE(f.screen->notices.empty());
  EXPECT_TRUE(f.view().isScrollEnabled());

  f.view().setEditing(false, false);
  f.settle(0.5);
  const Point centre = f.centreOf(IndexPath::forItem(0, 0));
  f.inject(TouchSequence().began(0, centre, f.at(0.01)).ended(0, centre, f.at(0.8)));
  EXPECT_TRUE(f.screen->notices.empty());
}

TEST(KRVCollectionViewEditingController, DraggingTheOnlyRowOfASectionDownDeletesTheSection) {
  ReorderFixture f({"", row("Alone"), "", row("A"), row("B"), row("C")});
  const Point from = f.centreOf(IndexPath::forItem(0, 0));
  const Point over = f.centreOf(IndexPath::forItem(1, 1));  // "B"
  TouchSequence s;
  // Picked up, nudged within its own row (the pan begins), then straight over "B".
  s.began(0, from, f.at(0.01)).stationary(0, from, f.at(0.6));
  s.moved(0, {from.x, from.y + 12}, f.at(0.65)).moved(0, over, f.at(0.7)).ended(0, over, f.at(1.5));
  f.inject(s);
  f.settle(1);
  ASSERT_EQ(f.model->numberOfSections(), 1);
  ASSERT_EQ(f.model->numberOfItemsInSection(0), 4);
  // One place below the row under the finger, in the section that moved up.
  EXPECT_EQ(std::dynamic_pointer_cast<ZANTextContentViewObject>(f.model->itemAtIndexPath(IndexPath::forItem(2, 0)))->title(),
            std::optional<std::string>("Alone"));
  EXPECT_EQ(f.screen->notices.front(), "drag (0,0)");
  EXPECT_NE(std::find(f.screen->notices.begin(), f.screen->notices.end(), "didMove (0,0) (0,2)"), f.screen->notices.end());
  EXPECT_EQ(f.screen->notices.back(), "drop (0,2)");
  EXPECT_FALSE(f.editing().cellSnapshot());
  EXPECT_TRUE(f.view().isScrollEnabled());
}

TEST(KRVCollectionViewEditingController, ASecondMoveWaitsForTheFirstBatch) {
  ReorderFixture f({"", row("A"), row("B"), row("C"), row("D")});
  const Point a = f.centreOf(IndexPath::forItem(0, 0));
  const double rowStep = f.centreOf(IndexPath::forItem(1, 0)).y - a.y;
  const auto moves = [&] {
    return std::count_if(f.screen->notices.begin(), f.screen->notices.end(),
                         [](const std::string& n) { return n.rfind("willMove", 0) == 0; });
  };
  TouchSequence s;
  s.began(0, a, f.at(0.01)).stationary(0, a, f.at(0.6));
  // Over B at 0.70 (the first move's batch runs 0.3 s), over C at 0.75 and 0.8.
  s.moved(0, {a.x, a.y + 0.5 * rowStep}, f.at(0.65)).moved(0, {a.x, a.y + rowStep}, f.at(0.70));
  s.moved(0, {a.x, a.y + 2 * rowStep}, f.at(0.75)).moved(0, {a.x, a.y + 2 * rowStep + 1}, f.at(0.8));
  f.inject(s);
  EXPECT_EQ(moves(), 1);
  EXPECT_TRUE(f.editing().isReordering());
  // After the batch, the next movement over C commits the second move.
  f.inject(TouchSequence().moved(0, {a.x, a.y + 2 * rowStep + 2}, f.at(0.4)).ended(0, {a.x, a.y + 2 * rowStep + 2}, f.at(0.5)));
  f.settle(1);
  EXPECT_EQ(moves(), 2);
  std::string order;
  for (int i = 0; i < 4; ++i)
    order += *std::dynamic_pointer_cast<ZANTextContentViewObject>(f.model->itemAtIndexPath(IndexPath::forItem(i, 0)))->title();
  EXPECT_EQ(order, "BCAD");
}

TEST(KRVCollectionViewEditingController, AMoveWaitsWhileABatchOfTheModelRuns) {
  ReorderFixture f({"", row("A"), row("B"), row("C"), row("D")});
  const Point a = f.centreOf(IndexPath::forItem(0, 0));
  const double rowStep = f.centreOf(IndexPath::forItem(1, 0)).y - a.y;
  // Picked up, and moving within its own row (the pan runs).
  f.inject(TouchSequence()
               .began(0, a, f.at(0.01))
               .stationary(0, a, f.at(0.6))
               .moved(0, {a.x, a.y + 12}, f.at(0.65))
               .moved(0, {a.x, a.y + 14}, f.at(0.7)));
  ASSERT_EQ(f.screen->notices, (std::vector<std::string>{"drag (0,0)"}));
  // D goes (a row swiped off, say) while A is held; A reaches B inside that removal's batch.
  f.model->didEndSwipeToDismissItemAtIndexPath(f.view(), IndexPath::forItem(3, 0));
  f.inject(TouchSequence().moved(0, {a.x, a.y + rowStep}, f.at(0.05)));
  EXPECT_EQ(f.screen->notices, (std::vector<std::string>{"drag (0,0)"}));
  // Once the batch is over, the next movement commits the move.
  f.settle(0.4);
  f.inject(TouchSequence().moved(0, {a.x, a.y + rowStep + 1}, f.at(0.01)).ended(0, {a.x, a.y + rowStep + 1}, f.at(0.1)));
  f.settle(1);
  EXPECT_EQ(f.screen->notices, (std::vector<std::string>{"drag (0,0)", "dismissed (0,3)", "willMove (0,0) (0,1)",
                                                         "didMove (0,0) (0,1)", "drop (0,1)"}));
  EXPECT_EQ(f.model->numberOfItemsInSection(0), 3);
}

TEST(KRVCollectionViewEditingController, ASwipeBegunWhileADroppedRowSettlesEndsTheDropFirst) {
  ReorderFixture f({"", row("A"), row("B"), row("C")});
  f.view().setAllowsSwipeToDismissItem(true);
  const Point a = f.centreOf(IndexPath::forItem(0, 0));
  const double rowStep = f.centreOf(IndexPath::forItem(1, 0)).y - a.y;
  // Picked up, moved down within its own row and let go: the picture flies home for 0.3 s.
  const Point let{a.x, a.y + 0.4 * rowStep};
  f.inject(TouchSequence()
               .began(0, a, f.at(0.01))
               .stationary(0, a, f.at(0.6))
               .moved(0, {a.x, a.y + 12}, f.at(0.65))
               .moved(0, let, f.at(0.7))
               .ended(0, let, f.at(0.75)));
  ASSERT_EQ(f.screen->notices, (std::vector<std::string>{"drag (0,0)"}));
  ASSERT_TRUE(f.editing().cellSnapshot()) << "the drop animates";
  // C is thrown off at once: a swipe, not a drag of the dropped row.
  f.inject(throwRowOf(f, IndexPath::forItem(2, 0), -80, 100, 1500));
  f.settle(1);
  EXPECT_EQ(f.screen->notices, (std::vector<std::string>{"drag (0,0)", "drop (0,0)", "swipe (0,2)", "dismissed (0,2)"}));
  EXPECT_EQ(f.model->numberOfItemsInSection(0), 2);
  EXPECT_FALSE(f.editing().cellSnapshot());
  EXPECT_TRUE(f.view().isScrollEnabled());
  for (const auto& cell : f.view().visibleCells()) EXPECT_FALSE(cell->isHidden());
}

TEST(KRVCollectionViewEditingController, ASectionSnapshotDrawsTheRowsTheListsBoundsCutOff) {
  ScreenFixture f({"", row("Same"), row("Same"), row("Same"), row("Same"), row("Same")});
  f.view().setFrame({0, 0, 320, 80});  // two rows show; three are cut off
  f.settle();
  const platform::ui::Rect section{0, 0, 320, 200};
  const auto picture = f.editing().snapshotWithRect(section);
  ASSERT_TRUE(picture);
  EXPECT_EQ(f.view().frame(), (platform::ui::Rect{0, 0, 320, 80}));
  EXPECT_TRUE(f.view().clipsToBounds());
  // The second and the fourth row are both middle rows of one card with the same text: drawn alike.
  const auto& bitmap = *picture->bitmap();
  const double scale = bitmap.pixelSize().width / section.width();
  int differing = 0, drawn = 0;
  for (int y = 0; y < static_cast<int>(40 * scale); ++y)
    for (int x = 0; x < bitmap.pixelSize().width; ++x) {
      const auto shown = bitmap.pixelAt(x, static_cast<int>(120 * scale) + y);
      if (shown != bitmap.pixelAt(x, static_cast<int>(40 * scale) + y)) ++differing;
      if (shown[3] > 0) ++drawn;
    }
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(differing, 0);
}

TEST(KRVCollectionViewEditingController, ASectionSnapshotLeavesTheListsRasterisationAsItWas) {
  ScreenFixture f({"", row("A"), row("B"), "", row("C")});
  auto& layer = *f.view().layer();
  layer.setShouldRasterize(true);
  layer.setRasterizationScale(3);
  const auto picture = f.editing().snapshotWithRect({0, 0, 320, 80});
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->size(), (platform::ui::Size{320, 80}));
  EXPECT_TRUE(layer.shouldRasterize());
  EXPECT_EQ(layer.rasterizationScale(), 3);
  layer.setShouldRasterize(false);
  f.editing().snapshotWithRect({0, 0, 320, 80});
  EXPECT_FALSE(layer.shouldRasterize());
  // The section's snapshot covers its rows.
  const auto section = f.editing().snapshotWithSection(0);
  EXPECT_EQ(section->frame(), (platform::ui::Rect{0, 0, 320, 80}));
  EXPECT_EQ(f.editing().swipedSectionAtLocation({10, 100}), 1);
  EXPECT_EQ(f.editing().swipedSectionAtLocation({10, 400}), KRVCollectionViewNoSection);
}

TEST(KRVCollectionViewEditingController, OutsideEditingASwipeTakesTheWholeSectionWhileEditingOnlyTheRow) {
  for (bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "editing" : "not editing");
    ScreenFixture f({"", row("A"), row("B"), "", row("C")});
    f.view().setAllowsEditing(true);
    f.view().setAllowsSwipeToDismissSection(true);
    f.view().setAllowsSwipeToDismissItem(true);
    if (editing) f.view().setEditing(true, false);
    f.settle(0.5);
    const Point centre = f.centreOf(IndexPath::forItem(1, 0));
    std::optional<int> swipedSection;
    f.editing().panGestureRecognizer()->addTarget(nullptr, [&](platform::ui::GestureRecognizer& r) {
      if (r.state() == platform::ui::GestureRecognizerState::Began) swipedSection = f.editing().panningSection();
    });
    f.inject(TouchSequence::drag(centre, {centre.x + 250, centre.y}, f.at(0.01), 0.2, 20, 0.3));
    f.settle(0.5);
    if (editing) {
      EXPECT_FALSE(swipedSection);
      EXPECT_EQ(f.model->numberOfSections(), 2);
      EXPECT_EQ(f.model->numberOfItemsInSection(0), 1);
    } else {
      EXPECT_EQ(swipedSection, 0);
      ASSERT_EQ(f.model->numberOfSections(), 1);
      EXPECT_EQ(std::dynamic_pointer_cast<ZANTextContentViewObject>(f.model->itemAtIndexPath(IndexPath::forItem(0, 0)))->title(),
                std::optional<std::string>("C"));
    }
    EXPECT_FALSE(f.editing().cellSnapshot());
    EXPECT_FALSE(f.editing().panningSection());
  }
}

TEST(KRVCollectionViewEditingController, ANewModelBringsANewEditingControllerInPlaceOfTheOld) {
  ScreenFixture f(threeRowElements());
  const auto recognizers = f.view().gestureRecognizers().size();
  std::weak_ptr<KRVCollectionViewEditing> old = f.view().editingController();
  f.screen->setModel(std::make_shared<KRVCollectionViewModel>(threeRowElements(), f.screen));
  EXPECT_TRUE(old.expired());
  EXPECT_EQ(f.view().gestureRecognizers().size(), recognizers);
  EXPECT_EQ(f.editing().model(), f.screen->model());
}

}  // namespace
