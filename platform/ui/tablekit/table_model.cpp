// Sectioned table models and their mutable form.
#include "platform/ui/tablekit/table_model.h"

#include "platform/base/assert.h"

namespace platform::ui {

TableViewModel::TableViewModel(std::weak_ptr<TableViewModelDelegate> delegate) : delegate_(std::move(delegate)) {}

// A string entry opens a new section with that header title; objects go into the last section.
// Objects before any title get an untitled section of their own. For example, ["A", o1, o2, "B",
// o3] gives two sections of two rows and one row, and [o1, "A"] gives an untitled section holding
// o1 followed by an empty section "A".
TableViewModel::TableViewModel(const std::vector<Entry>& sectionedArray, std::weak_ptr<TableViewModelDelegate> delegate)
    : delegate_(std::move(delegate)) {
  for (const Entry& entry : sectionedArray) {
    if (auto* title = std::get_if<std::string>(&entry)) {
      sections_.push_back({*title, std::nullopt, {}});
    } else {
      if (sections_.empty()) sections_.push_back({});
      sections_.back().rows.push_back(std::get<std::shared_ptr<TableCellObject>>(entry));
    }
  }
}

TableViewModel::TableViewModel(const std::vector<std::shared_ptr<TableCellObject>>& list,
                               std::weak_ptr<TableViewModelDelegate> delegate)
    : delegate_(std::move(delegate)) {
  // The whole list becomes one section with no titles.
  sections_.push_back({std::nullopt, std::nullopt, list});
}

// Out-of-range sections or rows give nullptr, which the mutable model's checks use as their bounds
// test.
std::shared_ptr<TableCellObject> TableViewModel::objectAtIndexPath(IndexPath p) const {
  if (p.section < 0 || p.section >= static_cast<int>(sections_.size())) return nullptr;
  const auto& rows = sections_[p.section].rows;
  if (p.row < 0 || p.row >= static_cast<int>(rows.size())) return nullptr;
  return rows[p.row];
}

// A linear scan that compares addresses and returns the first match, or nothing if the object is
// not in the model.
std::optional<IndexPath> TableViewModel::indexPathForObject(const TableCellObject& object) const {
  for (int s = 0; s < static_cast<int>(sections_.size()); ++s)
    for (int r = 0; r < static_cast<int>(sections_[s].rows.size()); ++r)
      if (sections_[s].rows[r].get() == &object) return IndexPath{s, r};
  return {};
}

void TableViewModel::setFooterTitle(int section, std::optional<std::string> title) {
  // A section index out of range is ignored.
  if (section >= 0 && section < static_cast<int>(sections_.size())) sections_[section].footerTitle = std::move(title);
}

int TableViewModel::numberOfSectionsInTableView(TableView&) { return static_cast<int>(sections_.size()); }

int TableViewModel::numberOfRowsInSection(TableView&, int section) {
  if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
  return static_cast<int>(sections_[section].rows.size());
}

std::shared_ptr<TableViewCell> TableViewModel::cellForRowAtIndexPath(TableView& tableView, IndexPath indexPath) {
  auto object = objectAtIndexPath(indexPath);
  std::shared_ptr<TableViewCell> cell;
  // With no delegate, or no object at the path, no cell is made and the assertion fires.
  if (auto delegate = delegate_.lock(); delegate && object) cell = delegate->tableViewModel(*this, tableView, indexPath, object);
  PLATFORM_ASSERT(cell != nullptr, "The table model's delegate made no cell for a row.");
  return cell;
}

std::optional<std::string> TableViewModel::titleForHeaderInSection(TableView&, int section) {
  if (section < 0 || section >= static_cast<int>(sections_.size())) return {};
  return sections_[section].headerTitle;
}

std::optional<std::string> TableViewModel::titleForFooterInSection(TableView&, int section) {
  if (section < 0 || section >= static_cast<int>(sections_.size())) return {};
  return sections_[section].footerTitle;
}

// Appends to the last section, first making an untitled one if the model has none.
std::vector<IndexPath> MutableTableViewModel::addObject(std::shared_ptr<TableCellObject> object) {
  if (sections_.empty()) sections_.push_back({});
  return addObjectToSection(std::move(object), static_cast<int>(sections_.size()) - 1);
}

std::vector<IndexPath> MutableTableViewModel::addObjects(const std::vector<std::shared_ptr<TableCellObject>>& objects) {
  std::vector<IndexPath> added;
  for (const auto& object : objects)
    for (IndexPath path : addObject(object)) added.push_back(path);
  return added;
}

std::vector<IndexPath> MutableTableViewModel::addObjectToSection(std::shared_ptr<TableCellObject> object, int section) {
  if (section < 0 || section >= static_cast<int>(sections_.size())) return {};
  // Inserting at the row count appends at the end of the section.
  return insertObject(std::move(object), static_cast<int>(sections_[section].rows.size()), section);
}

std::vector<IndexPath> MutableTableViewModel::insertObject(std::shared_ptr<TableCellObject> object, int row,
                                                           int section) {
  // Null objects are refused; a row equal to the count is allowed and appends.
  if (!object || section < 0 || section >= static_cast<int>(sections_.size())) return {};
  auto& rows = sections_[section].rows;
  if (row < 0 || row > static_cast<int>(rows.size())) return {};
  rows.insert(rows.begin() + row, std::move(object));
  // An empty result always means nothing changed, so callers can pass the result straight on to
  // the table.
  return {{section, row}};
}

std::vector<IndexPath> MutableTableViewModel::removeObjectAtIndexPath(IndexPath p) {
  // Doubles as the bounds check for the path.
  if (!objectAtIndexPath(p)) return {};
  auto& rows = sections_[p.section].rows;
  rows.erase(rows.begin() + p.row);
  return {p};
}

std::set<int> MutableTableViewModel::addSectionWithTitle(std::optional<std::string> title) {
  return insertSectionWithTitle(std::move(title), static_cast<int>(sections_.size()));
}

std::set<int> MutableTableViewModel::insertSectionWithTitle(std::optional<std::string> title, int index) {
  if (index < 0 || index > static_cast<int>(sections_.size())) return {};
  // Later sections shift up by one index; the new section has no footer and no rows.
  sections_.insert(sections_.begin() + index, Section{std::move(title), std::nullopt, {}});
  return {index};
}

std::set<int> MutableTableViewModel::removeSectionAtIndex(int index) {
  if (index < 0 || index >= static_cast<int>(sections_.size())) return {};
  sections_.erase(sections_.begin() + index);
  return {index};
}

bool MutableTableViewModel::moveObject(IndexPath from, IndexPath to) {
  auto object = objectAtIndexPath(from);
  if (!object || to.section < 0 || to.section >= static_cast<int>(sections_.size())) return false;
  // Within one section the object is taken out first, so the last valid target is count - 1. With
  // three rows, moving row 0 to row 2 removes it, leaving two rows, and then inserts it at 2, so
  // it ends up last; in another section of three rows, row 3 is valid.
  int limit = static_cast<int>(sections_[to.section].rows.size()) - (from.section == to.section ? 1 : 0);
  if (to.row < 0 || to.row > limit) return false;
  // Removal comes before insertion, so to.row counts rows after the object has left its old place.
  removeObjectAtIndexPath(from);
  insertObject(std::move(object), to.row, to.section);
  return true;
}

bool MutableTableViewModel::canEditRowAtIndexPath(TableView&, IndexPath p) { return objectAtIndexPath(p) != nullptr; }

void MutableTableViewModel::commitEditingStyle(TableView& tableView, TableViewCellEditingStyle style, IndexPath p) {
  // Only deletions are committed; other editing styles leave the model alone.
  if (style != TableViewCellEditingStyle::Delete) return;
  auto removed = removeObjectAtIndexPath(p);
  // The model changes before the table is told, so the counts it reads back already match.
  if (!removed.empty()) tableView.deleteRowsAtIndexPaths(removed, TableViewRowAnimation::Automatic);
}

bool MutableTableViewModel::canMoveRowAtIndexPath(TableView&, IndexPath p) { return objectAtIndexPath(p) != nullptr; }

// The result is dropped; an invalid move leaves the model unchanged.
void MutableTableViewModel::moveRowAtIndexPath(TableView&, IndexPath from, IndexPath to) { moveObject(from, to); }

}  // namespace platform::ui
