// Changing the collection model, and what a batch hands the collection view: paths before the
// batch for deletions and reloads, paths after it for insertions, in the fixed order of calls.
#include <gtest/gtest.h>

#include "platform/base/assert.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"
#include "uikit/KorvelCollections/tests/KorvelTestSupport.h"

namespace {

using korvel_test::item;
using platform::ui::IndexPath;

// A model of sections with the given item counts and, where asked, a header.
std::shared_ptr<KRVCollectionViewModel> modelWith(std::vector<int> counts, std::set<int> headed = {}) {
  // Sections are added in order. A requested header is set before the section's items, and the
  // header set is matched by section index.
  auto model = std::make_shared<KRVCollectionViewModel>();
  for (std::size_t s = 0; s < counts.size(); ++s) {
    model->addSectionModelObject();
    if (headed.count(static_cast<int>(s))) model->setHeader(korvel_test::header(), static_cast<int>(s));
    for (int i = 0; i < counts[s]; ++i) model->addItem(item(), static_cast<int>(s));
  }
  return model;
}

// The recording target logs each call made on it during performBatchUpdates. finish() completes
// the batch, so the model is not left observing when the calls are returned.
std::vector<std::string> batch(KRVCollectionViewModel& model, const std::function<void()>& changes) {
  korvel_test::RecordingTarget target;
  model.performBatchUpdates(changes, target);
  target.finish();
  return target.calls;
}

using Calls = std::vector<std::string>;

// Deletions and reloads use paths from before the batch, insertions paths from after it. Several
// paths in one call are listed in ascending order. A section left with no header and no items is
// deleted as a whole instead of having items deleted.
TEST(KRVCollectionViewModelBatch, EachChangeIsHandedOverWithThePathsTheCollectionViewExpects) {
  const struct {
    const char* name;
    std::vector<int> counts;
    std::set<int> headed;
    std::function<void(KRVCollectionViewModel&)> change;
    Calls expected;
  } cases[] = {
      {"the only item of a bare section takes the section with it", {1, 2}, {},
       [](auto& m) { m.removeItemAtIndexPath({0, 0}); }, {"deleteSections [0]"}},
      {"a header keeps the section", {1, 2}, {0}, [](auto& m) { m.removeItemAtIndexPath({0, 0}); },
       {"deleteItems (0,0)"}},
      {"two removals name their own paths", {3}, {}, [](auto& m) { m.removeItemsAtIndexPaths({{0, 2}, {0, 0}}); },
       {"deleteItems (0,0)(0,2)"}},
      {"an insert before a removal leaves the removal's path as it was", {3}, {},
       [](auto& m) {
         // After this insert, the item that stood at 1 stands at 2. Its removal is reported at its
         // pre-batch path (0,1), and the insert at its post-batch path (0,0).
         m.insertItem(item(), {0, 0});
         m.removeItemAtIndexPath({0, 2});  // the item that stood at 1
       },
       {"deleteItems (0,1)", "insertItems (0,0)"}},
      {"a move is a removal and an insertion", {3, 1}, {}, [](auto& m) { m.moveItemAtIndexPath({0, 0}, {1, 1}); },
       {"deleteItems (0,0)", "insertItems (1,1)"}},
      {"an exchange reloads both paths", {3}, {}, [](auto& m) { m.exchangeItemAtIndexPath({0, 0}, {0, 2}); },
       {"reloadItems (0,0)(0,2)"}},
      {"a header exchange reloads both sections", {1, 1}, {0, 1}, [](auto& m) { m.exchangeHeaderInSection(0, 1); },
       {"reloadSections [0][1]"}},
      {"a replacement and a new section", {2}, {},
       [](auto& m) {
         // The reload keeps the pre-batch path (0,1), although after the new section 0 the item
         // lives in section 1.
         m.replaceItemAtIndexPath({0, 1}, item());
         m.insertSectionModelObjectAtIndex(0);
       },
       {"insertSections [0]", "reloadItems (0,1)"}},
      {"items added to a new section ride with it", {1}, {},
       [](auto& m) {
         // Section 5 is past the end, so one section is appended at index 1. Its items arrive
         // through insertSections with no insertItems of their own. The item added to section 0 is
         // reported at (0,1).
         m.addItems({item(), item()}, 5);
         m.addItem(item(), 0);
       },
       {"insertSections [1]", "insertItems (0,1)"}},
      {"removing everything", {1, 2}, {}, [](auto& m) { m.removeAllObjects(); }, {"deleteSections [0][1]"}},
      {"removing all items of a headed section keeps it", {3}, {0}, [](auto& m) { m.removeAllItemsInSection(0); },
       {"deleteItems (0,0)(0,1)(0,2)"}},
      {"a section's last header goes with it", {0, 1}, {0}, [](auto& m) { m.removeHeaderInSection(0); },
       {"deleteSections [0]"}},
      {"an item replaced and then removed is only removed", {2}, {},
       [](auto& m) {
         // A replacement followed by a removal of the same path yields only the deletion, with no
         // reload.
         m.replaceItemAtIndexPath({0, 0}, item());
         m.removeItemAtIndexPath({0, 0});
       },
       {"deleteItems (0,0)"}},
  };
  // Every case builds a fresh model, so cases cannot see each other's changes.
  for (const auto& c : cases) {
    auto model = modelWith(c.counts, c.headed);
    EXPECT_EQ(batch(*model, [&] { c.change(*model); }), c.expected) << c.name;
  }
}

// x occupies (0,0) and (0,2). Removing by path takes the occurrence at (0,2), so x is then found
// at (0,0).
TEST(KRVCollectionViewModelBatch, AnObjectThatOccursTwiceIsRemovedWhereItWasRemoved) {
  const auto x = item();
  auto shared = std::make_shared<KRVCollectionViewModel>();
  shared->addItems({x, item(), x}, 0);
  EXPECT_EQ(batch(*shared, [&] { shared->removeItemAtIndexPath({0, 2}); }), Calls{"deleteItems (0,2)"});
  EXPECT_EQ(shared->indexPathForItem(x), (IndexPath{0, 0}));
  // Added again inside a batch: the insertion is at the new last place, not the first occurrence.
  EXPECT_EQ(batch(*shared, [&] { shared->addItem(x, 0); }), Calls{"insertItems (0,2)"});
}

// All six calls are made in this order even when only one kind of change happened. The model keeps
// observing until the target finishes, and the completion receives the flag passed to finish.
TEST(KRVCollectionViewModelBatch, TheSixCallsComeInTheirFixedOrderAndTheCompletionEndsTheBatch) {
  auto model = modelWith({2});
  korvel_test::RecordingTarget target;
  std::optional<bool> finished;
  model->performBatchUpdates([&] { model->addItem(item(), 0); }, target, [&](bool done) { finished = done; });
  EXPECT_EQ(target.order, (Calls{"reloadSections", "deleteSections", "insertSections", "reloadItems", "deleteItems",
                                 "insertItems"}));
  EXPECT_TRUE(model->isObservingChanges());
  target.finish(false);
  EXPECT_FALSE(model->isObservingChanges());
  EXPECT_EQ(finished, false);
}

// A change made outside a batch updates the model at once. The next batch starts from two items,
// so (0,1) names the original item.
TEST(KRVCollectionViewModelBatch, ABatchOnTheHeelsOfChangesMadeOutsideOneStartsFromTheirResult) {
  auto model = modelWith({1});
  model->insertItem(item(), {0, 0});  // outside a batch: the caller reloads
  EXPECT_EQ(batch(*model, [&] { model->removeItemAtIndexPath({0, 1}); }), Calls{"deleteItems (0,1)"});
}

// Any section index past the end appends exactly one section: 7 with two sections gives section 2,
// 9 then gives section 3, and 40 gives section 4. The section object returned is the one later
// found there.
TEST(KRVCollectionViewModel, AnIndexPastTheEndAppendsExactlyOneSection) {
  auto model = modelWith({1, 1});
  const auto x = item();
  model->addItem(x, 7);
  EXPECT_EQ(model->numberOfSections(), 3);
  EXPECT_EQ(model->indexPathForItem(x), (IndexPath{2, 0}));
  const auto h = korvel_test::header();
  model->setHeader(h, 9);
  EXPECT_EQ(model->numberOfSections(), 4);
  EXPECT_EQ(model->sectionForHeader(h), 3);
  const auto appended = model->insertSectionModelObjectAtIndex(40);  // made before it is looked up
  EXPECT_EQ(appended, model->modelObjectAtSection(4));
}

// Null items, headers and footers change nothing. The footer for section 3 does not append a
// section, and the replacement keeps the old item.
TEST(KRVCollectionViewModel, NullObjectsAreIgnored) {
  auto model = modelWith({1});
  model->addItem(nullptr, 0);
  model->setHeader(nullptr, 0);
  model->setFooter(nullptr, 3);
  model->insertItem(nullptr, {0, 0});
  model->replaceItemAtIndexPath({0, 0}, nullptr);
  EXPECT_EQ(model->numberOfSections(), 1);
  EXPECT_EQ(model->numberOfItemsInSection(0), 1);
  EXPECT_TRUE(model->itemAtIndexPath({0, 0}));
  EXPECT_FALSE(model->sectionForHeader(nullptr));
}

// Section indexes -1, 1 and 5 are outside a one-section model. Each query there answers zero,
// null, false or, for emptiness, true instead of failing.
TEST(KRVCollectionViewModel, QueriesAnswerNothingOutsideTheModel) {
  auto model = modelWith({2}, {0});
  for (int section : {-1, 1, 5}) {
    EXPECT_EQ(model->numberOfItemsInSection(section), 0);
    EXPECT_FALSE(model->modelObjectAtSection(section));
    EXPECT_TRUE(model->isSectionEmptyAtSection(section));
    EXPECT_FALSE(model->itemsInSection(section));
    EXPECT_FALSE(model->firstItemInSection(section));
    EXPECT_FALSE(model->hasItemInSection(section));
    EXPECT_FALSE(model->hasHeaderInSection(section));
    EXPECT_FALSE(model->isValidIndexPath({section, 0}));
  }
  EXPECT_FALSE(model->itemAtIndexPath({0, 2}));
  EXPECT_FALSE(model->itemAtIndexPath({0, -1}));
  EXPECT_TRUE(model->isValidIndexPath({0, 7}));  // the section's header is there
  // Lists item paths only; the header in section 0 adds none.
  EXPECT_EQ(model->allIndexPaths(), (std::vector<IndexPath>{{0, 0}, {0, 1}}));
  EXPECT_FALSE(model->indexPathForItem(item()));
}

TEST(KRVCollectionViewModel, ChangingWhatIsNotThereIsAProgrammingError) {
  // Turns assertion failures into AssertionFailure exceptions for this scope, so each bad change
  // can be caught. The item count shows that none of them changed the model.
  platform::ScopedThrowingAssertions throwing;
  auto model = modelWith({2});
  EXPECT_THROW(model->removeItemAtIndexPath({0, 2}), platform::AssertionFailure);
  EXPECT_THROW(model->removeItemAtIndexPath({3, 0}), platform::AssertionFailure);
  EXPECT_THROW(model->insertItem(item(), {0, 4}), platform::AssertionFailure);
  EXPECT_THROW(model->removeSection(1), platform::AssertionFailure);
  EXPECT_THROW(model->exchangeItemAtIndexPath({0, 0}, {0, 9}), platform::AssertionFailure);
  EXPECT_EQ(model->numberOfItemsInSection(0), 2);
  // A failed change inside a batch still ends the batch.
  korvel_test::RecordingTarget target;
  // The throw escapes performBatchUpdates, yet the model stops observing, so later batches are not
  // blocked.
  EXPECT_THROW(model->performBatchUpdates([&] { model->removeSection(4); }, target), platform::AssertionFailure);
  EXPECT_FALSE(model->isObservingChanges());
}

// Inserting at (0,0) into a model with no sections creates section 0 to hold the item.
TEST(KRVCollectionViewModel, InsertingIntoAnEmptyModelMakesSectionZero) {
  KRVCollectionViewModel model;
  const auto x = item();
  model.insertItem(x, {0, 0});
  EXPECT_EQ(model.numberOfSections(), 1);
  EXPECT_EQ(model.firstItemInSection(0), x);
  EXPECT_EQ(model.lastItemInSection(0), x);
}

}  // namespace
