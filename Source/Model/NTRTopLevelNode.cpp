/*
 * Implements a top-level note or list. It reads the stored relationships, keeps the in-memory list
 * items and blobs sorted as they are added, and passes trash, delete and sync flags from the node
 * to those children. Inserts bisect the array with its comparator, so a new entry lands in place
 * only if the array is already sorted. Sharing questions read the sharee relationship anew on each
 * call, and isEmpty combines stored fields, the arrays and the labels.
 */
#include "Source/Model/NTRTopLevelNode.h"

#include <algorithm>

#include "platform/base/utf.h"
#include "Source/Model/NTRAnnotation.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Model/NTRNodeLabel.h"
#include "Source/Model/NTRSharee.h"
#include "Source/Util/NTRDate.h"
#include "Source/Util/NTRSortValueUtil.h"

namespace {

template <class T>
std::vector<std::shared_ptr<T>> related(const platform::ManagedObject& owner, std::string_view key) {
  std::vector<std::shared_ptr<T>> out;
  for (auto& object : owner.toMany(key))
    if (auto typed = std::dynamic_pointer_cast<T>(object)) out.push_back(std::move(typed));
  return out;
}

bool isEmptyText(const std::optional<std::string>& text) { return !text || text->empty(); }

// The place of `item` in `array` (ordered by `comparator`) found by bisection: after every entry it
// does not come before.
template <class T, class Comparator>
typename std::vector<std::shared_ptr<T>>::iterator insertionPoint(std::vector<std::shared_ptr<T>>& array,
                                                                  const std::shared_ptr<T>& item,
                                                                  const Comparator& comparator) {
  // upper_bound places a new entry after every equal one, so entries with equal sort values keep
  // the order in which they were added.
  return std::upper_bound(array.begin(), array.end(), item,
                          [&](const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) { return comparator(a, b) < 0; });
}

}  // namespace

std::vector<std::shared_ptr<NTRAnnotation>> NTRTopLevelNode::annotations() const {
  return related<NTRAnnotation>(*this, "annotations");
}

std::vector<std::shared_ptr<NTRNodeLabel>> NTRTopLevelNode::nodeLabels() const {
  return related<NTRNodeLabel>(*this, "nodeLabels");
}

std::vector<std::shared_ptr<NTRSharee>> NTRTopLevelNode::sharees() const { return related<NTRSharee>(*this, "sharees"); }

bool NTRTopLevelNode::isListGraveyardOn() const {
  return listSettingsCheckedItemsPolicy() != kListSettingsCheckedItemsPolicyDefault;
}

void NTRTopLevelNode::setIsListGraveyardOn(bool on) {
  setListSettingsCheckedItemsPolicy(on ? kListSettingsCheckedItemsPolicyGraveyard : kListSettingsCheckedItemsPolicyDefault);
}

bool NTRTopLevelNode::shouldAddListItemsToTop() const {
  return listSettingsNewItemPlacement() == kListSettingsNewItemPlacementTop;
}

void NTRTopLevelNode::setShouldAddListItemsToTop(bool top) {
  setListSettingsNewItemPlacement(top ? kListSettingsNewItemPlacementTop : kListSettingsNewItemPlacementBottom);
}

bool NTRTopLevelNode::hasMergeConflict() const {
  if (mergeConflictToken()) return true;
  // The node's own token returns before any item is scanned.
  return std::any_of(listItems_.begin(), listItems_.end(),
                     [](const auto& item) { return item->mergeConflictToken().has_value(); });
}

std::optional<platform::Date> NTRTopLevelNode::globalMergeConflictTimeUpdated() const {
  auto latest = mergeConflictTimeUpdated();
  for (const auto& item : listItems_) {
    const auto time = item->mergeConflictTimeUpdated();
    // An absent time never replaces a present one; with times 100 on the node and 105 on an item,
    // the result is 105.
    if (time && (!latest || *time > *latest)) latest = time;
  }
  return latest;
}

