// What the widget shows: the signed-in user's valid widget entries in their order, the nodes they
// name, else the account's top active notes.
#include <map>

#include "Extensions/Today/NTRTodayViewConstants.h"
#include "Extensions/Today/NTRTodayViewController.h"
#include "Source/Model/NTRNodeDescriptionUtil.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Util/NTRDate.h"

namespace {

// The first place in `sorted` whose entry comes after `entry` (a binary search over the whole list).
std::size_t insertionPoint(const std::vector<NTRTodayViewController::Entry>& sorted,
                           const NTRTodayViewController::Entry& entry,
                           const NTRTodayViewController::EntryComparator& compare) {
  // Binary search that returns the first index whose entry compares strictly after `entry`, so
  // ties go after existing equal entries and keep arrival order. For due dates [1, 3, 3] and a new
  // 3: middle 1 gives 0, so low becomes 2; middle 2 gives 0, so low becomes 3; the new entry is
  // inserted at the end.
  std::size_t low = 0, high = sorted.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (compare(entry, sorted[middle]) < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

// Three-way compare returning -1, 1 or 0; a NaN on either side is neither less nor greater and
// yields 0.
int compareValues(double a, double b) { return a < b ? -1 : (b < a ? 1 : 0); }

}  // namespace

void NTRTodayViewController::updateContent() {
  auto& view = todayView();
  const auto userId = sharedUserDefaults_->lastSignedInUserId();
  // With no signed-in user, the view gets nullopt, which setNotes turns into the single "No notes"
  // row.
  if (!userId || userId->empty()) {
    view.setSectionTitle(NTRTodayViewConstants::notesString());
    updateWithRows(std::nullopt);
    return;
  }

  // Reset before each refresh so neither isValidEntry nor the comparator, which reads
  // currentLocation_ through the controller, sees a place from an earlier refresh.
  currentLocation_.reset();
  if (locationManager_ && platform::LocationManager::isAuthorized(platform::LocationManager::authorizationStatus()))
    currentLocation_ = locationManager_->location();

  const auto entries = sharedUserDefaults_->peekletEntries();
  // Dated entries count only when strictly before this bound.
  const platform::Date bound = NTRDate::tomorrowMidnight();
  const auto compare = entryComparator();
  std::vector<Entry> sorted;
  for (const auto& entry : entries.value_or(NTRSharedUserDefaultsManager::Entries{})) {
    // Skips null entries, entries of other accounts, and entries with no node id or an empty one.
    if (!entry || entry->accountId() != *userId || entry->nodeId().value_or("").empty()) continue;
    if (!isValidEntry(entry, bound, currentLocation_)) continue;
    // Keeps `sorted` in comparator order as it grows, so no separate sort is needed.
    sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(insertionPoint(sorted, entry, compare)), entry);
  }

  // Set before any rows are known; it becomes the notes title again below if no entry finds its
  // node.
  view.setSectionTitle(NTRTodayViewConstants::remindersString());

  Rows rows;
  const auto& nodeStore = storeManager_->nodeStore();
  const auto& accountStore = storeManager_->accountStore();
  const auto account = accountStore ? accountStore->getAccountById(*userId) : nullptr;
  if (nodeStore && !sorted.empty()) {
    std::vector<std::string> ids;
    for (const auto& entry : sorted) ids.push_back(*entry->nodeId());
    // An entry's node id may be either a client id or a server id; the client-id match is tried
    // first.
    std::map<std::string, std::shared_ptr<NTRTopLevelNode>> byClientId, byServerId;
    for (const auto& node : nodeStore->nodesWithClientOrServerIds(ids, *userId).value_or(NTRNodeStore::Nodes{})) {
      if (const auto id = node->clientId(); id && !id->empty()) byClientId[*id] = node;
      if (const auto id = node->serverId(); id && !id->empty()) byServerId[*id] = node;
    }
    for (const auto& entry : sorted) {
      // Rows are capped at kNTRTodayMaxRows; entries past the cap are never looked up.
      if (rows.size() >= kNTRTodayMaxRows) break;
      auto found = byClientId.find(*entry->nodeId());
      if (found == byClientId.end()) {
        found = byServerId.find(*entry->nodeId());
        // An entry whose node is not in the store yields no row.
        if (found == byServerId.end()) continue;
      }
      auto row = rowFromNode(found->second, account);
      // The row takes the entry's reminder details; setDueDate and setLocationName refresh its
      // details label.
      row->setDueDate(entry->dueDate());
      row->setLocation(entry->location());
      row->setLocationName(entry->locationName());
      rows.push_back(row);
    }
  }

  // Fallback when no entry produced a row: the account's top active nodes under the notes title.
  if (rows.empty()) {
    view.setSectionTitle(NTRTodayViewConstants::notesString());
    if (nodeStore) {
      for (const auto& node : nodeStore->topActiveNodes(kNTRTodayMaxRows, *userId).value_or(NTRNodeStore::Nodes{}))
        rows.push_back(rowFromNode(node, account));
    }
  }
  updateWithRows(rows);
}

// Hands the rows to the view and lays it out at once, so the new rows are framed before this
// returns.
void NTRTodayViewController::updateWithRows(const std::optional<Rows>& rows) {
  auto& view = todayView();
  view.setNotes(rows);
  view.setNeedsLayout();
  view.layoutIfNeeded();
}

std::shared_ptr<NTRTodayNoteRowView> NTRTodayViewController::rowFromNode(const std::shared_ptr<NTRTopLevelNode>& node,
                                                                         const std::shared_ptr<NTRAccount>& account) {
  auto row = NTRTodayNoteRowView::make();
  // A node without a client id gets an empty note id.
  row->setNoteId(node->clientId().value_or(""));
  row->setTitle(node->title().value_or(""));
  row->setContent(NTRNodeDescriptionUtil::fullBodyDescriptionForNode(node, account));
  row->setAccountId(node->accountId().value_or(""));
  row->setDelegate(std::static_pointer_cast<NTRTodayViewController>(sharedFromThis()));
  return row;
}

bool NTRTodayViewController::isValidEntry(const Entry& entry, platform::Date maxDate,
                                          const std::optional<platform::Location>& currentLocation) {
  // A place entry is valid only when the current location is known and within the radius, even if
  // it also has a due date. A dated entry is valid only before maxDate. An entry with neither is
  // invalid.
  if (!entry) return false;
  if (entry->location()) {
    if (!currentLocation) return false;
    const double distance = platform::LocationManager::distanceBetween(*entry->location(), *currentLocation);
    return distance <= kNTRPlaceReminderRadius;  // NaN (a bad point) is never near
  }
  if (entry->dueDate()) return *entry->dueDate() < maxDate;
  return false;
}

NTRTodayViewController::EntryComparator NTRTodayViewController::entryComparator() {
  // Holds the controller and reads its current location when called.
  auto self = std::static_pointer_cast<NTRTodayViewController>(sharedFromThis());
  return [self](const Entry& a, const Entry& b) -> int {
    if (a->dueDate() && b->dueDate())
      return compareValues(a->dueDate()->secondsSince1970(), b->dueDate()->secondsSince1970());
    if (a->location() && b->location()) {
      if (!self->currentLocation_) return 0;
      return compareValues(platform::LocationManager::distanceBetween(*a->location(), *self->currentLocation_),
                           platform::LocationManager::distanceBetween(*b->location(), *self->currentLocation_));
    }
    if (a->dueDate() && b->location()) return -1;
    if (b->dueDate() && a->location()) return 1;
    return 0;
  };
}
