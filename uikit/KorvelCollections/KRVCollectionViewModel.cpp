// The collection model's sections and items: changing them and asking about them.
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"

#include <algorithm>

#include "platform/base/assert.h"

using platform::ui::IndexPath;

KRVCollectionViewModel::KRVCollectionViewModel(std::weak_ptr<KRVCollectionViewModelDelegate> delegate)
    : delegate_(std::move(delegate)) {}

KRVCollectionViewModel::KRVCollectionViewModel(const std::vector<KRVSectionedElement>& sectionedArray,
                                               std::weak_ptr<KRVCollectionViewModelDelegate> delegate)
    : delegate_(std::move(delegate)) {
  compileDataWithSectionedArray(sectionedArray);
}

KRVSectionModelObject& KRVCollectionViewModel::sectionAt(int section, const char* operation) const {
  PLATFORM_ASSERT(section >= 0 && section < numberOfSections(),
                  std::string(operation) + ": no section " + std::to_string(section));
  return *sections_[static_cast<std::size_t>(section)];
}

// --- Mutation ----------------------------------------------------------------------------------

KRVCollectionViewModel::Section KRVCollectionViewModel::addSectionModelObject() {
  return insertSectionModelObjectAtIndex(numberOfSections());
}

KRVCollectionViewModel::Section KRVCollectionViewModel::insertSectionModelObjectAtIndex(int index) {
  auto section = std::make_shared<KRVSectionModelObject>();
  // Out-of-range indexes are clamped, not rejected. Example: -3 inserts at 0, and 9 in a model of
  // 2 sections appends at 2.
  const int at = std::clamp(index, 0, numberOfSections());
  sections_.insert(sections_.begin() + at, section);
  return section;
}

void KRVCollectionViewModel::removeModelObjectAtSection(int section) {
  // This call is made only for its assertion; the returned section is not used.
  sectionAt(section, "removeModelObjectAtSection");
  sections_.erase(sections_.begin() + section);
}

// Null items are dropped. A section past the end is appended, so adding to section 5 of a model of
// 2 sections creates section 2, not 5.
void KRVCollectionViewModel::addItem(const Object& item, int section, bool /*observeChanges*/) {
  if (!item) return;
  auto& target = *getOrAddModelObjectAtSection(section);
  target.insertItem(target.items_.size(), item);
}

void KRVCollectionViewModel::addItems(const std::vector<Object>& items, int section) {
  // The section is found (or appended) once, so that all the items land in the same one.
  KRVSectionModelObject* target = nullptr;
  for (const auto& item : items) {
    if (!item) continue;
    // The section is fetched only when a non-null item turns up, so a list of nulls alone adds no
    // empty section.
    if (!target) target = getOrAddModelObjectAtSection(section).get();
    target->insertItem(target->items_.size(), item);
  }
}

void KRVCollectionViewModel::insertItem(const Object& item, IndexPath indexPath) {
  if (!item) return;
  // A section is created only for an empty model and section 0. Any other missing section fails
  // the assertion in sectionAt.
  if (sections_.empty() && indexPath.section == 0) addSectionModelObject();
  auto& target = sectionAt(indexPath.section, "insertItem");
  // The item index may equal the count, which appends. In a section of 3 items, index 3 is
  // accepted and 4 is not.
  PLATFORM_ASSERT(indexPath.item() >= 0 && static_cast<std::size_t>(indexPath.item()) <= target.items_.size(),
                  "insertItem: no item index " + std::to_string(indexPath.item()));
  target.insertItem(static_cast<std::size_t>(indexPath.item()), item);
}

void KRVCollectionViewModel::insertItems(const std::vector<Object>& items, const std::vector<IndexPath>& indexPaths) {
  PLATFORM_ASSERT(items.size() == indexPaths.size(), "insertItems: as many index paths as items");
  // Items go in one at a time, so each path is read against the model as already changed by the
  // earlier ones. Example: inserting at (0,0) then (0,1) puts the first item before the second.
  for (std::size_t i = 0; i < items.size(); ++i) insertItem(items[i], indexPaths[i]);
}