void NTRTopLevelNode::addListItem(const std::shared_ptr<NTRListItem>& listItem) {
  const auto comparator = NTRSortValueUtil::sortValueComparator();
  listItems_.insert(insertionPoint(listItems_, listItem,
                                   [&](const std::shared_ptr<NTRListItem>& a, const std::shared_ptr<NTRListItem>& b) {
                                     return comparator(a, b);
                                   }),
                    listItem);
  // The ids are copied at insertion, so later changes to the node's ids are not carried to items
  // already added.
  listItem->setParentId(clientId());
  listItem->setParentServerId(serverId());
  listItem->setAccountId(accountId());
  // Unlike addBlob, this also gives the item the node's Weft flag.
  listItem->setNeedsWeftSync(needsWeftSync());
}

void NTRTopLevelNode::addBlob(const std::shared_ptr<NTRBlob>& blob) {
  blobs_.insert(insertionPoint(blobs_, blob, blobsComparator()), blob);
  blob->setParentId(clientId());
  blob->setParentServerId(serverId());
  blob->setAccountId(accountId());
}

void NTRTopLevelNode::updateListItems(const std::optional<std::vector<std::shared_ptr<NTRListItem>>>& listItems) {
  listItems_ = listItems.value_or(std::vector<std::shared_ptr<NTRListItem>>{});
}

void NTRTopLevelNode::updateBlobs(const std::optional<std::vector<std::shared_ptr<NTRBlob>>>& blobs) {
  blobs_ = blobs.value_or(std::vector<std::shared_ptr<NTRBlob>>{});
}

void NTRTopLevelNode::deleteBlob(const std::shared_ptr<NTRBlob>& blob) {
  // This removes every pointer equal to `blob`, matching by identity, not by content.
  blobs_.erase(std::remove(blobs_.begin(), blobs_.end(), blob), blobs_.end());
}

void NTRTopLevelNode::deleteAllItems() {
  for (const auto& item : listItems_) {
    // Each item reads the clock separately, so the deletion times of different items can differ
    // slightly.
    item->setTimeDeleted(platform::Date::now());
    item->markDirty(true);
  }
  listItems_.clear();
}

void NTRTopLevelNode::markDirty(bool updateTime, bool updateUserEditedTime) {
  // Base marking runs first; the user-edited stamp is a separate, optional step.
  NTRNode::markDirty(updateTime);
  if (updateUserEditedTime) setTimeUserEdited(platform::Date::now());
}

void NTRTopLevelNode::setTimeOnNodeAndChildren(bool set, void (NTRNode::*setter)(std::optional<platform::Date>)) {
  // Restoring writes the empty date rather than leaving the field absent, and the node and its
  // children share one time value.
  const platform::Date time = set ? platform::Date::now() : NTRDate::emptyDate();
  (this->*setter)(time);
  // The node gets its modified time, but timeUserEdited is left unchanged.
  markDirty(true, false);
  // Children get the time through the same member pointer; only arrays already filled are reached.
  for (const auto& item : listItems_) ((*item).*setter)(time);
  for (const auto& blob : blobs_) ((*blob).*setter)(time);
}

void NTRTopLevelNode::setNodeTrashed(bool trashed) { setTimeOnNodeAndChildren(trashed, &NTRNode::setTimeTrashed); }

void NTRTopLevelNode::setNodeDeleted(bool deleted) { setTimeOnNodeAndChildren(deleted, &NTRNode::setTimeDeleted); }

void NTRTopLevelNode::setNeedsWeftSyncForNodeAndChildren(bool needsWeftSync) {
  setNeedsWeftSync(needsWeftSync);
  for (const auto& item : listItems_) item->setNeedsWeftSync(needsWeftSync);
}

