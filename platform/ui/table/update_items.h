// Batch updates of a sectioned list (a table or a collection): the insertions, deletions,
// reloads and moves of sections and rows one update holds, checked against the counts before and
// after the update as the platform checks them, and the map from old index paths to new ones.
//
// Deletions and reloads name index paths before the update, insertions index paths after it; a
// move names one of each. Order of the calls within one update does not matter.
//
// Plain values, main thread (as the views that use them). An update that does not add up raises
// platform::Exception named kInternalInconsistencyException and changes nothing.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/table/index_path.h"

namespace platform::ui {

inline constexpr std::string_view kInternalInconsistencyException = "InternalInconsistencyException";
// The row of an update item that stands for a whole section.
inline constexpr int kWholeSection = -1;

enum class UpdateAction { Insert, Delete, Reload, Move, None };

// One change of an update, as collection layouts are told of it: before and after are absent
// where they do not apply (an insertion has no before); a section's row is kWholeSection.
struct UpdateItem {
  UpdateAction action = UpdateAction::None;
  std::optional<IndexPath> indexPathBeforeUpdate;
  std::optional<IndexPath> indexPathAfterUpdate;
  bool operator==(const UpdateItem&) const = default;
};

// Where each row before the update is after it.
class UpdateMap {
 public:
  // The section's index after the update; nothing when it was deleted.
  std::optional<int> newSection(int oldSection) const;
  // The row's index path after the update; nothing when it was deleted (or its section was).
  std::optional<IndexPath> newIndexPath(IndexPath old) const;
  // Whether the row (or its section) is reloaded: its place stays, its content is asked again.
  bool isReloaded(IndexPath old) const;
  bool isSectionReloaded(int oldSection) const { return reloadedSections_.count(oldSection) > 0; }

 private:
  friend class UpdateBatch;
  std::vector<int> sections_;                // old section -> new section or -1
  std::vector<std::vector<int>> rows_;       // old section, old row -> new row or -1
  std::map<IndexPath, IndexPath> moved_;     // rows moved across sections
  std::set<IndexPath> reloaded_;
  std::set<int> reloadedSections_;
};

class UpdateBatch {
 public:
  void insertSections(const std::set<int>& sections);
  void deleteSections(const std::set<int>& sections);
  void reloadSections(const std::set<int>& sections);
  void moveSection(int from, int to);
  void insertRows(const std::vector<IndexPath>& paths);
  void deleteRows(const std::vector<IndexPath>& paths);
  void reloadRows(const std::vector<IndexPath>& paths);
  void moveRow(IndexPath from, IndexPath to);

  bool empty() const;
  // Adds every change of `other` (nested updates join the outer one).
  void append(const UpdateBatch& other);

  // Checks the update against the row counts per section before and after it and gives the map;
  // raises kInternalInconsistencyException when they do not add up.
  UpdateMap plan(const std::vector<int>& oldCounts, const std::vector<int>& newCounts) const;
  // The changes as update items: sections first, then rows; deletions, insertions, reloads, moves.
  std::vector<UpdateItem> items() const;

 private:
  std::set<int> insertedSections_, deletedSections_, reloadedSections_;
  std::vector<std::pair<int, int>> movedSections_;
  std::set<IndexPath> insertedRows_, deletedRows_, reloadedRows_;
  std::vector<std::pair<IndexPath, IndexPath>> movedRows_;
};

}  // namespace platform::ui