void KRVCollectionViewModel::insertSection(int index, const std::vector<Object>& items, const Object& header,
                                           const Object& footer) {
  // Unlike the other insert paths, this creates the section even when every item, the header and
  // the footer are null.
  auto section = insertSectionModelObjectAtIndex(index);
  for (const auto& item : items)
    if (item) section->insertItem(section->items_.size(), item);
  if (header) section->header_ = header;
  if (footer) section->footer_ = footer;
}

void KRVCollectionViewModel::setHeader(const Object& header, int section) {
  // A null header is ignored, so this never clears a header; removeHeaderInSection does that.
  if (header) getOrAddModelObjectAtSection(section)->header_ = header;
}

void KRVCollectionViewModel::setFooter(const Object& footer, int section) {
  if (footer) getOrAddModelObjectAtSection(section)->footer_ = footer;
}

void KRVCollectionViewModel::removeItemAtIndexPath(IndexPath indexPath) {
  auto& section = sectionAt(indexPath.section, "removeItemAtIndexPath");
  PLATFORM_ASSERT(indexPath.item() >= 0 && static_cast<std::size_t>(indexPath.item()) < section.items_.size(),
                  "removeItemAtIndexPath: no item " + std::to_string(indexPath.item()));
  section.eraseItem(static_cast<std::size_t>(indexPath.item()));
  // A section that reports itself empty after the removal is dropped, and later section numbers
  // shift down by one.
  if (section.isEmpty()) removeModelObjectAtSection(indexPath.section);
}

void KRVCollectionViewModel::removeItemsAtIndexPaths(std::vector<IndexPath> indexPaths) {
  // From the last to the first, so that each path still names the item it named at the call.
  std::sort(indexPaths.begin(), indexPaths.end());
  // Duplicates are removed so no path is removed twice. Since higher sections go first, a section
  // dropped when it empties never renumbers a path still waiting.
  indexPaths.erase(std::unique(indexPaths.begin(), indexPaths.end()), indexPaths.end());
  for (auto path = indexPaths.rbegin(); path != indexPaths.rend(); ++path) removeItemAtIndexPath(*path);
}

void KRVCollectionViewModel::removeAllItemsInSection(int section) {
  const auto& target = sectionAt(section, "removeAllItemsInSection");
  std::vector<IndexPath> paths;
  for (std::size_t i = 0; i < target.items_.size(); ++i) paths.push_back({section, static_cast<int>(i)});
  // Removing the last item may also drop the section itself, if it then reports itself empty.
  removeItemsAtIndexPaths(std::move(paths));
}

void KRVCollectionViewModel::removeHeaderInSection(int section) {
  auto& target = sectionAt(section, "removeHeaderInSection");
  target.header_.reset();
  if (target.isEmpty()) removeModelObjectAtSection(section);
}

void KRVCollectionViewModel::removeFooterInSection(int section) {
  auto& target = sectionAt(section, "removeFooterInSection");
  target.footer_.reset();
  if (target.isEmpty()) removeModelObjectAtSection(section);
}

// Each pass removes the current last section, so the remaining sections keep their numbers until
// their turn.
void KRVCollectionViewModel::removeAllObjects() {
  while (!sections_.empty()) removeModelObjectAtSection(numberOfSections() - 1);
}

void KRVCollectionViewModel::replaceItemAtIndexPath(IndexPath indexPath, const Object& object) {
  if (!object) return;
  auto& section = sectionAt(indexPath.section, "replaceItemAtIndexPath");
  PLATFORM_ASSERT(indexPath.item() >= 0 && static_cast<std::size_t>(indexPath.item()) < section.items_.size(),
                  "replaceItemAtIndexPath: no item " + std::to_string(indexPath.item()));
  const auto at = static_cast<std::size_t>(indexPath.item());
  section.items_[at] = object;
  // The slot keeps its position and the section keeps its count. Only the object changes, and the
  // slot is flagged as reloaded.
  section.itemReloaded_[at] = true;
}

