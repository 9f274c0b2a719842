// Checking a batch update against the counts before and after it, and mapping old rows to new.
#include "platform/ui/table/update_items.h"

#include <ostream>
#include <string>

#include "platform/base/exception.h"

namespace platform::ui {
namespace {

// Every refusal throws the internal-inconsistency exception with its reason prefixed by "Invalid
// update: ". Callers and tests match parts of that reason.
[[noreturn]] void refuse(const std::string& reason) {
  throw Exception(std::string(kInternalInconsistencyException), "Invalid update: " + reason);
}

std::string str(int value) { return std::to_string(value); }

// The new index of each survivor, in order: the slots below `count` that `taken` does not hold.
std::vector<int> freeSlots(const std::set<int>& taken, int count) {
  std::vector<int> slots;
  for (int i = 0; i < count; ++i)
    if (!taken.count(i)) slots.push_back(i);
  return slots;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, IndexPath path) {
  return out << "[" << path.section << ", " << path.row << "]";
}

std::optional<int> UpdateMap::newSection(int oldSection) const {
  // Deleted and moved-away sections hold -1. An out-of-range section is treated the same way and
  // gives no new section.
  if (oldSection < 0 || oldSection >= static_cast<int>(sections_.size()) || sections_[oldSection] < 0) return {};
  return sections_[oldSection];
}

std::optional<IndexPath> UpdateMap::newIndexPath(IndexPath old) const {
  // Moved rows are checked first. Their source is among the leaving rows, so the row table alone
  // would report them as gone.
  if (auto moved = moved_.find(old); moved != moved_.end()) return moved->second;
  auto section = newSection(old.section);
  // The section check comes first, so `old.section` is a valid index into `rows_` here.
  if (!section || old.row < 0 || old.row >= static_cast<int>(rows_[old.section].size())) return {};
  int row = rows_[old.section][old.row];
  if (row < 0) return {};
  return IndexPath{*section, row};
}

bool UpdateMap::isReloaded(IndexPath old) const {
  // A row counts as reloaded if it was reloaded by path or if its whole section was reloaded.
  return reloaded_.count(old) > 0 || reloadedSections_.count(old.section) > 0;
}

// These recorders only collect updates; nothing is checked until `plan`. Sets collapse repeated
// paths, while moves are kept in lists so that repeated moves are refused later.
void UpdateBatch::insertSections(const std::set<int>& s) { insertedSections_.insert(s.begin(), s.end()); }
void UpdateBatch::deleteSections(const std::set<int>& s) { deletedSections_.insert(s.begin(), s.end()); }
void UpdateBatch::reloadSections(const std::set<int>& s) { reloadedSections_.insert(s.begin(), s.end()); }
void UpdateBatch::moveSection(int from, int to) { movedSections_.emplace_back(from, to); }
void UpdateBatch::insertRows(const std::vector<IndexPath>& p) { insertedRows_.insert(p.begin(), p.end()); }
void UpdateBatch::deleteRows(const std::vector<IndexPath>& p) { deletedRows_.insert(p.begin(), p.end()); }
void UpdateBatch::reloadRows(const std::vector<IndexPath>& p) { reloadedRows_.insert(p.begin(), p.end()); }
void UpdateBatch::moveRow(IndexPath from, IndexPath to) { movedRows_.emplace_back(from, to); }

bool UpdateBatch::empty() const {
  return insertedSections_.empty() && deletedSections_.empty() && reloadedSections_.empty() &&
         movedSections_.empty() && insertedRows_.empty() && deletedRows_.empty() && reloadedRows_.empty() &&
         movedRows_.empty();
}

// Merging into sets drops repeats. The same row deleted in both batches counts as one deletion.
void UpdateBatch::append(const UpdateBatch& o) {
  insertSections(o.insertedSections_);
  deleteSections(o.deletedSections_);
  reloadSections(o.reloadedSections_);
  movedSections_.insert(movedSections_.end(), o.movedSections_.begin(), o.movedSections_.end());
  insertedRows_.insert(o.insertedRows_.begin(), o.insertedRows_.end());
  deletedRows_.insert(o.deletedRows_.begin(), o.deletedRows_.end());
  reloadedRows_.insert(o.reloadedRows_.begin(), o.reloadedRows_.end());
  movedRows_.insert(movedRows_.end(), o.movedRows_.begin(), o.movedRows_.end());
}

// The batch is checked first and the map is built after. The first inconsistency found throws, and
// no map is returned.
UpdateMap UpdateBatch::plan(const std::vector<int>& oldCounts, const std::vector<int>& newCounts) const {
  const int oldSections = static_cast<int>(oldCounts.size());
  const int newSections = static_cast<int>(newCounts.size());

  // Sections.
  std::set<int> removed = deletedSections_, taken = insertedSections_;
  for (int s : deletedSections_)
    if (s < 0 || s >= oldSections)
      refuse("attempt to delete section " + str(s) + ", but there are only " + str(oldSections) +
             " sections before the update");
  for (int s : reloadedSections_) {
    if (s < 0 || s >= oldSections)
      refuse("attempt to reload section " + str(s) + ", but there are only " + str(oldSections) +
             " sections before the update");
    if (deletedSections_.count(s)) refuse("attempt to delete and reload the same section " + str(s));
  }
  for (int s : insertedSections_)
    if (s < 0 || s >= newSections)
      refuse("attempt to insert section " + str(s) + ", but there are only " + str(newSections) +
             " sections after the update");
  for (auto [from, to] : movedSections_) {
    if (from < 0 || from >= oldSections || to < 0 || to >= newSections)
      refuse("attempt to move section " + str(from) + " to " + str(to) + ", which is out of bounds");
    // A move from a section already deleted or moved fails the set insert. A move to a section
    // already inserted or moved fails likewise.
    if (!removed.insert(from).second) refuse("attempt to move section " + str(from) + ", which is being deleted or moved");
    if (!taken.insert(to).second) refuse("attempt to move a section to " + str(to) + ", which is taken by another update");
  }
  // Example: 2 old sections with one insertion must give 3. Any other new count is refused.
  if (oldSections - static_cast<int>(removed.size()) + static_cast<int>(taken.size()) != newSections)
    refuse("invalid number of sections. The number of sections after the update (" + str(newSections) +
           ") must be equal to the number of sections before the update (" + str(oldSections) +
           "), plus or minus the number of sections inserted or deleted (" + str(int(insertedSections_.size())) +
           " inserted, " + str(int(deletedSections_.size())) + " deleted) and moved.");

  UpdateMap map;
  map.sections_.assign(oldSections, -1);
  // `taken` holds only valid new sections, so there are newSections - |taken| slots. That equals
  // the number of survivors once the count check has passed, so `next` never runs past the end.
  std::vector<int> slots = freeSlots(taken, newSections);
  std::size_t next = 0;
  for (int s = 0; s < oldSections; ++s)
    if (!removed.count(s)) map.sections_[s] = slots[next++];
  // Moved sections were skipped above because they are in `removed`, so they get their target
  // here.
  for (auto [from, to] : movedSections_) map.sections_[from] = to;
  map.reloadedSections_ = reloadedSections_;

  // Rows: what leaves each old section and what arrives in each new one.
  std::vector<std::set<int>> leaving(oldSections), arriving(newSections);
  auto checkOld = [&](IndexPath p, const char* verb) {
    if (p.section < 0 || p.section >= oldSections)
      refuse(std::string("attempt to ") + verb + " row " + str(p.row) + " from section " + str(p.section) +
             ", but there are only " + str(oldSections) + " sections before the update");
    if (deletedSections_.count(p.section) || reloadedSections_.count(p.section))
      refuse(std::string("attempt to ") + verb + " row " + str(p.row) + " from section " + str(p.section) +
             ", which is being deleted or reloaded");
    if (p.row < 0 || p.row >= oldCounts[p.section])
      refuse(std::string("attempt to ") + verb + " row " + str(p.row) + " from section " + str(p.section) +
             " which only contains " + str(oldCounts[p.section]) + " rows before the update");
  };
  auto checkNew = [&](IndexPath p, const char* verb) {
    // The ternary keeps the message from indexing `newCounts` with an invalid section.
    if (p.section < 0 || p.section >= newSections || p.row < 0 || p.row >= newCounts[p.section])
      refuse(std::string("attempt to ") + verb + " row " + str(p.row) + " into section " + str(p.section) +
             ", but there are only " +
             str(p.section >= 0 && p.section < newSections ? newCounts[p.section] : 0) +
             " rows in section " + str(p.section) + " after the update");
  };
  // Deleted rows are recorded before moves, so a move from a deleted row is found already leaving.
  for (IndexPath p : deletedRows_) {
    checkOld(p, "delete");
    leaving[p.section].insert(p.row);
  }
  for (IndexPath p : reloadedRows_) {
    checkOld(p, "reload");
    if (deletedRows_.count(p)) refuse("attempt to delete and reload the same index path");
    map.reloaded_.insert(p);
  }
  for (IndexPath p : insertedRows_) {
    checkNew(p, "insert");
    arriving[p.section].insert(p.row);
  }
  for (auto [from, to] : movedRows_) {
    checkOld(from, "move");
    checkNew(to, "move");
    // A move's source is refused if it is already leaving (deleted or moved) or if it is being
    // reloaded.
    if (!leaving[from.section].insert(from.row).second || reloadedRows_.count(from))
      refuse("attempt to move a row that is being deleted, reloaded or moved");
    if (!arriving[to.section].insert(to.row).second) refuse("attempt to move a row to a place taken by another update");
    map.moved_[from] = to;
  }

  map.rows_.resize(oldSections);
  for (int s = 0; s < oldSections; ++s) {
    int t = map.sections_[s];
    map.rows_[s].assign(oldCounts[s], -1);
    // Rows of deleted and reloaded sections all keep -1 and skip the count check. A reloaded
    // section's rows are found through `isReloaded` instead. Newly inserted sections have no old
    // entry, so their counts are never checked.
    if (t < 0 || reloadedSections_.count(s)) continue;
    // Example: old 3 rows, 1 leaving, 2 arriving gives an expected count of 4.
    int expected = oldCounts[s] - static_cast<int>(leaving[s].size()) + static_cast<int>(arriving[t].size());
    if (expected != newCounts[t])
      refuse("invalid number of rows in section " + str(t) + ". The number of rows in an existing section after the update (" +
             str(newCounts[t]) + ") must be equal to the number of rows in that section before the update (" +
             str(oldCounts[s]) + "), plus or minus the number of rows inserted or deleted from that section and " +
             "plus or minus the number of rows moved into or out of that section (" + str(int(arriving[t].size())) +
             " in, " + str(int(leaving[s].size())) + " out).");
    // After the count check, the number of free row slots equals the number of surviving rows, so
    // `nextRow` stays in range.
    std::vector<int> rowSlots = freeSlots(arriving[t], newCounts[t]);
    std::size_t nextRow = 0;
    for (int r = 0; r < oldCounts[s]; ++r)
      if (!leaving[s].count(r)) map.rows_[s][r] = rowSlots[nextRow++];
  }
  return map;
}

// The items come in a fixed order: section deletions, insertions, reloads and moves, then the same
// four for rows. Within each kind, sets give sorted order and moves keep the order they were
// recorded. A section update uses `kWholeSection` as its row.
std::vector<UpdateItem> UpdateBatch::items() const {
  std::vector<UpdateItem> items;
  auto section = [](int s) { return IndexPath{s, kWholeSection}; };
  for (int s : deletedSections_) items.push_back({UpdateAction::Delete, section(s), {}});
  for (int s : insertedSections_) items.push_back({UpdateAction::Insert, {}, section(s)});
  for (int s : reloadedSections_) items.push_back({UpdateAction::Reload, section(s), section(s)});
  for (auto [from, to] : movedSections_) items.push_back({UpdateAction::Move, section(from), section(to)});
  for (IndexPath p : deletedRows_) items.push_back({UpdateAction::Delete, p, {}});
  for (IndexPath p : insertedRows_) items.push_back({UpdateAction::Insert, {}, p});
  for (IndexPath p : reloadedRows_) items.push_back({UpdateAction::Reload, p, p});
  for (auto [from, to] : movedRows_) items.push_back({UpdateAction::Move, from, to});
  return items;
}

}  // namespace platform::ui
