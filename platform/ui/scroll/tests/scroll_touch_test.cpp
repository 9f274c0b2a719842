// Scroll views, tables and collections driven by injected touches: pans scroll and decelerate on
// the clock (to a page boundary when paging), taps reach the content or select rows and items, and
// a finger catches a moving scroll view.
#include <gtest/gtest.h>

#include "platform/ui/collection/collection_view.h"
#include "platform/ui/collection/flow_layout.h"
#include "platform/ui/control/button.h"
#include "platform/ui/gesture/pan_gesture_recognizer.h"
#include "platform/ui/scroll/scroll_view.h"
#include "platform/ui/table/tests/table_fixtures.h"
#include "platform/ui/touch/tests/touch_fixtures.h"

namespace platform::ui {
namespace {

// Records the pan's release velocity, the target offset the scroll view proposed and the order of
// the end-of-drag and end-of-deceleration reports; other delegate methods keep their defaults.
class Reports : public ScrollViewDelegate {
 public:
  // Copies the target as proposed and leaves it unchanged, so the scroll view rests where it
  // planned to.
  void scrollViewWillEndDragging(ScrollView&, Point v, Point& target) override {
    velocity = v;
    proposed = target;
    events.push_back("willEndDragging");
  }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    events.push_back(decelerate ? "didEndDragging decelerate" : "didEndDragging");
  }
  void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("didEndDecelerating"); }
  Point velocity, proposed;
  std::vector<std::string> events;
};

// The scroll view is 320 by 400 with content 4000 tall, so vertical offsets rest between 0 and
// 3600. The fixture keeps the delegate alive itself, because the scroll view holds it only weakly.
class ScrollTouchTest : public testing::TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    scroll = std::make_shared<ScrollView>(Rect{0, 0, 320, 400});
    scroll->setContentSize({320, 4000});
    reports = std::make_shared<Reports>();
    scroll->setDelegate(reports);
    window->addSubview(scroll);
  }
  // Runs frames at 60 Hz while the view decelerates, at most 600 of them (ten seconds of clock),
  // and stops as soon as it rests.
  void settle() {
    for (int i = 0; i < 600 && scroll->isDecelerating(); ++i) clock().advance(1.0 / 60);
  }
  std::shared_ptr<ScrollView> scroll;
  std::shared_ptr<Reports> reports;
};

// With paging on, a page is one bounds height, 400 points. 120 points in 0.1 s is 1200 pt/s,
// reported as 1.2 points per millisecond, above the 0.5 checked.
TEST_F(ScrollTouchTest, AFlickScrollsDeceleratesAndStopsOnAPageWhenPaging) {
  scroll->setPagingEnabled(true);
  // A quick upward flick: 120 points in 0.1 s.
  drag({160, 300}, {160, 180}, 0.1, 0.1, 6);
  // The finger moved 120 points up inside the content, so the offset follows it with no rubber
  // band.
  EXPECT_GE(scroll->contentOffset().y, 100);  // it followed the finger
  EXPECT_EQ(reports->events, (std::vector<std::string>{"willEndDragging", "didEndDragging decelerate"}));
  EXPECT_GT(reports->velocity.y, 0.5);  // points per millisecond, content moving up
  EXPECT_EQ(reports->proposed.y, 400);  // the next page
  EXPECT_TRUE(scroll->isDecelerating());
  settle();
  // Deceleration ends exactly on the page boundary it proposed, not near it.
  EXPECT_EQ(scroll->contentOffset().y, 400);
  EXPECT_EQ(reports->events.back(), "didEndDecelerating");
}

// Without paging the same flick carries past the release point, and the proposed target is exactly
// where the content comes to rest.
TEST_F(ScrollTouchTest, AFlickWithoutPagingComesToRestFurtherOn) {
  drag({160, 300}, {160, 180}, 0.1, 0.1, 6);
  double released = scroll->contentOffset().y;
  settle();
  EXPECT_GT(scroll->contentOffset().y, released + 100);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, reports->proposed.y);
}