void KRVCollectionViewModel::moveItemAtIndexPath(IndexPath from, IndexPath to) {
  const Object item = itemAtIndexPath(from);
  PLATFORM_ASSERT(item != nullptr, "moveItemAtIndexPath: no item at the source");
  // If the source section becomes empty it is dropped first, and `to` is then read against the
  // renumbered model. Example: moving the only item of section 0 to (1,0) lands in what was
  // section 2.
  removeItemAtIndexPath(from);
  insertItem(item, to);
}

void KRVCollectionViewModel::moveHeaderInSection(int from, int to) {
  const Object header = sectionAt(from, "moveHeaderInSection").header_;
  // The header is copied before this call because removal may drop the section. If `from` had no
  // header, setHeader below then does nothing.
  removeHeaderInSection(from);
  setHeader(header, to);
}

void KRVCollectionViewModel::moveFooterInSection(int from, int to) {
  const Object footer = sectionAt(from, "moveFooterInSection").footer_;
  removeFooterInSection(from);
  setFooter(footer, to);
}

void KRVCollectionViewModel::exchangeItemAtIndexPath(IndexPath first, IndexPath second) {
  const Object firstItem = itemAtIndexPath(first);
  const Object secondItem = itemAtIndexPath(second);
  PLATFORM_ASSERT(firstItem && secondItem, "exchangeItemAtIndexPath: both paths must name items");
  // Both items are read before either replacement, so the swap needs no extra slot. Each
  // replacement flags its slot as reloaded.
  replaceItemAtIndexPath(first, secondItem);
  replaceItemAtIndexPath(second, firstItem);
}

void KRVCollectionViewModel::exchangeHeaderInSection(int first, int second) {
  auto& a = sectionAt(first, "exchangeHeaderInSection");
  auto& b = sectionAt(second, "exchangeHeaderInSection");
  // Whole slots are swapped with nulls included, and both sections are flagged as reloaded. No
  // section is removed here.
  std::swap(a.header_, b.header_);
  a.reloaded_ = b.reloaded_ = true;
}

void KRVCollectionViewModel::exchangeFooterInSection(int first, int second) {
  auto& a = sectionAt(first, "exchangeFooterInSection");
  auto& b = sectionAt(second, "exchangeFooterInSection");
  std::swap(a.footer_, b.footer_);
  a.reloaded_ = b.reloaded_ = true;
}

// --- Queries -----------------------------------------------------------------------------------

int KRVCollectionViewModel::numberOfItemsInSection(int section) const {
  const auto found = modelObjectAtSection(section);
  // A missing or negative section counts as holding 0 items rather than failing.
  return found ? static_cast<int>(found->items_.size()) : 0;
}

KRVCollectionViewModel::Section KRVCollectionViewModel::modelObjectAtSection(int section) const {
  if (section < 0 || section >= numberOfSections()) return nullptr;
  return sections_[static_cast<std::size_t>(section)];
}

KRVCollectionViewModel::Section KRVCollectionViewModel::getOrAddModelObjectAtSection(int section) {
  // An existing section is returned. A missing non-negative one is appended at the end, whatever
  // number was asked for.
  if (auto found = modelObjectAtSection(section)) return found;
  PLATFORM_ASSERT(section >= 0, "getOrAddModelObjectAtSection: negative section");
  return addSectionModelObject();
}

bool KRVCollectionViewModel::isSectionEmptyAtSection(int section) const {
  const auto found = modelObjectAtSection(section);
  // A section that does not exist counts as empty.
  return !found || found->isEmpty();
}

KRVCollectionViewModel::Object KRVCollectionViewModel::itemAtIndexPath(IndexPath indexPath) const {
  const auto section = modelObjectAtSection(indexPath.section);
  // An index out of range at either level gives null, never an assertion failure.
  if (!section || indexPath.item() < 0 || static_cast<std::size_t>(indexPath.item()) >= section->items_.size())
    return nullptr;
  return section->items_[static_cast<std::size_t>(indexPath.item())];
}

