// Batch updates of a table: the changes are checked against the data source's new counts, the
// visible cells, the selection and the measured heights follow their rows to their new places,
// and the rows that stay move there (animated unless the animation is None).
#include <utility>

#include "platform/base/assert.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/table/internal/table_geometry.h"
#include "platform/ui/table/table_view.h"

namespace platform::ui {
namespace {

// How long rows take to move to their new places, seconds.
constexpr double kUpdateAnimationDuration = 0.3;

}  // namespace

void TableView::beginUpdates() { ++updateDepth_; }

void TableView::endUpdates() {
  PLATFORM_ASSERT(updateDepth_ > 0, "endUpdates without beginUpdates");
  if (--updateDepth_ > 0) return;
  UpdateBatch batch = std::exchange(pendingUpdate_, {});
  TableViewRowAnimation animation = std::exchange(pendingAnimation_, TableViewRowAnimation::None);
  // An empty batch is how rows are told to take their new heights: animated, as row changes are.
  if (batch.empty()) animation = TableViewRowAnimation::Automatic;
  applyUpdate(batch, animation);
}

void TableView::performBatchUpdates(const std::function<void()>& updates,
                                    const std::function<void(bool finished)>& completion) {
  beginUpdates();
  try {
    if (updates) updates();
  } catch (...) {
    // The block failed half way: none of its changes are applied.
    updateDepth_ = 0;
    pendingUpdate_ = {};
    throw;
  }
  bool animated = pendingAnimation_ != TableViewRowAnimation::None || pendingUpdate_.empty();
  endUpdates();
  if (!completion) return;
  if (animated && ViewAnimation::areAnimationsEnabled())
    ViewAnimation::animate(kUpdateAnimationDuration, [] {}, [completion](bool finished) { completion(finished); });
  else
    completion(true);
}

void TableView::recordUpdate(const std::function<void(UpdateBatch&)>& change, TableViewRowAnimation animation) {
  if (updateDepth_ > 0) {
    change(pendingUpdate_);
    if (animation != TableViewRowAnimation::None) pendingAnimation_ = animation;
    return;
  }
  UpdateBatch batch;
  change(batch);
  applyUpdate(batch, animation);
}

void TableView::insertSections(const std::set<int>& s, TableViewRowAnimation a) {
  recordUpdate([&](UpdateBatch& b) { b.insertSections(s); }, a);
}
void TableView::deleteSections(const std::set<int>& s, TableViewRowAnimation a) {
  recordUpdate([&](UpdateBatch& b) { b.deleteSections(s); }, a);
}
void TableView::reloadSections(const std::set<int>& s, TableViewRowAnimation a) {
  recordUpdate([&](UpdateBatch& b) { b.reloadSections(s); }, a);
}
void TableView::moveSection(int from, int to) {
  recordUpdate([&](UpdateBatch& b) { b.moveSection(from, to); }, TableViewRowAnimation::Automatic);
}
void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& p, TableViewRowAnimation a) {
  recordUpdate([&](UpdateBatch& b) { b.insertRows(p); }, a);
}
void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& p, TableViewRowAnimation a) {
  recordUpdate([&](UpdateBatch& b) { b.deleteRows(p); }, a);
}
void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& p, TableViewRowAnimation a) {
  recordUpdate([&](UpdateBatch& b) { b.reloadRows(p); }, a);
}
void TableView::moveRowAtIndexPath(IndexPath from, IndexPath to) {
  recordUpdate([&](UpdateBatch& b) { b.moveRow(from, to); }, TableViewRowAnimation::Automatic);
}

void TableView::applyUpdate(const UpdateBatch& batch, TableViewRowAnimation animation) {
  // Even an empty batch is checked against the data source's counts and asks for every row's
  // height again.
  if (!geometryValid_) {
    // Nothing was loaded yet (or a reload is pending): there is nothing to update from.
    setNeedsLayout();
    return;
  }
  std::vector<int> oldCounts = geometry_->counts();
  std::vector<int> newCounts;
  if (auto source = dataSource_.lock()) {
    int sections = std::max(0, source->numberOfSectionsInTableView(*this));
    for (int s = 0; s < sections; ++s) newCounts.push_back(std::max(0, source->numberOfRowsInSection(*this, s)));
  }
  // Raises before anything changes when the update does not add up.
  UpdateMap map = batch.plan(oldCounts, newCounts);

  std::map<IndexPath, std::shared_ptr<TableViewCell>> kept;
  for (auto& [path, cell] : visible_.cells) {
    auto moved = map.newIndexPath(path);
    if (moved && !map.isReloaded(path))
      kept[*moved] = cell;
    else
      recycle(path, cell);
  }
  visible_.cells = std::move(kept);
  std::set<IndexPath> selected;
  for (IndexPath path : selected_)
    if (auto moved = map.newIndexPath(path)) selected.insert(*moved);
  selected_ = std::move(selected);
  std::map<IndexPath, double> measured;
  for (auto [path, height] : measured_)
    if (auto moved = map.newIndexPath(path); moved && !map.isReloaded(path)) measured[*moved] = height;
  measured_ = std::move(measured);
  // Cells that size themselves are measured again: an update is how they tell a new height.
  for (auto& [path, cell] : visible_.cells)
    if (sizesItself(path)) measured_[path] = measure(*cell);
  for (auto* shown : {&visible_.headers, &visible_.footers}) {
    for (auto& [section, view] : *shown) view->removeFromSuperview();
    shown->clear();
  }

  rebuildGeometry();
  auto place = [this] {
    for (auto& [path, cell] : visible_.cells) cell->setFrame(rectForRowAtIndexPath(path));
  };
  if (animation == TableViewRowAnimation::None)
    ViewAnimation::performWithoutAnimation(place);
  else
    ViewAnimation::animate(kUpdateAnimationDuration, place);
  setNeedsLayout();
}

}  // namespace platform::ui