// A short tap on a button inside the scroll view reaches the button once and leaves the offset at
// 0.
TEST_F(ScrollTouchTest, ATapOnAButtonInsideFiresOnceAndScrollsNothing) {
  auto button = Button::make(ButtonType::System);
  button->setFrame({20, 40, 120, 44});
  scroll->addSubview(button);
  int fired = 0;
  button->addTarget(owner, [&](Control&, const Event*) { ++fired; }, kControlEventTouchUpInside);
  tap({60, 60}, 0.1);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(scroll->contentOffset().y, 0);

  // A drag that starts on the button scrolls instead.
  drag({60, 60}, {60, -40}, 0.5, 0.2);
  // A drag that starts on the button moves 100 points and becomes a scroll, so the button's count
  // stays at 1.
  EXPECT_EQ(fired, 1);
  EXPECT_GT(scroll->contentOffset().y, 50);
}

// After a 200-point flick and 0.2 s of clock the view is still moving. A finger that only touches
// down stops it, and the offset then holds through a further second of clock.
TEST_F(ScrollTouchTest, AFingerCatchesAMovingScrollView) {
  drag({160, 300}, {160, 100}, 0.1, 0.1, 6);
  clock().advance(0.2);
  ASSERT_TRUE(scroll->isDecelerating());
  double caught = scroll->contentOffset().y;
  inject(TouchSequence().began(0, {160, 200}, clock().now()));
  EXPECT_FALSE(scroll->isDecelerating());
  clock().advance(1);
  EXPECT_EQ(scroll->contentOffset().y, caught);
  // Lifts the finger so that the touch sequence is complete.
  inject(TouchSequence().ended(0, {160, 200}, clock().now() + 0.05));
}

// Content 300 tall in a 400-point view leaves no vertical room, so the pan never reaches Changed
// and the delegate hears nothing.
TEST_F(ScrollTouchTest, NoRoomToScrollLeavesThePanToOthers) {
  scroll->setContentSize({320, 300});
  drag({160, 300}, {160, 100}, 0.1, 0.2);
  EXPECT_EQ(scroll->contentOffset().y, 0);
  EXPECT_NE(scroll->panGestureRecognizer()->state(), GestureRecognizerState::Changed);
  EXPECT_TRUE(reports->events.empty());
  // With alwaysBounceVertical the same lack of room still lets the view be pulled down 50 points,
  // and the delegate hears the drag.
  scroll->setAlwaysBounceVertical(true);
  drag({160, 300}, {160, 350}, 1, 0.2);
  EXPECT_FALSE(reports->events.empty());  // it may be pulled and bounces back
}

// The test expects rows 44 points tall starting at the top, so y = 98 falls in the third row,
// index 2.
TEST_F(ScrollTouchTest, TapsSelectRowsAndItemsButDragsDoNot) {
  scroll->removeFromSuperview();
  auto table = std::make_shared<TableView>(Rect{0, 0, 320, 400});
  auto source = std::make_shared<testing::ListSource>(1, 50);
  source->attach(*table);
  table->setDataSource(source);
  table->setDelegate(source);
  window->addSubview(table);
  table->layoutIfNeeded();
  tap({100, 44 * 2 + 10}, 0.1);
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
  // A drag across the rows scrolls more than 100 points and leaves the earlier selection as it
  // was.
  drag({100, 300}, {100, 100}, 0.5, 0.2);
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
  EXPECT_GT(table->contentOffset().y, 100);

  // With 100 by 100 items in a 320-wide view the test expects three items to a line. The point
  // (250, 150) then lies in the second line and third column: item 1 * 3 + 2 = 5.
  auto layout = std::make_shared<CollectionViewFlowLayout>();
  layout->setItemSize({100, 100});
  auto collection = std::make_shared<CollectionView>(Rect{0, 0, 320, 400}, layout);
  // Thirty items, each cell dequeued under the identifier registered with the collection below.
  struct Items : CollectionViewDataSource {
    int numberOfItemsInSection(CollectionView&, int) override { return 30; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& v, IndexPath p) override {
      return v.dequeueReusableCellWithReuseIdentifier("c", p);
    }
  };
  auto items = std::make_shared<Items>();
  collection->registerCellClass("c", [] { return std::make_shared<CollectionViewCell>(); });
  collection->setDataSource(items);
  table->removeFromSuperview();
  window->addSubview(collection);
  collection->layoutIfNeeded();
  tap({250, 150}, 2);
  EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 5}}));
}

}  // namespace
}  // namespace platform::ui
