// Pans and screen-edge pans: when they begin, their translation, velocity and location, finger
// counts, and what the views under them see.
#include <gtest/gtest.h>

#include "platform/ui/gesture/pan_gesture_recognizer.h"
#include "platform/ui/gesture/screen_edge_pan_gesture_recognizer.h"
#include "platform/ui/touch/tests/touch_fixtures.h"

namespace platform::ui::testing {
namespace {

// Each test gets a window-sized LoggingView, a fresh pan on that view, and a StateLog of the pan's
// states. The base SetUp runs first because the lines after it use window and owner.
class PanTest : public TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    view = std::make_shared<LoggingView>(Rect{0, 0, 320, 480});
    window->addSubview(view);
    pan = std::make_shared<PanGestureRecognizer>();
    log.attach(pan, owner);
    view->addGestureRecognizer(pan);
  }
  std::shared_ptr<LoggingView> view;
  std::shared_ptr<PanGestureRecognizer> pan;
  StateLog log;
};

// Traced: the finger comes down at x 100. The move to 105 (5 points) does not begin the pan, but
// the move to 112 (12 points) does. Translation is measured from where the finger came down, not
// from where the pan began, so it reads {12, 0}, then {30, 10}, and {30, 10} again on the lift.
TEST_F(PanTest, BeginsPastTheHysteresisAndReportsTranslationFromTouchDown) {
  std::vector<Point> translations;
  pan->addTarget(owner, [&](GestureRecognizer&) { translations.push_back(pan->translationInView(view.get())); });
  TouchSequence s;
  s.began(0, {100, 100}, at(0)).moved(0, {105, 100}, at(0.01)).moved(0, {112, 100}, at(0.02));
  s.moved(0, {130, 110}, at(0.03)).ended(0, {130, 110}, at(0.04));
  inject(s);

  EXPECT_EQ(log.states, (std::vector<std::string>{"began", "changed", "ended"}));
  EXPECT_EQ(translations, (std::vector<Point>{{12, 0}, {30, 10}, {30, 10}}));
  EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);  // reset once the finger lifted
}

// This drag covers about 6.4 points (5 across, 4 down), less than the 12 points that began the pan
// above. The pan logs no state, and the view's touch runs from began to ended.
TEST_F(PanTest, AStillFingerFailsAndTheViewGetsItsTouchesUncancelled) {
  drag({100, 100}, {105, 104}, 0, 0.1, 5, 0.05);
  EXPECT_TRUE(log.states.empty());
  EXPECT_EQ(view->log.front(), "began");
  EXPECT_EQ(view->log.back(), "ended");
}

// A 100-point drag begins the pan. The view keeps its began, gets exactly one cancelled in place
// of the touch's end, and never gets ended.
TEST_F(PanTest, RecognisingCancelsTheTouchInTheView) {
  drag({100, 100}, {200, 100}, 0, 0.1, 10, 0.05);
  ASSERT_GE(view->log.size(), 2u);
  EXPECT_EQ(view->log.front(), "began");
  EXPECT_EQ(view->log.back(), "cancelled");
  // After the cancel the view hears nothing more of that touch.
  EXPECT_EQ(std::count(view->log.begin(), view->log.end(), "cancelled"), 1);
  EXPECT_EQ(std::count(view->log.begin(), view->log.end(), "ended"), 0);
}

// With cancelsTouchesInView off, the same 100-point drag leaves the view's touch whole: it ends
// normally and is never cancelled.
TEST_F(PanTest, WithoutCancellingTheViewFollowsTheWholeTouch) {
  pan->setCancelsTouchesInView(false);
  drag({100, 100}, {200, 100}, 0, 0.1, 10, 0.05);
  EXPECT_EQ(view->log.back(), "ended");
  EXPECT_EQ(std::count(view->log.begin(), view->log.end(), "cancelled"), 0);
}

