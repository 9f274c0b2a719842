// The editing questions as the model answers them: the collection view's flags first, whatever the
// delegate says, then the delegate, then the default; moves, exchanges and dismissals change the
// model before the delegate hears of them.
#include <gtest/gtest.h>

#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/collection/flow_layout.h"
#include "uikit/KorvelCollections/KRVCollectionView.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"
#include "uikit/KorvelCollections/tests/KorvelTestSupport.h"

namespace {

using platform::ui::IndexPath;

// answer is returned for every question, and nullopt means the delegate has no opinion. The move
// and dismissal notices are recorded in heard with their paths.
class Delegate : public KRVCollectionViewModelDelegate {
 public:
  std::optional<bool> answer;  // for every question
  std::vector<std::string> heard;

  std::optional<bool> canEditItemAtIndexPath(KRVCollectionView&, IndexPath) override { return answer; }
  std::optional<bool> canSelectItemDuringEditingAtIndexPath(KRVCollectionView&, IndexPath) override { return answer; }
  std::optional<bool> canMoveItemAtIndexPath(KRVCollectionView&, IndexPath) override { return answer; }
  std::optional<bool> canMoveItemAtIndexPath(KRVCollectionView&, IndexPath, IndexPath) override { return answer; }
  std::optional<bool> shouldExchangeItemDuringMoveAtIndexPath(KRVCollectionView&, IndexPath, IndexPath) override {
    return answer;
  }
  std::optional<bool> canSwipeToDismissItemAtIndexPath(KRVCollectionView&, IndexPath) override { return answer; }
  std::optional<bool> canSwipeToDismissSection(KRVCollectionView&, int) override { return answer; }
  void willMoveItemAtIndexPath(KRVCollectionView&, IndexPath from, IndexPath to) override {
    heard.push_back("willMove " + korvel_test::describe(std::vector<IndexPath>{from, to}));
  }
  void didEndSwipeToDismissItemAtIndexPath(KRVCollectionView&, IndexPath path) override {
    heard.push_back("didEndSwipe " + korvel_test::describe(std::vector<IndexPath>{path}));
  }
  void didEndSwipeToDismissSection(KRVCollectionView&, int section) override {
    heard.push_back("didEndSwipeSection " + std::to_string(section));
  }
};

// Manual clock time so batch animations finish only when settle is called. Section 0 holds three
// items and section 1 one item. The initial layout lets the view read those counts before any
// batch runs.
class KRVCollectionViewModelEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::AnimationClock::shared().useManualTime(1000);
    view = std::make_shared<KRVCollectionView>(platform::ui::Rect{0, 0, 320, 480},
                                               std::make_shared<platform::ui::CollectionViewFlowLayout>());
    delegate = std::make_shared<Delegate>();
    model = std::make_shared<KRVCollectionViewModel>(delegate);
    model->addItems({korvel_test::item(), korvel_test::item(), korvel_test::item()}, 0);
    model->addItems({korvel_test::item()}, 1);
    view->setDataSource(model);
    view->layoutIfNeeded();
  }
  void TearDown() override {
    platform::ui::AnimationClock::shared().advance(0);
    platform::ui::AnimationClock::shared().useRealTime();
    platform::ui::LayerAnimations::uninstallChangeHook();
  }
  // One second per call, treated as one frame of the clock.
  void settle() { platform::ui::AnimationClock::shared().advance(1); }

  std::shared_ptr<KRVCollectionView> view;
  std::shared_ptr<Delegate> delegate;
  std::shared_ptr<KRVCollectionViewModel> model;
};