bool NTRTopLevelNode::hasSharees(bool activeOnly) const {
  for (const auto& sharee : sharees()) {
    // The owner never counts; with activeOnly false, the first sharee that is not the owner
    // answers true.
    if (sharee->role() == kShareeRoleOwner) continue;
    if (!activeOnly) return true;
    const auto request = sharee->requestType();
    // Under activeOnly, a writer with "WR" pending is skipped, while one with "RM" pending still
    // counts.
    if (isEmptyText(request) || sharee->isRemoveRequested()) return true;
  }
  return false;
}

bool NTRTopLevelNode::isNewlySharedForSharee(const std::shared_ptr<NTRSharee>& sharee) const {
  if (!sharee || isEmptyText(sharee->email()) || sharee->role() != kShareeRoleWriter) return false;
  const auto state = shareState();
  // An absent share state is neither accepted nor ignored, so it reads as newly shared.
  return state != kShareStateAccepted && state != kShareStateIgnored;
}

bool NTRTopLevelNode::wasRecentlyModifiedByAnotherUser(std::string_view email) const {
  // An absent seen time falls back to the empty date, and both tests below compare against it.
  const platform::Date seen = timeRecentSharedChangesSeen().value_or(NTRDate::emptyDate());
  const auto modifier = lastModifierEmail();
  // An absent modifier, or the user's own address in any letter case, means there is no change by
  // another user.
  if (!modifier || platform::caseInsensitiveEqual(*modifier, email)) return false;
  const auto edited = timeUserEdited();
  if (!edited || !(*edited > seen)) return false;
  // 900 seconds is 15 minutes since the user last looked at shared changes.
  return platform::Date::now().secondsSince(seen) > 900;
}

std::shared_ptr<NTRSharee> NTRTopLevelNode::shareeForAccountName(std::string_view accountName) const {
  for (auto& sharee : sharees()) {
    const auto email = sharee->email();
    // The relationship has no defined order, so with duplicate addresses the match returned is not
    // fixed.
    if (email && platform::caseInsensitiveEqual(*email, accountName)) return sharee;
  }
  return nullptr;
}

bool NTRTopLevelNode::isEmpty(std::string_view labelId) const {
  if (!isEmptyText(title())) return false;
  const auto colour = color();
  // A colour equal to the default, ignoring case, counts as no colour.
  if (!isEmptyText(colour) && !platform::caseInsensitiveEqual(*colour, kTopLevelNodeColorDefault)) return false;
  if (reminder_) return false;
  if (!sharees().empty()) return false;
  // A list with two or more items is never empty, whatever their text; otherwise only the first
  // item's text is checked.
  if (type() == kNodeTypeList && listItems_.size() > 1) return false;
  if (!listItems_.empty() && !isEmptyText(listItems_.front()->text())) return false;
  if (!blobs_.empty()) return false;
  const auto labels = nodeLabels();
  if (labels.size() > 1) return false;
  if (labels.empty()) return true;
  // With exactly one label, the node is empty only when that label is the one the caller names; an
  // empty labelId never matches.
  return !labelId.empty() && labels.front()->labelId() == labelId;
}

NTRTopLevelNode::BlobComparator NTRTopLevelNode::blobsComparator() {
  return [](const std::shared_ptr<NTRBlob>& a, const std::shared_ptr<NTRBlob>& b) -> std::weak_ordering {
    const auto timeA = a->timeCreated(), timeB = b->timeCreated();
    // The newer creation time sorts first: with times 20 and 10, the blob at 20 comes ahead.
    if (timeA && timeB && *timeA != *timeB) return *timeA > *timeB ? std::weak_ordering::less : std::weak_ordering::greater;
    const auto valueA = a->sortValue(), valueB = b->sortValue();
    // Sort value decides only when a time is missing or equal. A blob without a sort value goes
    // after, and with values 5 and 3, the 5 comes first.
    if (!valueA) return std::weak_ordering::greater;
    if (!valueB) return std::weak_ordering::less;
    if (*valueA == *valueB) return std::weak_ordering::equivalent;
    return *valueA > *valueB ? std::weak_ordering::less : std::weak_ordering::greater;
  };
}
