// The side view's content view, its sign-in header and button, and the profile list's text cell.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/ui/touch/tests/touch_fixtures.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Panel/SideView/ZANSideViewItemCell.h"
#include "uikit/Panel/SideView/tests/SideViewTestSupport.h"
#include "uikit/Panel/SideViewContent/ZANSideViewContentView.h"
#include "uikit/Panel/SideViewContent/ZANSideViewTextCell.h"
#include "uikit/Panel/ZANResourcesPanel.h"

namespace {

using platform::ui::Rect;

// The options act as two flags: 1 shows the carousel, 2 the header, 3 both. The list fills what is
// left of 568 below them; with 3 it starts at header + 152 and is 568 - header - 152 high.
TEST(ZANSideViewContentViewTest, DisplayOptionsStackHeaderCarouselAndList) {
  (void)kit_test::kMainBundleSet;
  // The header's expected height comes from ZANHeaderMinHeight, so the cases track it and are not
  // fixed numbers.
  const double header = ZANHeaderMinHeight();
  struct Case {
    ZANSideViewDisplayOptions options;
    bool headerShown, carouselShown;
    Rect headerFrame, carouselFrame, listFrame;
  } cases[] = {
      {0, false, false, {}, {}, {0, 0, 320, 568}},
      {1, false, true, {}, {0, 0, 320, 152}, {0, 152, 320, 416}},
      {2, true, false, {0, 0, 320, header}, {}, {0, header, 320, 568 - header}},
      {3, true, true, {0, 0, 320, header}, {0, header, 320, 152}, {0, header + 152, 320, 568 - header - 152}},
  };
  for (const auto& c : cases) {
    // Each failure is tagged with the options value of its case.
    SCOPED_TRACE(c.options);
    auto view = ZANSideViewContentView::make({0, 0, 320, 568});
    view->setDisplayOptions(c.options);
    view->layoutIfNeeded();
    EXPECT_EQ(view->headerButton()->isHidden(), !c.headerShown);
    EXPECT_EQ(view->carouselView()->isHidden(), !c.carouselShown);
    // A hidden view's frame is not checked, since only the shown ones have a defined place.
    if (c.headerShown) {
      EXPECT_EQ(view->headerButton()->frame(), c.headerFrame);
    }
    if (c.carouselShown) {
      EXPECT_EQ(view->carouselView()->frame(), c.carouselFrame);
    }
    EXPECT_EQ(view->collectionView()->frame(), c.listFrame);
  }
}

TEST(ZANSideViewContentViewTest, TheSameDisplayOptionsAgainRunNoLayoutPass) {
  auto view = ZANSideViewContentView::make({0, 0, 320, 568});
  view->setDisplayOptions(3);
  view->layoutIfNeeded();
  // Setting the value the view already has must not dirty the layout; a different value must.
  view->setDisplayOptions(3);
  EXPECT_FALSE(view->needsLayout());
  view->setDisplayOptions(1);
  EXPECT_TRUE(view->needsLayout());
  view->layoutIfNeeded();
  // Back to a hidden header: it hides again.
  EXPECT_TRUE(view->headerButton()->isHidden());
}

// Checks how the list is set up and the fixed order of the three subviews (list, carousel,
// header), so a change to that order fails here.
TEST(ZANSideViewContentViewTest, MakesTheListAndStacksItsSubviews) {
  auto view = ZANSideViewContentView::make({0, 0, 320, 568});
  const auto& list = view->collectionView();
  EXPECT_EQ(list->collectionViewLayout(), view->collectionViewLayout());
  EXPECT_EQ(list->accessibilityIdentifier(), "ZANSidePanelAccessibilityIdentifier");
  EXPECT_TRUE(list->alwaysBounceVertical());
  EXPECT_EQ(view->collectionViewLayout()->sectionInset(), (platform::ui::EdgeInsets{0, 0, 8, 0}));
  EXPECT_EQ(view->collectionViewLayout()->minimumLineSpacing(), 0);
  EXPECT_EQ(view->collectionViewLayout()->minimumInteritemSpacing(), 0);
  ASSERT_EQ(view->subviews().size(), 3u);
  EXPECT_EQ(view->subviews()[0], list);
  EXPECT_EQ(view->subviews()[1], view->carouselView());
  EXPECT_EQ(view->subviews()[2], view->headerButton());
  EXPECT_TRUE(view->inkTouchController()->delayResponseToTouch());
}

TEST(ZANSideViewSignInHeaderTest, ShowsTheSignInButtonOnTheGroupsRegularTone) {
  auto header = ZANSideViewSignInHeader::make({0, 0, 320, 76});
  EXPECT_EQ(header->backgroundColor(), KRVColorGroup::zantorBlueColors()->regularColor());
  const auto& button = header->signInButton();
  ASSERT_EQ(header->subviews().size(), 1u);
  EXPECT_EQ(header->subviews().front(), button);
  EXPECT_EQ(button->accessibilityIdentifier(), "ZANSignInButtonAccessiblityIdentifier");
  // The kit button shows titles upper-cased and tells the title as set to a screen reader.
  EXPECT_EQ(button->title(platform::ui::kControlStateNormal), "SIGN IN");
  EXPECT_EQ(button->accessibilityLabel(), ZANResourcesPanel::panelSignInString());
  EXPECT_TRUE(button->image(platform::ui::kControlStateNormal).has_value());
  EXPECT_EQ(button->contentHorizontalAlignment(), platform::ui::ContentHorizontalAlignment::Left);
  header->layoutIfNeeded();
  // After layout the sign-in button covers the whole header.
  EXPECT_EQ(button->frame(), header->bounds());

  // A group passed to make sets the background to that group's regular tone.
  auto red = ZANSideViewSignInHeader::make({0, 0, 320, 76}, KRVColorGroup::zantorRedColors());
  EXPECT_EQ(red->backgroundColor(), KRVColorGroup::zantorRedColors()->regularColor());
}

// The title starts at max(0, 72 - image width): no image gives 72, a 24-wide image 48, and 72 or
// 90 wide both clamp to 0. The rect keeps the content rect's y of 10 and height of 56, and its
// width is 320 minus that start.
TEST(ZANSideViewSignInButtonTest, TitleStartsSeventyTwoPointsInCountingTheImage) {
  struct Case {
    double imageWidth;  // 0: no image
    double titleX;
  } cases[] = {{0, 72}, {24, 48}, {72, 0}, {90, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.imageWidth);
    // Built with a null color group, since only the title rect is under test.
    auto button = ZANSideViewSignInButton::flatButtonWithColorGroup(nullptr);
    if (c.imageWidth > 0) {
      button->setImage(side_view_test::picture({c.imageWidth, 24}, platform::ui::Color::white(0.5)),
                       platform::ui::kControlStateNormal);
    }
    const Rect title = button->titleRectForContentRect({0, 10, 320, 56});
    EXPECT_EQ(title, (Rect{c.titleX, 10, 320 - c.titleX, 56}));
  }
}

// With no picture the text starts at 24; with a 24-wide picture at 24 + 24 + 24 = 72. In both
// cases the width is 320 - x - 24, and the 24 by 24 picture sits at y floor((48 - 24) / 2) = 12.
TEST(ZANSideViewTextCellTest, TextStartsAt24OrAfterTheImage) {
  struct Case {
    bool withImage;
    double textX;
  } cases[] = {{false, 24}, {true, 72}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.withImage);
    auto cell = ZANSideViewTextCell::make({0, 0, 320, 48});
    cell->setTitle("Manage accounts");
    if (c.withImage) cell->setImage(side_view_test::picture({24, 24}, platform::ui::Color::white(0.3)));
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->imageView()->isHidden(), !c.withImage);
    if (c.withImage) {
      EXPECT_EQ(cell->imageView()->frame(), (Rect{24, 12, 24, 24}));
    }
    const Rect text = cell->textLabel()->frame();
    EXPECT_EQ(text.origin.x, c.textX);
    EXPECT_EQ(text.size.width, 320 - c.textX - 24);
    EXPECT_GT(text.size.height, 0);
    EXPECT_LE(text.size.height, 48);
    // The label is centred vertically and rounded down, as the cell's layout does.
    EXPECT_EQ(text.origin.y, std::floor((48 - text.size.height) / 2));
    EXPECT_EQ(cell->accessibilityLabel(), "Manage accounts");
    EXPECT_EQ(cell->accessibilityTraits(), platform::ui::kAccessibilityTraitButton);
  }
  // Dropping the image hides it and moves the text back.
  auto cell = ZANSideViewTextCell::make({0, 0, 320, 48});
  cell->setImage(side_view_test::picture({24, 24}, platform::ui::Color::white(0.3)));
  cell->layoutIfNeeded();
  // Clearing the picture must dirty the layout so that the next pass moves the text back to 24.
  cell->setImage(std::nullopt);
  EXPECT_TRUE(cell->needsLayout());
  cell->layoutIfNeeded();
  EXPECT_TRUE(cell->imageView()->isHidden());
  EXPECT_EQ(cell->textLabel()->frame().origin.x, 24);
}