TEST_F(PanTest, VelocityComesFromTheLastMovesAndFadesWhenTheFingerRests) {
  Point endVelocity;
  // Velocity is read only in the Ended callback, so each drag leaves the velocity it had at the
  // lift.
  pan->addTarget(owner, [&](GestureRecognizer& r) {
    if (r.state() == GestureRecognizerState::Ended) endVelocity = pan->velocityInView(view.get());
  });
  // 200 points in 0.2 s, lifting at once: 1000 points per second.
  drag({10, 100}, {210, 100}, 0, 0.2, 20, 0.0001);
  EXPECT_NEAR(endVelocity.x, 1000, 20);
  EXPECT_NEAR(endVelocity.y, 0, 1e-9);

  // The same drag, then a rest of half a second before lifting: no velocity left.
  drag({10, 100}, {210, 100}, 1, 0.2, 20, 0.5);
  EXPECT_NEAR(endVelocity.x, 0, 1e-9);
}

// Traced: 400 one-point moves at 1 ms apart and then 100 two-point moves end x at 10 + 400 + 200 =
// 610. Only the last 0.1 s runs at 2 000 points per second. The expected 2 000 ±40 shows the
// velocity draws on no moves older than that stretch.
TEST_F(PanTest, VelocityOfALongPanComesFromItsLastMovesOnly) {
  Point endVelocity;
  pan->addTarget(owner, [&](GestureRecognizer& r) {
    if (r.state() == GestureRecognizerState::Ended) endVelocity = pan->velocityInView(view.get());
  });
  // 400 moves a millisecond apart at 1 000 points per second, then 100 at 2 000: many more events
  // than the velocity looks back on.
  TouchSequence s;
  s.began(0, {10, 100}, at(0));
  double x = 10;
  for (int i = 1; i <= 500; ++i) {
    x += i <= 400 ? 1 : 2;
    s.moved(0, {x, 100}, at(i * 0.001));
  }
  s.ended(0, {x, 100}, at(0.5001));
  inject(s);
  EXPECT_NEAR(endVelocity.x, 2000, 40);
}

// A second view, scaled by two, lies over the panned view. Translation and velocity are read in
// its coordinates: 100 points down in the window become 50, and 1 000 points per second becomes
// 500.
TEST_F(PanTest, TranslationAndVelocityFollowTheViewsCoordinateSpace) {
  auto scaled = std::make_shared<View>(Rect{0, 0, 100, 100});
  scaled->setTransform(AffineTransform::scale(2, 2));
  scaled->setUserInteractionEnabled(false);  // the touch still lands on the panned view
  window->addSubview(scaled);
  Point translation, velocity;
  pan->addTarget(owner, [&](GestureRecognizer&) {
    translation = pan->translationInView(scaled.get());
    velocity = pan->velocityInView(scaled.get());
  });
  drag({100, 100}, {100, 200}, 0, 0.1, 10, 0.0001);
  EXPECT_NEAR(translation.y, 50, 1e-9);  // half as far in a view drawn twice as large
  EXPECT_NEAR(velocity.y, 500, 10);
}

// setTranslation({0, 0}) runs when the pan begins at x 120, where the translation is 20. Later
// translations count from 120, so the move to 150 reads 30, and so does the lift.
TEST_F(PanTest, SetTranslationRebasesWhatFollows) {
  std::vector<double> seen;
  pan->addTarget(owner, [&](GestureRecognizer& r) {
    seen.push_back(pan->translationInView(view.get()).x);
    if (r.state() == GestureRecognizerState::Began) pan->setTranslation({0, 0}, view.get());
  });
  TouchSequence s;
  s.began(0, {100, 100}, at(0)).moved(0, {120, 100}, at(0.01)).moved(0, {150, 100}, at(0.02)).ended(0, {150, 100}, at(0.03));
  inject(s);
  EXPECT_EQ(seen, (std::vector<double>{20, 30, 30}));
}

