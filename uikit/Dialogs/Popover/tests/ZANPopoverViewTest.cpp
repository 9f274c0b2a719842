// The popover's placement inside its superview (the directions in their order, the slide along the
// arrow's edge, the phone's margin, the fallbacks without an arrow, the height cut), its drawn arrow
// where the offset says, missing pieces, and the background view's arrow.
#include <gtest/gtest.h>

#include "platform/ui/picture/picture.h"
#include "uikit/Dialogs/Popover/ZANPopoverView.h"
#include "uikit/Dialogs/Popover/ZANUIPopoverBackgroundView.h"
#include "uikit/Dialogs/Popover/tests/PopoverTestSupport.h"
#include "uikit/Dialogs/tests/DialogsTestSupport.h"

using platform::ui::Point;
using platform::ui::Rect;
using popover_test::fixtureImages;
using popover_test::isArrowRed;
using popover_test::pixelAt;

namespace {

constexpr ZANPopoverArrowDirection kUp = ZANPopoverArrowDirectionUp;
constexpr ZANPopoverArrowDirection kDown = ZANPopoverArrowDirectionDown;
constexpr ZANPopoverArrowDirection kLeft = ZANPopoverArrowDirectionLeft;
constexpr ZANPopoverArrowDirection kRight = ZANPopoverArrowDirectionRight;
constexpr ZANPopoverArrowDirection kAny = ZANPopoverArrowDirectionAny;

class ZANPopoverViewTest : public dialogs_test::DialogsTest {
 protected:
  // Every popover in these tests sits in this 320 x 480 area at the window's origin, so the points
  // and frames in the tests are all in the area's coordinates.
  void SetUp() override {
    DialogsTest::SetUp();
    area = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 480});
    window->addSubview(area);
  }
  // A 100 x 60 content: the popover is 118 x 78 with the fixture's insets of 9.
  std::shared_ptr<ZANPopoverView> popover(double contentHeight = 60, bool withArrows = true) {
    auto content = std::make_shared<platform::ui::View>(Rect{0, 0, 100, contentHeight});
    content->setBackgroundColor(platform::ui::Color::white(1));
    // Passing withArrows as false gives the fixture pieces without their arrow images; the
    // missing-pieces test below relies on this.
    auto view = ZANPopoverView::make({}, content, fixtureImages(withArrows));
    // The popover is added to the area before it is returned, because its placement is measured
    // against its superview.
    area->addSubview(view);
    return view;
  }
  std::shared_ptr<platform::ui::View> area;
};

// sizeThatFits adds the content insets on each side, so 100 + 2 * 9 = 118 across and 60 + 2 * 9 =
// 78 down; arrowRoom and arrowLimits are the values the fixture pieces give.
TEST_F(ZANPopoverViewTest, PiecesGiveTheArrowRoomLimitsAndContentInsets) {
  auto view = popover();
  EXPECT_EQ(view->arrowRoom(), (platform::ui::EdgeInsets{8, 8, 8, 8}));
  EXPECT_EQ(view->arrowLimits(), (platform::ui::EdgeInsets{24, 24, 24, 24}));
  EXPECT_EQ(view->contentInsets(), (platform::ui::EdgeInsets{9, 9, 9, 9}));
  EXPECT_EQ(view->sizeThatFits({}), (platform::ui::Size{118, 78}));
  EXPECT_EQ(view->minimumDistanceFromDeviceEdges(), 5.0) << "a phone keeps 5 points from the sides";
}

// One row of the placement table holds a name for the test, the allowed directions, the point to
// show at, and the expected frame, arrow edge and arrow offset.
struct Placement {
  const char* name;
  ZANPopoverArrowDirection allowed;
  Point point;
  Rect frame;
  ZANPopoverEdge edge;
  double offset;
};

class PopoverPlacement : public ZANPopoverViewTest, public ::testing::WithParamInterface<Placement> {};