// Two sections of two 48-point rows; each section ends in the layout's 8-point inset, the gap
// between rows 96 and 104 of the list.
class TwoSections : public platform::ui::CollectionViewDataSource {
 public:
  // With 48-point rows, section 0 spans y 0 to 96 and section 1 spans 104 to 200, leaving y 200 to
  // 480 empty.
  int numberOfSectionsInCollectionView(platform::ui::CollectionView&) override { return 2; }
  int numberOfItemsInSection(platform::ui::CollectionView&, int) override { return 2; }
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAtIndexPath(platform::ui::CollectionView& list,
                                                                           platform::ui::IndexPath path) override {
    auto cell = std::static_pointer_cast<ZANSideViewItemCell>(
        list.dequeueReusableCellWithReuseIdentifier(kZANSideViewItemCellReuseIdentifier, path));
    // Each row gets only a title, "Row n", and no picture.
    cell->updateCellWithItem(ZANSideViewItem::sideViewItemWithTitle("Row " + std::to_string(path.row), std::nullopt));
    return cell;
  }
};

class ZANSideViewContentViewInkTest : public platform::ui::testing::TouchTest {
 protected:
  // A 320 by 480 content view in the test window, with every item forced to 320 by 48.
  void SetUp() override {
    TouchTest::SetUp();
    view = ZANSideViewContentView::make({0, 0, 320, 480});
    window->addSubview(view);
    view->collectionViewLayout()->setItemSize({320, 48});
    view->collectionView()->registerCellClass(kZANSideViewItemCellReuseIdentifier,
                                              [] { return ZANSideViewItemCell::make(); });
    view->collectionView()->setDataSource(source);
    // The content view is laid out before its list, so the list has its frame before it places
    // cells for the touch tests.
    view->layoutIfNeeded();
    view->collectionView()->layoutIfNeeded();
  }
  // Starts a touch, advances the test clock 0.11 seconds so the content view's delayed touch
  // response can come due, then runs the main loop until a block queued afterwards has run.
  void touchAndWait(platform::ui::Point point) {
    inject(platform::ui::TouchSequence().began(0, point, at(0)));
    clock().advance(0.11);
    bool reached = false;
    platform::MainQueue::instance()->async([&] { reached = true; });
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return reached; }));
  }
  // Adds up the ripples in the four rows' ink layers; a row with no cell returned adds nothing.
  std::size_t ripplesInRows() {
    std::size_t count = 0;
    for (int section = 0; section < 2; ++section) {
      for (int row = 0; row < 2; ++row) {
        auto cell = std::dynamic_pointer_cast<ZANSideViewCell>(view->collectionView()->cellForItemAtIndexPath({section, row}));
        if (cell) count += cell->inkView()->inkLayer().ripples().size();
      }
    }
    return count;
  }

  std::shared_ptr<ZANSideViewContentView> view;
  std::shared_ptr<TwoSections> source = std::make_shared<TwoSections>();
};