// With two fingers required, finger 0's 30-point move alone begins nothing. Once finger 1 is down
// and both move, the pan begins at the centre of (150, 100) and (150, 200), which is (150, 150),
// with 2 touches. At the end it reports 0 touches.
TEST_F(PanTest, LocationIsTheCentreOfTheFingers) {
  pan->setMinimumNumberOfTouches(2);
  std::vector<Point> locations;
  std::vector<std::size_t> counts;
  pan->addTarget(owner, [&](GestureRecognizer& r) {
    locations.push_back(r.locationInView(view.get()));
    counts.push_back(r.numberOfTouches());
  });
  TouchSequence s;
  s.began(0, {100, 100}, at(0)).moved(0, {130, 100}, at(0.01));  // one finger: not enough
  s.began(1, {130, 200}, at(0.02));
  s.moved(0, {150, 100}, at(0.03)).moved(1, {150, 200}, at(0.03));
  s.ended(0, {150, 100}, at(0.04)).ended(1, {150, 200}, at(0.04));
  inject(s);
  EXPECT_EQ(log.states, (std::vector<std::string>{"began", "ended"}));
  ASSERT_EQ(locations.size(), 2u);
  EXPECT_EQ(locations[0], (Point{150, 150}));
  EXPECT_EQ(counts[0], 2u);
  EXPECT_EQ(counts[1], 0u);
}

// With at most one finger, finger 1's 50-point diagonal move is ignored. Only finger 0 drives the
// pan: it begins at 20 points, changes at 30, and ends, with 1, 1 and 0 touches. The final
// translation is {30, 0}.
TEST_F(PanTest, FingersBeyondTheMaximumAreIgnored) {
  pan->setMaximumNumberOfTouches(1);
  std::vector<std::size_t> counts;
  std::vector<Point> translations;
  pan->addTarget(owner, [&](GestureRecognizer& r) {
    counts.push_back(r.numberOfTouches());
    translations.push_back(pan->translationInView(nullptr));
  });
  TouchSequence s;
  s.began(0, {100, 100}, at(0)).moved(0, {120, 100}, at(0.01));
  s.began(1, {300, 300}, at(0.02)).moved(1, {250, 250}, at(0.03));  // a second finger, ignored
  s.moved(0, {130, 100}, at(0.04)).ended(1, {250, 250}, at(0.05)).ended(0, {130, 100}, at(0.06));
  inject(s);
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 0}));
  EXPECT_EQ(translations.back(), (Point{30, 0}));
}