// Each row sets the three view flags and the delegate answer, then checks all seven questions for
// (0,0), moving to (0,1) where a target is needed.
TEST_F(KRVCollectionViewModelEditing, TheFlagsComeBeforeTheDelegate) {
  const IndexPath a{0, 0}, b{0, 1};
  struct Case {
    bool editing, reordering, sectionDismissal;
    std::optional<bool> answer;
    bool canEdit, canSelect, canMove, canMoveTo, canSwipe, canSwipeSection, exchange;
  };
  // Row 1: with editing off every question is refused, except the exchange, which the delegate
  // alone decides. Row 2: with reordering off both moves are refused, and with section dismissal
  // off so is the section swipe. Row 3: with no answer all questions are allowed except the
  // exchange. Row 4: a "no" refuses everything.
  const Case cases[] = {
      // editing off: nothing, whatever the delegate says
      {false, true, false, true, false, false, false, false, false, false, true},
      // editing on, reordering off: no move even when the delegate says yes
      {true, false, false, true, true, true, false, false, true, false, true},
      // everything allowed, no delegate answer: yes, and no exchange
      {true, true, true, std::nullopt, true, true, true, true, true, true, false},
      // everything allowed, the delegate says no
      {true, true, true, false, false, false, false, false, false, false, false},
  };
  int row = 0;
  for (const auto& c : cases) {
    view->setAllowsEditing(c.editing);
    view->setAllowsReordering(c.reordering);
    view->setAllowsSwipeToDismissSection(c.sectionDismissal);
    delegate->answer = c.answer;
    EXPECT_EQ(model->canEditItemAtIndexPath(*view, a), c.canEdit) << row;
    EXPECT_EQ(model->canSelectItemDuringEditingAtIndexPath(*view, a), c.canSelect) << row;
    EXPECT_EQ(model->canMoveItemAtIndexPath(*view, a), c.canMove) << row;
    EXPECT_EQ(model->canMoveItemAtIndexPath(*view, a, b), c.canMoveTo) << row;
    EXPECT_EQ(model->canSwipeToDismissItemAtIndexPath(*view, a), c.canSwipe) << row;
    EXPECT_EQ(model->canSwipeToDismissSection(*view, 0), c.canSwipeSection) << row;
    EXPECT_EQ(model->shouldExchangeItemDuringMoveAtIndexPath(*view, a, b), c.exchange) << row;
    ++row;
  }
}

// Without a delegate, the flags alone answer. Section swipes follow their own flag even with
// editing off. With reordering left at its default, moves are refused once editing is on.
TEST_F(KRVCollectionViewModelEditing, WithoutADelegateTheFlagsDecide) {
  model->setDelegate({});
  view->setAllowsSwipeToDismissSection(true);
  EXPECT_EQ(model->canEditItemAtIndexPath(*view, {0, 0}), false);
  EXPECT_EQ(model->canSwipeToDismissSection(*view, 0), true);
  view->setAllowsEditing(true);
  EXPECT_EQ(model->canEditItemAtIndexPath(*view, {0, 0}), true);
  EXPECT_EQ(model->canMoveItemAtIndexPath(*view, {0, 0}), false);
}

// The item at (0,0) already sits at (0,2) when the delegate hears willMove.
TEST_F(KRVCollectionViewModelEditing, AMoveChangesTheModelBeforeTheDelegateHears) {
  const auto moving = model->itemAtIndexPath({0, 0});
  model->willMoveItemAtIndexPath(*view, {0, 0}, {0, 2});
  EXPECT_EQ(model->itemAtIndexPath({0, 2}), moving);
  EXPECT_EQ(delegate->heard, std::vector<std::string>{"willMove (0,0)(0,2)"});
}

// The swiped item leaves in a batch sent to the view, so the view shows two items at once. The
// delegate is told only after a frame completes that batch, and observing then stops.
TEST_F(KRVCollectionViewModelEditing, ASwipedItemLeavesInABatchTheCollectionViewTakes) {
  model->didEndSwipeToDismissItemAtIndexPath(*view, {0, 1});
  EXPECT_EQ(view->numberOfItemsInSection(0), 2);
  EXPECT_TRUE(delegate->heard.empty());  // told when the batch completes
  settle();
  EXPECT_EQ(delegate->heard, std::vector<std::string>{"didEndSwipe (0,1)"});
  EXPECT_FALSE(model->isObservingChanges());

  // The last item of a bare section takes the section along.
  model->didEndSwipeToDismissItemAtIndexPath(*view, {1, 0});
  // The removed item was the only one in header-less section 1, so the section goes too and one
  // section is left.
  settle();
  EXPECT_EQ(view->numberOfSections(), 1);
  // Dismissing the remaining section leaves none, and the delegate's last notice names section 0.
  model->didEndSwipeToDismissSection(*view, 0);
  settle();
  EXPECT_EQ(view->numberOfSections(), 0);
  EXPECT_EQ(delegate->heard.back(), "didEndSwipeSection 0");
}

