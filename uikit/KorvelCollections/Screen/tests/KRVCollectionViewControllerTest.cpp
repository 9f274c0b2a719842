// The list screen's controller: one collection view however it is first asked for, row sizes with
// the appearance padding and inlay gaps, selection in single and multiple lists, the Delete bar and
// the hint bar of editing, and ink only for rows of ink style 0.
#include <gtest/gtest.h>

#include "uikit/KorvelCollections/KRVCollectionViewCell.h"
#include "uikit/KorvelCollections/KRVCollectionViewFlowLayout.h"
#include "uikit/KorvelCollections/Screen/tests/KorvelScreenFixture.h"
#include "platform/ui/window/window.h"
#include "uikit/Navigation/ZANNavigationScreen.h"

namespace {

using korvel_test::row;
using korvel_test::ScreenFixture;
using platform::ui::IndexPath;
using platform::ui::Size;

// Checks the list screen's controller on small lists built from threeRows: a section whose first
// element is empty, followed by the titled rows One, Two and Three. Most tests wrap those elements
// in a ScreenFixture, ask the controller's sizing, spacing and selection methods directly, and use
// f.style() to change appearance settings between questions. EditingFixture turns on editing and
// item swiping. Its edit switches editing without animation and settles briefly, and settle is
// called wherever time must pass before the Delete bar, the hint bar or the content inset are
// read. Deletions are observed through the notices the screen records and the titles the model
// still holds.
std::vector<KRVSectionedElement> threeRows() { return {"", row("One"), row("Two"), row("Three")}; }

TEST(KRVCollectionViewController, ThePrimaryScrollViewIsTheOneCollectionViewTheViewShows) {
  auto screen = std::make_shared<KRVCollectionViewController>();
  // A fresh screen has not made its collection view yet; asking for the primary scroll view makes
  // it without loading the screen's own view.
  EXPECT_FALSE(screen->isCollectionViewLoaded());
  const auto scrollView = screen->navigationPrimaryScrollView();
  ASSERT_TRUE(screen->isCollectionViewLoaded());
  EXPECT_EQ(scrollView, screen->collectionView());
  EXPECT_FALSE(screen->isViewLoaded());
  // The navigation kit finds it, and loading the view adds that same view once.
  EXPECT_EQ(ZANNavigationGetPrimaryScrollView(screen), scrollView);
  // Loading the view through view() puts the collection view that already exists into it exactly
  // once, framed to the view's bounds.
  const auto& subviews = screen->view()->subviews();
  EXPECT_EQ(std::count(subviews.begin(), subviews.end(), scrollView), 1);
  EXPECT_EQ(scrollView->frame(), screen->view()->bounds());
  // Its layout is the kit's, made when the view was.
  EXPECT_NE(std::dynamic_pointer_cast<KRVCollectionViewFlowLayout>(screen->layout()), nullptr);
}

TEST(KRVCollectionViewController, ClearingTheSelectionOnAppearanceIsTheViewsDefault) {
  auto screen = std::make_shared<KRVCollectionViewController>();
  screen->setModel(std::make_shared<KRVCollectionViewModel>(threeRows(), std::weak_ptr<KRVCollectionViewModelDelegate>{}));
  // Set to false before loading, the setting is turned back on when the view loads.
  screen->setClearsSelectionOnViewWillAppear(false);
  screen->loadViewIfNeeded();
  EXPECT_TRUE(screen->clearsSelectionOnViewWillAppear());

  screen->collectionView()->selectItemAtIndexPath(IndexPath::forItem(1, 0), false, {});
  // With clearing on, appearing again empties the one selection.
  screen->viewWillAppear(false);
  EXPECT_TRUE(screen->collectionView()->indexPathsForSelectedItems().empty());

  // Set after loading, false holds, and the selection survives the next appearance.
  screen->setClearsSelectionOnViewWillAppear(false);
  screen->collectionView()->selectItemAtIndexPath(IndexPath::forItem(1, 0), false, {});
  screen->viewWillAppear(false);
  EXPECT_EQ(screen->collectionView()->indexPathsForSelectedItems().size(), 1u);
}

TEST(KRVCollectionViewController, KeyboardHandlingFollowsTheSettingOnceTheViewIsLoaded) {
  auto screen = std::make_shared<KRVCollectionViewController>();
  screen->setRespondsToKeyboardEvents(true);
  EXPECT_FALSE(zan_keyboardManager(*screen->collectionView()));  // no view yet: nothing to attach to
  screen->loadViewIfNeeded();
  // The keyboard manager is attached when the view is about to appear, with the screen as its
  // delegate. After that, turning the setting off and on detaches and reattaches it at once, and
  // disappearing detaches it.
  screen->viewWillAppear(false);
  ASSERT_TRUE(zan_keyboardManager(*screen->collectionView()));
  EXPECT_EQ(zan_keyboardManager(*screen->collectionView())->delegate(), screen);
  screen->setRespondsToKeyboardEvents(false);
  EXPECT_FALSE(zan_keyboardManager(*screen->collectionView()));
  screen->setRespondsToKeyboardEvents(true);
  EXPECT_TRUE(zan_keyboardManager(*screen->collectionView()));
  screen->viewWillDisappear(false);
  EXPECT_FALSE(zan_keyboardManager(*screen->collectionView()));
}

TEST(KRVCollectionViewController, ARowIsItsSectionsWidthByItsContentsHeight) {
  ScreenFixture f(threeRows());
  auto& layout = *f.view().collectionViewLayout();
  // The fixture's list is 320 wide, and a plain row's content is 40 tall.
  EXPECT_EQ(f.screen->sizeForItemAtIndexPath(f.view(), layout, IndexPath::forItem(0, 0)), (Size{320, 40}));
  // Room for the first appearance's slide while it waits.
  f.style().setShouldAnimateCellsOnAppearance(true);
  EXPECT_EQ(f.screen->sizeForItemAtIndexPath(f.view(), layout, IndexPath::forItem(0, 0)), (Size{320, 60}));
}

TEST(KRVCollectionViewController, WithoutAModelSizesComeFromTheLayout) {
  auto screen = std::make_shared<KRVCollectionViewController>();
  auto flow = std::make_shared<KRVCollectionViewFlowLayout>();
  // With only a layout set and no model, item and header sizes come from the flow layout, the
  // footer falls back to zero, and no row can be edited.
  flow->setItemSize({100, 30});
  flow->setHeaderReferenceSize({100, 12});
  screen->setLayout(flow);
  auto& view = *screen->collectionView();
  EXPECT_EQ(screen->sizeForItemAtIndexPath(view, *flow, IndexPath::forItem(0, 0)), (Size{100, 30}));
  EXPECT_EQ(screen->referenceSizeForHeaderInSection(view, *flow, 0), (Size{100, 12}));
  EXPECT_EQ(screen->referenceSizeForFooterInSection(view, *flow, 0), (Size{0, 0}));
  EXPECT_FALSE(screen->canEditItemAtIndexPath(IndexPath::forItem(0, 0)));
}

TEST(KRVCollectionViewController, InlaidRowsGrowByTheGapsToTheirNeighbours) {
  struct Case {
    const char* name;
    bool header;
    int items;
    std::vector<int> inlaid;
    int asked;
    double height;
  };
  // Each height is the row's 40 plus its gaps: 8 next to a header or a plain row, 4 between two
  // inlaid rows, and none at the section's open ends. A plain row never grows. Example: the first
  // of two rows with no header gets 40 + 0 above + 8 below = 48.
  const Case cases[] = {
      {"first of two, no header, the next plain", false, 2, {0}, 0, 40 + 0 + 8},
      {"first under a header", true, 2, {0}, 0, 40 + 8 + 8},
      {"middle between two inlaid rows", false, 3, {0, 1, 2}, 1, 40 + 4 + 4},
      {"the only row without header or footer", false, 1, {0}, 0, 40},
      {"a plain row", false, 3, {0}, 1, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<KRVSectionedElement> elements;
    // The first element stands for the section header, and an empty one means the section has
    // none.
    if (c.header) elements.push_back(korvel_test::headerRow("Header"));
    else elements.push_back("");
    for (int i = 0; i < c.items; ++i) elements.push_back(row("Row " + std::to_string(i)));
    ScreenFixture f(elements);
    f.style().setAllowsItemInlay(true);
    // Multiple inlays must be allowed for the middle case, which inlays all three rows.
    f.style().setAllowsMultipleItemInlays(true);
    for (int item : c.inlaid) f.style().applyInlayToItemAtIndexPath(IndexPath::forItem(item, 0), false);
    auto& layout = *f.view().collectionViewLayout();
    EXPECT_EQ(f.screen->sizeForItemAtIndexPath(f.view(), layout, IndexPath::forItem(c.asked, 0)), (Size{320, c.height}));
  }
}

// Notes the item attributes the layout answers while a row's size is asked.
class AttributesWatchingScreen : public KRVCollectionViewController {
 public:
  // Records the minY of the attributes the layout already holds for this index path, or -1 when it
  // holds none, and then answers the size as usual.
  Size sizeForObject(const Object& object, IndexPath indexPath) override {
    const auto attributes = collectionView()->collectionViewLayout()->layoutAttributesForItemAtIndexPath(indexPath);
    seen.push_back(attributes ? attributes->frame().minY() : -1);
    return KRVCollectionViewController::sizeForObject(object, indexPath);
  }
  std::vector<double> seen;
};

TEST(KRVCollectionViewController, SizesAskedDuringALayoutPassSeeThePreviousPass) {
  // Time is kept by hand for the duration of the test and returned to real time at its end.
  kit_test::clock().useManualTime(1000);
  auto window = std::make_shared<platform::ui::Window>(platform::ui::Rect{0, 0, 320, 480});
  auto screen = std::make_shared<AttributesWatchingScreen>();
  screen->setModel(std::make_shared<KRVCollectionViewModel>(threeRows(), screen));
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  // The first pass has nothing before it.
  EXPECT_EQ(screen->seen, (std::vector<double>{-1, -1, -1}));
  screen->seen.clear();
  // After an invalidation the sizes are asked again, and each row sees the frame from the pass
  // before: rows 40 tall at y 0, 40 and 80.
  screen->collectionView()->collectionViewLayout()->invalidateLayout();
  window->layoutIfNeeded();
  EXPECT_EQ(screen->seen, (std::vector<double>{0, 40, 80}));
  window->setHidden(true);
  kit_test::clock().useRealTime();
}

TEST(KRVCollectionViewController, AGridSpacesItsLinesByTheGridPadding) {
  ScreenFixture f(threeRows());
  auto& layout = *f.view().collectionViewLayout();
  // A list puts no spacing between lines and a grid spaces them by 4, but a layout that is not the
  // kit's gets 0 even in grid style.
  EXPECT_EQ(f.screen->minimumLineSpacingForSectionAtIndex(f.view(), layout, 0), 0.0);
  f.style().setCellLayoutType(KRVCollectionViewCellLayoutTypeGrid);
  EXPECT_EQ(f.screen->minimumLineSpacingForSectionAtIndex(f.view(), layout, 0), 4.0);
  platform::ui::CollectionViewFlowLayout plain;
  EXPECT_EQ(f.screen->minimumLineSpacingForSectionAtIndex(f.view(), plain, 0), 0.0);
}

TEST(KRVCollectionViewController, ATapOnTheSelectedRowOfASingleSelectionListKeepsIt) {
  ScreenFixture f(threeRows());
  // In a single selection list, a second tap on the selected row keeps it selected, while a tap on
  // another row moves the selection there.
  f.view().tapItemAtIndexPath(IndexPath::forItem(1, 0));
  f.view().tapItemAtIndexPath(IndexPath::forItem(1, 0));
  EXPECT_EQ(f.view().indexPathsForSelectedItems(), (std::vector<IndexPath>{IndexPath::forItem(1, 0)}));
  f.view().tapItemAtIndexPath(IndexPath::forItem(2, 0));
  EXPECT_EQ(f.view().indexPathsForSelectedItems(), (std::vector<IndexPath>{IndexPath::forItem(2, 0)}));
}

TEST(KRVCollectionViewController, WhileEditingOnlyRowsTheModelLetsBeEditedAndSelectedAreSelectable) {
  ScreenFixture f(threeRows());
  EXPECT_TRUE(f.screen->shouldSelectItemAtIndexPath(f.view(), IndexPath::forItem(0, 0)));
  f.view().setAllowsEditing(true);
  f.view().setEditing(true);
  EXPECT_TRUE(f.screen->shouldSelectItemAtIndexPath(f.view(), IndexPath::forItem(0, 0)));
  // While editing, the model's permission to edit decides selection, so once editing is disallowed
  // the same row can no longer be selected.
  f.view().setAllowsEditing(false);  // the model now refuses editing
  EXPECT_FALSE(f.screen->shouldSelectItemAtIndexPath(f.view(), IndexPath::forItem(0, 0)));
}

// Editing a list of three rows that may be swiped away.
struct EditingFixture : ScreenFixture {
  EditingFixture() : ScreenFixture(threeRows()) {
    view().setAllowsEditing(true);
    view().setAllowsSwipeToDismissItem(true);
  }
  void edit(bool editing) {
    view().setEditing(editing, false);
    // The short settle lets the editing change finish before the tests read the bars.
    settle(0.1);
  }
  double bottomInset() { return view().contentInset().bottom; }
};

TEST(KRVCollectionViewController, TheDeleteBarComesWithTheFirstSelectionAndLiftsTheContent) {
  EditingFixture f;
  f.edit(true);
  ASSERT_TRUE(f.screen->headerInfoBar());
  // Entering editing makes the hint bar but does not lift the content.
  EXPECT_EQ(f.bottomInset(), 0);

  f.view().tapItemAtIndexPath(IndexPath::forItem(0, 0));
  f.settle(0.5);
  ASSERT_TRUE(f.screen->footerInfoBar());
  EXPECT_TRUE(f.screen->footerInfoBar()->isVisible());
  // The Delete bar lifts the content by 48 points through the bottom inset.
  EXPECT_EQ(f.bottomInset(), 48);

  f.view().tapItemAtIndexPath(IndexPath::forItem(2, 0));
  f.settle(0.5);
  EXPECT_EQ(f.bottomInset(), 48);  // a second selection changes nothing

  // Deselecting both rows hides the bar and gives the inset back.
  f.view().tapItemAtIndexPath(IndexPath::forItem(0, 0));
  f.view().tapItemAtIndexPath(IndexPath::forItem(2, 0));
  f.settle(0.5);
  EXPECT_FALSE(f.screen->footerInfoBar()->isVisible());
  EXPECT_EQ(f.bottomInset(), 0);
}

TEST(KRVCollectionViewController, TheDeleteBarRemovesTheSelectedRowsInOneBatch) {
  EditingFixture f;
  f.edit(true);
  f.view().tapItemAtIndexPath(IndexPath::forItem(0, 0));
  f.view().tapItemAtIndexPath(IndexPath::forItem(2, 0));
  f.settle(0.5);
  ASSERT_TRUE(f.screen->footerInfoBar());

  // The rows leave the model at once, but the screen is told only after the batch has been shown.
  // The notice names the index paths as they were before the deletion.
  f.screen->footerInfoBar()->handleTapGesture();
  EXPECT_EQ(f.model->numberOfItemsInSection(0), 1);
  EXPECT_TRUE(f.screen->notices.empty());  // told once the batch has been shown
  f.settle(1);
  EXPECT_EQ(f.screen->notices, (std::vector<std::string>{"didDelete (0,0) (0,2)"}));
  // Taking rows 0 and 2 away from One, Two, Three leaves Two first.
  EXPECT_EQ(std::dynamic_pointer_cast<ZANTextContentViewObject>(f.model->itemAtIndexPath(IndexPath::forItem(0, 0)))->title(),
            std::optional<std::string>("Two"));
  EXPECT_FALSE(f.screen->footerInfoBar()->isVisible());
  EXPECT_EQ(f.bottomInset(), 0);
}

TEST(KRVCollectionViewController, ADeleteAskedForWhileABatchRunsWaitsForIt) {
  struct Case {
    const char* name;
    std::vector<int> selected;
    std::function<void(EditingFixture&)> taps;
    std::vector<std::string> notices;
    std::vector<std::string> left;
  };
  const auto tapDelete = [](EditingFixture& f) { f.screen->footerInfoBar()->handleTapGesture(); };
  // Each case selects rows, taps Delete in some way while a batch runs, and expects a single
  // delete notice, the titles that remain, and no selection left over.
  const Case cases[] = {
      // Two quick taps: the second finds the selection gone with its rows.
      {"two quick taps", {0, 2}, [&](EditingFixture& f) { tapDelete(f); tapDelete(f); },
       {"didDelete (0,0) (0,2)"}, {"Two"}},
      // A row swiped off just before: the delete follows its removal.
      {"right after a row was swiped off", {0},
       [&](EditingFixture& f) {
         // Telling the model that a swipe ended removes row 2 in a batch, and the taps on Delete
         // that follow must wait for that batch to finish.
         f.model->didEndSwipeToDismissItemAtIndexPath(f.view(), IndexPath::forItem(2, 0));
         tapDelete(f);
         tapDelete(f);
         // Right after the swiped row goes, two rows remain, because the delete of row 0 has not
         // run yet.
         EXPECT_EQ(f.model->numberOfItemsInSection(0), 2) << "the delete waits";
       },
       {"dismissed (0,2)", "didDelete (0,0)"}, {"Two"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditingFixture f;
    f.edit(true);
    for (int item : c.selected) f.view().tapItemAtIndexPath(IndexPath::forItem(item, 0));
    f.settle(0.5);
    ASSERT_TRUE(f.screen->footerInfoBar());
    f.screen->notices.clear();
    c.taps(f);
    f.settle(1);
    EXPECT_EQ(f.screen->notices, c.notices);
    std::vector<std::string> left;
    for (int i = 0; i < f.model->numberOfItemsInSection(0); ++i)
      left.push_back(*std::dynamic_pointer_cast<ZANTextContentViewObject>(f.model->itemAtIndexPath(IndexPath::forItem(i, 0)))->title());
    EXPECT_EQ(left, c.left);
    EXPECT_TRUE(f.view().indexPathsForSelectedItems().empty());
  }
}

TEST(KRVCollectionViewController, TheGestureHintShowsOnlyTheFirstTime) {
  EditingFixture f;
  f.edit(true);
  ASSERT_TRUE(f.screen->headerInfoBar());
  EXPECT_TRUE(f.screen->headerInfoBar()->isVisible());
  f.settle(2);  // the notice dismisses itself a second after it has shown
  EXPECT_FALSE(f.screen->headerInfoBar()->isVisible());

  // Leaving editing and entering it again does not bring the hint back.
  f.edit(false);
  f.edit(true);
  f.settle(0.5);
  EXPECT_FALSE(f.screen->headerInfoBar()->isVisible());
}

TEST(KRVCollectionViewController, WithoutSwipingTheHintIsNotShown) {
  EditingFixture f;
  // With item swiping turned off before editing starts, the hint bar is still made but stays
  // hidden.
  f.view().setAllowsSwipeToDismissItem(false);
  f.edit(true);
  ASSERT_TRUE(f.screen->headerInfoBar());
  EXPECT_FALSE(f.screen->headerInfoBar()->isVisible());
}

TEST(KRVCollectionViewController, OnlyRowsOfInkStyleZeroRipple) {
  ScreenFixture f(threeRows());
  auto& controller = *f.screen->touchController();
  // The recogniser keeps the place of the last touch, which the question looks at.
  const auto inksAt = [&](platform::ui::Point point) {
    // A tap is injected at point before each question so that the recogniser's last touch lies
    // there.
    f.inject(platform::ui::TouchSequence::tap(point, f.at(0.01), 0.3));
    return *f.screen->shouldInkTouchControllerProcessInkTouches(controller);
  };
  const auto centre = f.centreOf(IndexPath::forItem(1, 0));
  EXPECT_TRUE(inksAt(centre));
  // Ink style 1 stops the row from inking, and a point below the three rows inks nothing even at
  // style 0.
  f.style().setInkTouchStyle(1);
  EXPECT_FALSE(inksAt(centre));
  // Below the rows there is nothing to ink.
  f.style().setInkTouchStyle(0);
  EXPECT_FALSE(inksAt({160, 400}));
  // The ink of a row is its cell's.
  inksAt(centre);
  const auto cell = std::dynamic_pointer_cast<KRVCollectionViewCell>(f.view().cellForItemAtIndexPath(IndexPath::forItem(1, 0)));
  ASSERT_TRUE(cell);
  // The ink view given for the row's centre is the one owned by the cell of row 1.
  EXPECT_EQ(f.screen->inkTouchControllerInkViewAtTouchLocation(controller, centre), cell->inkView());
}

}  // namespace