std::vector<KRVCollectionViewModel::Object> KRVCollectionViewModel::itemsAtIndexPaths(
    const std::vector<IndexPath>& indexPaths) const {
  std::vector<Object> items;
  items.reserve(indexPaths.size());
  for (const auto& path : indexPaths) {
    auto item = itemAtIndexPath(path);
    // Unlike itemAtIndexPath, a path that names no item fails an assertion here.
    PLATFORM_ASSERT(item != nullptr, "itemsAtIndexPaths: a path names no item");
    items.push_back(std::move(item));
  }
  return items;
}

const KRVSectionModelObject::Items* KRVCollectionViewModel::itemsInSection(int section) const {
  const auto found = modelObjectAtSection(section);
  return found ? &found->items_ : nullptr;
}

KRVCollectionViewModel::Object KRVCollectionViewModel::firstItemInSection(int section) const {
  const auto* items = itemsInSection(section);
  return items && !items->empty() ? items->front() : nullptr;
}

KRVCollectionViewModel::Object KRVCollectionViewModel::lastItemInSection(int section) const {
  const auto* items = itemsInSection(section);
  return items && !items->empty() ? items->back() : nullptr;
}

KRVCollectionViewModel::Object KRVCollectionViewModel::headerInSection(int section) const {
  const auto found = modelObjectAtSection(section);
  return found ? found->header_ : nullptr;
}

KRVCollectionViewModel::Object KRVCollectionViewModel::footerInSection(int section) const {
  const auto found = modelObjectAtSection(section);
  return found ? found->footer_ : nullptr;
}

bool KRVCollectionViewModel::hasItemAtIndexPath(IndexPath indexPath) const { return itemAtIndexPath(indexPath) != nullptr; }
// This is true exactly when the section has at least one item, since it checks index 0.
bool KRVCollectionViewModel::hasItemInSection(int section) const { return hasItemAtIndexPath({section, 0}); }
bool KRVCollectionViewModel::hasHeaderInSection(int section) const { return headerInSection(section) != nullptr; }
bool KRVCollectionViewModel::hasFooterInSection(int section) const { return footerInSection(section) != nullptr; }

bool KRVCollectionViewModel::isValidIndexPath(IndexPath indexPath) const {
  // A path counts as valid when its section has a header or a footer, even if its item index names
  // nothing.
  return hasItemAtIndexPath(indexPath) || hasHeaderInSection(indexPath.section) ||
         hasFooterInSection(indexPath.section);
}

std::optional<IndexPath> KRVCollectionViewModel::indexPathForItem(const Object& item) const {
  if (!item) return std::nullopt;
  // This is a linear scan comparing items with ==, section by section in item order. If an object
  // appears twice, the lowest path wins.
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    const auto& items = sections_[s]->items_;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i] == item) return IndexPath{static_cast<int>(s), static_cast<int>(i)};
  }
  return std::nullopt;
}

std::optional<int> KRVCollectionViewModel::sectionForHeader(const Object& header) const {
  if (!header) return std::nullopt;
  // The first section whose header compares equal wins; a null header never matches.
  for (std::size_t s = 0; s < sections_.size(); ++s)
    if (sections_[s]->header_ == header) return static_cast<int>(s);
  return std::nullopt;
}

std::optional<int> KRVCollectionViewModel::sectionForFooter(const Object& footer) const {
  if (!footer) return std::nullopt;
  for (std::size_t s = 0; s < sections_.size(); ++s)
    if (sections_[s]->footer_ == footer) return static_cast<int>(s);
  return std::nullopt;
}

std::vector<IndexPath> KRVCollectionViewModel::allIndexPaths() const {
  // Headers and footers are not included. The paths run section by section, each in item order.
  std::vector<IndexPath> paths;
  for (std::size_t s = 0; s < sections_.size(); ++s)
    for (std::size_t i = 0; i < sections_[s]->items_.size(); ++i)
      paths.push_back({static_cast<int>(s), static_cast<int>(i)});
  return paths;
}