TEST_F(ZANSideViewContentViewInkTest, ATouchOnARowInksThatRow) {
  // y 60 falls in section 0, row 1 (y 48 to 96).
  touchAndWait({100, 60});
  auto cell = std::dynamic_pointer_cast<ZANSideViewCell>(view->collectionView()->cellForItemAtIndexPath({0, 1}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->inkView()->inkLayer().ripples().size(), 1u);
  EXPECT_EQ(ripplesInRows(), 1u);
  // The touch is ended so no touch stays open at the end of the test.
  inject(platform::ui::TouchSequence().ended(0, {100, 60}, at(0.2)));
}

TEST_F(ZANSideViewContentViewInkTest, ATouchBetweenRowsDrawsNoInk) {
  // y 100 falls in the 8-point gap after section 0 (96 to 104), and y 400 falls below the last
  // row, which ends at 200.
  for (platform::ui::Point point : {platform::ui::Point{100, 100}, platform::ui::Point{100, 400}}) {
    SCOPED_TRACE(point.y);
    // First confirms that no row is hit at the point, so the ink check really tests a touch
    // between rows.
    EXPECT_EQ(view->collectionView()->indexPathForItemAtPoint(point), std::nullopt);
    touchAndWait(point);
    EXPECT_EQ(ripplesInRows(), 0u);
    inject(platform::ui::TouchSequence().ended(0, point, at(0.2)));
  }
}

}  // namespace