// A Checking view covers the panned view and records two things for each touch that begins in it:
// how many recognisers the touch lists, and how many of the event's touches belong to the pan.
TEST_F(PanTest, AnIgnoredFingerIsNotTheRecognisersAnyMore) {
  pan->setMaximumNumberOfTouches(1);
  struct Checking : View {
    using View::View;
    PanGestureRecognizer* pan = nullptr;
    std::vector<std::size_t> recognizers, panTouches;
    void touchesBegan(const TouchSet& t, const Event& e) override {
      recognizers.push_back(t.front()->gestureRecognizers().size());
      panTouches.push_back(e.touchesForGestureRecognizer(*pan).size());
    }
  };
  auto checking = std::make_shared<Checking>(Rect{0, 0, 320, 480});
  checking->pan = pan.get();
  view->addSubview(checking);
  TouchSequence s;
  s.began(0, {100, 100}, at(0)).began(1, {200, 200}, at(0.01)).ended(0, {100, 100}, at(0.02)).ended(1, {200, 200}, at(0.02));
  inject(s);
  // Finger 0 lists the pan. Finger 1, beyond the maximum, lists no recogniser. The event still
  // gives the pan one touch (finger 0's) in both calls.
  EXPECT_EQ(checking->recognizers, (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(checking->panTouches, (std::vector<std::size_t>{1, 1}));
}

// A cancelled touch turns a pan that has begun into cancelled rather than ended.
TEST_F(PanTest, CancelledTouchesCancelABegunPan) {
  TouchSequence s;
  s.began(0, {100, 100}, at(0)).moved(0, {150, 100}, at(0.01)).cancelled(0, {150, 100}, at(0.02));
  inject(s);
  EXPECT_EQ(log.states, (std::vector<std::string>{"began", "cancelled"}));
}

// The observer stores each new "state" value as an integer. The 100-point drag yields the first
// four values and the 1-point drag, which never begins, the last two. A 0 closes each drag's run.
TEST_F(PanTest, StateIsObservable) {
  struct Observer : KeyValueObserver {
    std::vector<int> states;
    void observeValue(const std::string&, ObservableObject&, const KeyValueChange& change, const void*) override {
      states.push_back(int(*change.newValue->json().int64()));
    }
  };
  auto observer = std::make_shared<Observer>();
  pan->addObserver(observer, "state", ObservingOptions::New);
  drag({100, 100}, {200, 100}, 0, 0.1, 2, 0.05);
  drag({100, 100}, {101, 100}, 1, 0.1, 2, 0.05);
  EXPECT_EQ(observer->states, (std::vector<int>{1, 2, 3, 0, 5, 0}));
  pan->removeObserver(*observer, "state");
}

// Disabling the pan while it is under way cancels it at once. The rest of that touch adds no
// states and the state returns to Possible. After re-enabling, the next drag begins and ends as
// usual.
TEST_F(PanTest, TurningThePanOffMidwayCancelsIt) {
  inject(TouchSequence().began(0, {100, 100}, at(0)).moved(0, {150, 100}, at(0.01)));
  pan->setEnabled(false);
  inject(TouchSequence().moved(0, {180, 100}, at(0.02)).ended(0, {180, 100}, at(0.03)));
  EXPECT_EQ(log.states, (std::vector<std::string>{"began", "cancelled"}));
  EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);
  pan->setEnabled(true);
  drag({100, 100}, {200, 100}, 1, 0.1, 2, 0.05);
  EXPECT_EQ(log.states.back(), "ended");
}

// removeGestureRecognizer cancels the running pan during the call and clears its view(). The later
// lift of that finger adds nothing to the log.
TEST_F(PanTest, RemovingThePanFromItsViewCancelsIt) {
  inject(TouchSequence().began(0, {100, 100}, at(0)).moved(0, {150, 100}, at(0.01)));
  view->removeGestureRecognizer(*pan);
  EXPECT_EQ(log.states, (std::vector<std::string>{"began", "cancelled"}));
  EXPECT_EQ(pan->view(), nullptr);
  inject(TouchSequence().ended(0, {150, 100}, at(0.02)));
  EXPECT_EQ(log.states.size(), 2u);
}

// Each case gives the edges to watch, where the drag starts and ends, and whether the edge pan
// should begin.
struct EdgeCase {
  RectEdges edges;
  Point from;
  Point to;
  bool begins;
};

class ScreenEdgePanTest : public TouchTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(ScreenEdgePanTest, BeginsOnlyFromTheEdgeAndAwayFromIt) {
  auto view = std::make_shared<View>(Rect{0, 0, 320, 480});
  window->addSubview(view);
  auto edge = std::make_shared<ScreenEdgePanGestureRecognizer>();
  edge->setEdges(GetParam().edges);
  StateLog log;
  log.attach(edge, owner);
  view->addGestureRecognizer(edge);
  drag(GetParam().from, GetParam().to, 0, 0.1, 10, 0.05);
  EXPECT_EQ(!log.states.empty(), GetParam().begins);
}

// The cases bear out the following. On the left edge, starts at x 5 and 20 begin but 30 does not.
// A drag along the edge fails, and so does one starting at the unwatched edge. On the right edge,
// moving left from x 315 begins, but moving further right fails. On the bottom, moving up from y
// 475 begins. kRectEdgeNone never begins.
INSTANTIATE_TEST_SUITE_P(Edges, ScreenEdgePanTest,
                         ::testing::Values(EdgeCase{kRectEdgeLeft, {5, 200}, {100, 200}, true},
                                           EdgeCase{kRectEdgeLeft, {20, 200}, {100, 200}, true},
                                           EdgeCase{kRectEdgeLeft, {30, 200}, {100, 200}, false},   // not at the edge
                                           EdgeCase{kRectEdgeLeft, {5, 200}, {10, 300}, false},     // along the edge
                                           EdgeCase{kRectEdgeRight, {5, 200}, {100, 200}, false},   // wrong edge
                                           EdgeCase{kRectEdgeRight, {315, 200}, {200, 200}, true},
                                           EdgeCase{kRectEdgeRight, {315, 200}, {400, 200}, false}, // towards it
                                           EdgeCase{kRectEdgeBottom, {100, 475}, {100, 300}, true},
                                           EdgeCase{kRectEdgeNone, {5, 200}, {100, 200}, false}));

}  // namespace
}  // namespace platform::ui::testing