// Each row calls showAtPoint once. The offset is checked only when an arrow edge was chosen.
// point() must return the given point even when no direction fits and the popover has no arrow.
TEST_P(PopoverPlacement, ThePopoverTakesTheFirstDirectionThatFits) {
  const auto& c = GetParam();
  auto view = popover();
  view->showAtPoint(c.point, c.allowed);
  EXPECT_EQ(view->frame(), c.frame);
  EXPECT_EQ(view->arrowEdge(), c.edge);
  if (c.edge != ZANPopoverEdgeNone) { EXPECT_EQ(view->arrowOffset(), c.offset); }
  EXPECT_EQ(view->point(), c.point);
}

// In a 320 x 480 superview whose allowed area is (5, 5, 310, 470); the slide reach is 35 across
// and 15 down.
INSTANTIATE_TEST_SUITE_P(
    Table, PopoverPlacement,
    ::testing::Values(
        Placement{"RoomAbove", kAny, {160, 240}, {102, 172, 118, 78}, ZANPopoverEdgeBottom, 59},
        // Too close to the top for down: the popover goes to the left of the point, sliding down 14.
        Placement{"LeftWhenNoRoomAbove", kAny, {160, 30}, {52, 5, 118, 78}, ZANPopoverEdgeRight, 53},
        Placement{"BelowWhenNoRoomLeft", kAny, {100, 20}, {42, 10, 118, 78}, ZANPopoverEdgeTop, 59},
        Placement{"RightWhenNothingElse", kAny, {20, 240}, {10, 201, 118, 78}, ZANPopoverEdgeLeft, 39},
        // Near the left side the popover slides right by 13 (within 35) and the offset follows.
        Placement{"SlidesRightWithinReach", kDown, {50, 240}, {5, 172, 118, 78}, ZANPopoverEdgeBottom, 72},
        Placement{"SlidesLeftWithinReach", kDown, {270, 240}, {197, 172, 118, 78}, ZANPopoverEdgeBottom, 44},
        // A slide of 43 is beyond the reach: no direction fits, no arrow, origin at the point.
        Placement{"SlideBeyondReachRejects", kDown, {20, 240}, {20, 240, 118, 78}, ZANPopoverEdgeNone, 0},
        Placement{"NoDirectionsAllowed", 0, {400, 470}, {197, 397, 118, 78}, ZANPopoverEdgeNone, 0},
        Placement{"OnlyUpWithoutRoomBelow", kUp, {160, 460}, {160, 397, 118, 78}, ZANPopoverEdgeNone, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// pointAtRect chooses a point on the rectangle's side that matches the direction. For (150, 200,
// 20, 20) pointing down, that point is the top centre (160, 200). For (150, 10, 20, 20) pointing
// up, it is the bottom centre (160, 30).
TEST_F(ZANPopoverViewTest, PointingAtARectangleTriesEachSideThenTheCentre) {
  auto view = popover();
  view->pointAtRect({150, 200, 20, 20}, kAny);
  EXPECT_EQ(view->arrowEdge(), ZANPopoverEdgeBottom);
  EXPECT_EQ(view->point(), (Point{160, 200})) << "down points at the top centre";
  view->pointAtRect({150, 10, 20, 20}, kRight | kUp);
  EXPECT_EQ(view->arrowEdge(), ZANPopoverEdgeTop) << "right has no room, up points at the bottom centre";
  EXPECT_EQ(view->point(), (Point{160, 30}));
  // Only up and no room below the rectangle: the centre is tried, then no arrow at the centre.
  view->pointAtRect({150.4, 440.4, 20, 20}, kUp);
  EXPECT_EQ(view->arrowEdge(), ZANPopoverEdgeNone);
  EXPECT_EQ(view->point(), (Point{160, 450}));
  EXPECT_EQ(view->frame(), (Rect{160, 397, 118, 78}));
}

// The anchor at (40, 50) inside the holder at (100, 200) is at (140, 250, 20, 20) in the area. The
// offset (10, 0) moves it to (150, 250). Pointing down aims at its top centre, (160, 250).
TEST_F(ZANPopoverViewTest, PointingAtAViewUsesItsBoundsInTheSuperviewMovedByTheOffset) {
  auto view = popover();
  auto anchor = std::make_shared<platform::ui::View>(Rect{40, 50, 20, 20});
  auto holder = std::make_shared<platform::ui::View>(Rect{100, 200, 100, 100});
  holder->addSubview(anchor);
  area->addSubview(holder);
  view->pointAtView(anchor, platform::ui::Size{10, 0}, kDown);
  EXPECT_EQ(view->point(), (Point{160, 250}));
}

// A 600-point content gives a frame taller than the area, so its height is cut to the area's 480
// and its top sits at the 5-point margin.
TEST_F(ZANPopoverViewTest, AFrameTallerThanTheSuperviewIsCutToItsHeight) {
  auto view = popover(600);
  view->showAtPoint({100, 100}, 0);
  EXPECT_EQ(view->frame().height(), 480);
  EXPECT_EQ(view->frame().minY(), 5);
}

TEST_F(ZANPopoverViewTest, TheArrowIsDrawnWhereTheOffsetSays) {
  // The three points give a centred arrow and the two slid cases from the table. Each arrow must
  // be red one point right of its point and 4 points above the frame's bottom, and not red 20
  // points to either side.
  for (const Point point : {Point{160, 240}, Point{50, 240}, Point{270, 240}}) {
    auto view = popover();
    view->showAtPoint(point, kDown);
    area->layoutIfNeeded();
    const auto picture = platform::ui::pictureOfView(*area).value();
    const double tipY = view->frame().maxY() - 4;
    EXPECT_TRUE(isArrowRed(pixelAt(picture, point.x + 1, tipY))) << "arrow under x " << point.x;
    EXPECT_FALSE(isArrowRed(pixelAt(picture, point.x - 20, tipY)));
    EXPECT_FALSE(isArrowRed(pixelAt(picture, point.x + 20, tipY)));
    // Each popover is removed after its picture, so the next picture holds only the next popover.
    view->removeFromSuperview();
  }
}

// The point (160, 30) gets a right-edge arrow, as in the table. Its tip is checked 4 points inside
// the frame's right side, at y 31 (red) and at y 60 (not red).
TEST_F(ZANPopoverViewTest, ASideArrowIsDrawnAtThePointToo) {
  auto view = popover();
  view->showAtPoint({160, 30}, kAny);
  ASSERT_EQ(view->arrowEdge(), ZANPopoverEdgeRight);
  area->layoutIfNeeded();
  const auto picture = platform::ui::pictureOfView(*area).value();
  const double tipX = view->frame().maxX() - 4;
  EXPECT_TRUE(isArrowRed(pixelAt(picture, tipX, 31)));
  EXPECT_FALSE(isArrowRed(pixelAt(picture, tipX, 60)));
}

// Without arrow pieces, arrowRoom and contentInsets are zero, so the frame is the bare 100 x 60
// content. The bottom edge is still chosen, but no red is drawn at the tip.
TEST_F(ZANPopoverViewTest, MissingArrowPiecesLeaveTheArrowUndrawnButThePlacementStands) {
  auto view = popover(60, false);
  EXPECT_EQ(view->arrowRoom(), (platform::ui::EdgeInsets{0, 0, 0, 0})) << "never negative";
  EXPECT_EQ(view->contentInsets(), (platform::ui::EdgeInsets{0, 0, 0, 0}));
  view->showAtPoint({160, 240}, kDown);
  EXPECT_EQ(view->arrowEdge(), ZANPopoverEdgeBottom);
  EXPECT_EQ(view->frame(), (Rect{111, 190, 100, 60}));
  area->layoutIfNeeded();
  const auto picture = platform::ui::pictureOfView(*area).value();
  EXPECT_FALSE(isArrowRed(pixelAt(picture, 161, 248)));
}

// arrowDirection turns the chosen edge back into a single direction. The point (20, 20) fits no
// direction, so it reports 0.
TEST_F(ZANPopoverViewTest, TheArrowEdgeIsReportedAsADirection) {
  auto view = popover();
  const std::pair<Point, ZANPopoverArrowDirection> cases[] = {
      {{160, 240}, kDown}, {{160, 30}, kRight}, {{100, 20}, kUp}, {{20, 240}, kLeft}, {{20, 20}, 0}};
  for (const auto& [point, direction] : cases) {
    view->showAtPoint(point, kAny);
    EXPECT_EQ(view->arrowDirection(), direction);
  }
}

// --- The background view -------------------------------------------------------------------------------

class BackgroundArrow : public ZANPopoverViewTest,
                        public ::testing::WithParamInterface<std::pair<ZANPopoverArrowDirection, ZANPopoverEdge>> {};

// Only the four single directions give an edge; up | down and Unknown give none. In the frame (20,
// 20, 200, 100), the centre is x 120 and y 70. The tips are checked 2 to 3 points inside the
// middle of each side, and only the chosen side may be red.
TEST_P(BackgroundArrow, OnlyASingleDirectionGetsAnArrowCentredAtOffsetZero) {
  const auto [direction, edge] = GetParam();
  auto background = ZANUIPopoverBackgroundView::make({20, 20, 200, 100}, fixtureImages());
  area->addSubview(background);
  background->setArrowDirection(direction);
  background->setArrowOffset(0);
  EXPECT_EQ(background->arrowEdge(), edge);
  area->layoutIfNeeded();
  const auto picture = platform::ui::pictureOfView(*area).value();
  const Point tips[] = {{120, 22}, {120, 117}, {22, 70}, {217, 70}};  // top, bottom, left, right
  const ZANPopoverEdge edges[] = {ZANPopoverEdgeTop, ZANPopoverEdgeBottom, ZANPopoverEdgeLeft, ZANPopoverEdgeRight};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(isArrowRed(pixelAt(picture, tips[i].x, tips[i].y)), edges[i] == edge) << "side " << i;
  // The body is white.
  const auto body = pixelAt(picture, 120, 70);
  // A sum of 3 * 255 means that red, green and blue are each at full value, which is white.
  EXPECT_EQ(body.r + body.g + body.b, 3 * 255);
}

INSTANTIATE_TEST_SUITE_P(Directions, BackgroundArrow,
                         ::testing::Values(std::pair{kUp, ZANPopoverEdgeTop}, std::pair{kDown, ZANPopoverEdgeBottom},
                                           std::pair{kLeft, ZANPopoverEdgeLeft}, std::pair{kRight, ZANPopoverEdgeRight},
                                           std::pair{kUp | kDown, ZANPopoverEdgeNone},
                                           std::pair{ZANPopoverArrowDirectionUnknown, ZANPopoverEdgeNone}));

// With an offset of 40, the up arrow is red at x 160 rather than at the centre x of 120, so the
// offset is measured from the edge's centre.
TEST_F(ZANPopoverViewTest, TheBackgroundArrowMovesWithTheOffset) {
  auto background = ZANUIPopoverBackgroundView::make({20, 20, 200, 100}, fixtureImages());
  area->addSubview(background);
  background->setArrowDirection(kUp);
  background->setArrowOffset(40);
  area->layoutIfNeeded();
  const auto picture = platform::ui::pictureOfView(*area).value();
  EXPECT_TRUE(isArrowRed(pixelAt(picture, 160, 22)));
  EXPECT_FALSE(isArrowRed(pixelAt(picture, 120, 22)));
}

// The class-level answers come from the top arrow image: arrowBase is its width and the top
// content inset is its height minus 7. arrowHeight is 0, and the None edge gives no image.
TEST_F(ZANPopoverViewTest, TheBackgroundClassAnswersFromTheDialogsPieces) {
  const auto top = ZANUIPopoverBackgroundView::imageForEdge(ZANPopoverEdgeTop, true);
  ASSERT_TRUE(top);
  EXPECT_EQ(ZANUIPopoverBackgroundView::arrowBase(), top->size().width);
  EXPECT_EQ(ZANUIPopoverBackgroundView::contentViewInsets().top, top->size().height - 7);
  EXPECT_EQ(ZANUIPopoverBackgroundView::arrowHeight(), 0);
  EXPECT_FALSE(ZANUIPopoverBackgroundView::wantsDefaultContentAppearance());
  EXPECT_FALSE(ZANUIPopoverBackgroundView::imageForEdge(ZANPopoverEdgeNone, false));
}

}  // namespace