// The insertion batch is still open, so both dismissals wait. After the frames, the swiped item is
// gone and the kept one has moved up from 2 to 1. The view shows three items in one section, and
// the delegate heard both notices in the order they were asked.
TEST_F(KRVCollectionViewModelEditing, DismissalsThatEndWhileABatchRunsWaitTheirTurn) {
  model->performBatchUpdates([&] { model->insertItem(korvel_test::item(), {0, 0}); }, *view);
  const auto swiped = model->itemAtIndexPath({0, 1});
  const auto kept = model->itemAtIndexPath({0, 2});
  model->didEndSwipeToDismissItemAtIndexPath(*view, {0, 1});
  model->didEndSwipeToDismissSection(*view, 1);
  EXPECT_EQ(model->numberOfItemsInSection(0), 4) << "nothing goes while the insertion still shows";
  EXPECT_EQ(model->numberOfSections(), 2);
  for (int frame = 0; frame < 4; ++frame) settle();
  EXPECT_FALSE(model->indexPathForItem(swiped));
  EXPECT_EQ(model->itemAtIndexPath({0, 1}), kept);
  EXPECT_EQ(view->numberOfItemsInSection(0), 3);
  EXPECT_EQ(view->numberOfSections(), 1);
  EXPECT_EQ(delegate->heard, (std::vector<std::string>{"didEndSwipe (0,1)", "didEndSwipeSection 1"}));
  EXPECT_FALSE(model->isObservingChanges());
}

// With no batch open, queued work runs at once. During a batch it waits for the completion
// handler, then runs in order. Work that opens another batch holds back the rest until that batch
// completes too, so "second" sees no open batch. Two removals leave one of three items.
TEST_F(KRVCollectionViewModelEditing, WorkAskedForDuringABatchRunsInOrderOnceItCompletes) {
  std::vector<std::string> ran;
  model->performAfterBatchUpdates([&] { ran.push_back("at once"); });
  EXPECT_EQ(ran, std::vector<std::string>{"at once"});
  model->performBatchUpdates([&] { model->removeItemAtIndexPath({0, 0}); }, *view, [&](bool) { ran.push_back("done"); });
  model->performAfterBatchUpdates([&] {
    ran.push_back("first");
    // Work that starts a batch makes the rest wait for that one too.
    model->performBatchUpdates([&] { model->removeItemAtIndexPath({0, 0}); }, *view);
  });
  model->performAfterBatchUpdates([&] { ran.push_back(model->isObservingChanges() ? "too early" : "second"); });
  EXPECT_EQ(ran.size(), 1u);
  for (int frame = 0; frame < 4; ++frame) settle();
  EXPECT_EQ(ran, (std::vector<std::string>{"at once", "done", "first", "second"}));
  EXPECT_EQ(model->numberOfItemsInSection(0), 1);
}

// A batch of inserts, removals, a new section, an append and an exchange. Traced: section 0 goes
// 3, 4, 2 items and becomes section 1; a new section 0 gets one item; the old section 1 keeps one,
// giving 1, 2 and 1.
TEST_F(KRVCollectionViewModelEditing, MixedBatchesPassTheCollectionViewsCheck) {
  model->performBatchUpdates(
      [&] {
        model->insertItem(korvel_test::item(), {0, 0});
        model->removeItemsAtIndexPaths({{0, 1}, {0, 3}});
        model->insertSectionModelObjectAtIndex(0);
        model->addItem(korvel_test::item(), 0);
        model->exchangeItemAtIndexPath({1, 0}, {1, 1});
      },
      *view);
  settle();
  EXPECT_EQ(view->numberOfSections(), 3);
  EXPECT_EQ(view->numberOfItemsInSection(0), 1);
  EXPECT_EQ(view->numberOfItemsInSection(1), 2);
}

}  // namespace
