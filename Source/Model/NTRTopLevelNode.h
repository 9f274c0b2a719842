// A note or a list. Its list items and blobs are tied to it by id, not by relationship: the node
// store fills the two in-memory arrays (`listItems`, `blobs`) when it returns the node, and
// creators extend them. Within one context a row is always the same object, so the arrays stay
// with the node as long as someone holds it.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Model/NTRNode.h"
#include "Source/Model/WPTTask.h"

class NTRAnnotation;
class NTRNodeLabel;
class NTRSharee;

class NTRTopLevelNode : public NTRNode {
 public:
  // Orders two blobs: newer `timeCreated` first; else (both times absent or equal) larger sort value
  // first, blobs without one last. less-than means "comes first".
  using BlobComparator = std::function<std::weak_ordering(const std::shared_ptr<NTRBlob>&, const std::shared_ptr<NTRBlob>&)>;

  // kNodeTypeNote or kNodeTypeList.
  std::optional<std::string> type() const { return stringValue("type"); }
  void setType(std::optional<std::string> v) { setValue("type", std::move(v)); }
  std::optional<std::string> title() const { return stringValue("title"); }
  void setTitle(std::optional<std::string> v) { setValue("title", std::move(v)); }
  // Body text held on the node itself.
  std::optional<std::string> text() const { return stringValue("text"); }
  void setText(std::optional<std::string> v) { setValue("text", std::move(v)); }
  std::optional<std::string> color() const { return stringValue("color"); }
  void setColor(std::optional<std::string> v) { setValue("color", std::move(v)); }
  std::optional<bool> isArchived() const { return boolValue("isArchived"); }
  void setIsArchived(std::optional<bool> v) { setValue("isArchived", v); }
  std::optional<std::string> abuseFeedbackType() const { return stringValue("abuseFeedbackType"); }
  void setAbuseFeedbackType(std::optional<std::string> v) { setValue("abuseFeedbackType", std::move(v)); }
  std::optional<std::string> lastModifierEmail() const { return stringValue("lastModifierEmail"); }
  void setLastModifierEmail(std::optional<std::string> v) { setValue("lastModifierEmail", std::move(v)); }
  std::optional<std::string> sharerEmail() const { return stringValue("sharerEmail"); }
  void setSharerEmail(std::optional<std::string> v) { setValue("sharerEmail", std::move(v)); }
  std::optional<std::string> shareState() const { return stringValue("shareState"); }
  void setShareState(std::optional<std::string> v) { setValue("shareState", std::move(v)); }
  std::optional<std::string> listSettingsCheckedItemsPolicy() const { return stringValue("listSettingsCheckedItemsPolicy"); }
  void setListSettingsCheckedItemsPolicy(std::optional<std::string> v) {
    setValue("listSettingsCheckedItemsPolicy", std::move(v));
  }
  std::optional<std::string> listSettingsNewItemPlacement() const { return stringValue("listSettingsNewItemPlacement"); }
  void setListSettingsNewItemPlacement(std::optional<std::string> v) {
    setValue("listSettingsNewItemPlacement", std::move(v));
  }
  std::optional<std::string> listSettingsGraveyardState() const { return stringValue("listSettingsGraveyardState"); }
  void setListSettingsGraveyardState(std::optional<std::string> v) {
    setValue("listSettingsGraveyardState", std::move(v));
  }
  std::optional<std::string> realtimeDataServerVersion() const { return stringValue("realtimeDataServerVersion"); }
  void setRealtimeDataServerVersion(std::optional<std::string> v) { setValue("realtimeDataServerVersion", std::move(v)); }
  std::optional<std::int64_t> realtimeModelVersion() const { return integerValue("realtimeModelVersion"); }
  void setRealtimeModelVersion(std::optional<std::int64_t> v) { setValue("realtimeModelVersion", v); }
  std::optional<platform::Date> timeShared() const { return dateValue("timeShared"); }
  void setTimeShared(std::optional<platform::Date> v) { setValue("timeShared", v); }
  std::optional<platform::Date> timeUserEdited() const { return dateValue("timeUserEdited"); }
  void setTimeUserEdited(std::optional<platform::Date> v) { setValue("timeUserEdited", v); }
  std::optional<platform::Date> timeRecentSharedChangesSeen() const { return dateValue("timeRecentSharedChangesSeen"); }
  void setTimeRecentSharedChangesSeen(std::optional<platform::Date> v) { setValue("timeRecentSharedChangesSeen", v); }

  // The to-many relationships, as the node's context sees them (no defined order).
  std::vector<std::shared_ptr<NTRAnnotation>> annotations() const;
  std::vector<std::shared_ptr<NTRNodeLabel>> nodeLabels() const;
  std::vector<std::shared_ptr<NTRSharee>> sharees() const;

  // Members that are not stored. The arrays are returned as copies; empty until filled.
  std::vector<std::shared_ptr<NTRListItem>> listItems() const { return listItems_; }
  std::vector<std::shared_ptr<NTRBlob>> blobs() const { return blobs_; }
  const std::shared_ptr<WPTTask>& reminder() const { return reminder_; }
  void setReminder(std::shared_ptr<WPTTask> reminder) { reminder_ = std::move(reminder); }

  // True unless the checked-items policy is "DEFAULT" (absent counts as on); setting stores
  // "GRAVEYARD" or "DEFAULT".
  bool isListGraveyardOn() const;
  void setIsListGraveyardOn(bool on);
  // True when new items go to the top ("TOP"); setting stores "TOP" or "BOTTOM".
  bool shouldAddListItemsToTop() const;
  void setShouldAddListItemsToTop(bool top);
  // The node or one of its list items has a merge-conflict token.
  bool hasMergeConflict() const;
  // The latest merge-conflict time of the node and its list items; nothing when none has one.
  std::optional<platform::Date> globalMergeConflictTimeUpdated() const;

  // Inserts the item at its place by sort value (largest first, items without one last) and gives
  // it the node's client id, server id, account and Weft flag. Marks nothing dirty.
  void addListItem(const std::shared_ptr<NTRListItem>& listItem);
  // Inserts the blob at its place by blobsComparator and gives it the node's ids and account.
  void addBlob(const std::shared_ptr<NTRBlob>& blob);
  // Replace the arrays with copies of the given ones; nothing empties them.
  void updateListItems(const std::optional<std::vector<std::shared_ptr<NTRListItem>>>& listItems);
  void updateBlobs(const std::optional<std::vector<std::shared_ptr<NTRBlob>>>& blobs);
  // Removes the blob from the array only; the store is not touched.
  void deleteBlob(const std::shared_ptr<NTRBlob>& blob);
  // Deletes every list item (time deleted now, marked dirty with time) and empties the array; the
  // node itself is not marked.
  void deleteAllItems();

  using NTRNode::markDirty;
  // markDirty(updateTime), and with `updateUserEditedTime` also `timeUserEdited` = now.
  void markDirty(bool updateTime, bool updateUserEditedTime);

  // Trash or restore (delete or undelete): the time field becomes now or the empty date on the
  // node, which is marked dirty, and on its populated list items and blobs, which are not.
  void setNodeTrashed(bool trashed);
  void setNodeDeleted(bool deleted);
  // Sets `needsWeftSync` on the node and on its list items (not its blobs).
  void setNeedsWeftSyncForNodeAndChildren(bool needsWeftSync);

  // With false: whether any sharee other than the owner exists. With true: the same, counting only
  // sharees without a pending request or with a pending removal (an added writer whose request
  // is not through yet does not count).
  bool hasSharees(bool activeOnly) const;
  // Whether the sharee has an e-mail address, is a writer, and the node's share state is neither
  // accepted nor ignored.
  bool isNewlySharedForSharee(const std::shared_ptr<NTRSharee>& sharee) const;
  // Whether someone other than `email` edited the node after the user last looked at shared
  // changes, and that look was more than 900 seconds ago.
  bool wasRecentlyModifiedByAnotherUser(std::string_view email) const;
  // The first sharee whose e-mail address equals `accountName` ignoring case.
  std::shared_ptr<NTRSharee> shareeForAccountName(std::string_view accountName) const;
  // Whether the node holds nothing a user made: no title, colour, reminder, sharee, blob, at most
  // one empty item, and no label except possibly `labelId`, the one it was created under.
  bool isEmpty(std::string_view labelId) const;

  static BlobComparator blobsComparator();

 private:
  void setTimeOnNodeAndChildren(bool set, void (NTRNode::*setter)(std::optional<platform::Date>));

  std::vector<std::shared_ptr<NTRListItem>> listItems_;
  std::vector<std::shared_ptr<NTRBlob>> blobs_;
  std::shared_ptr<WPTTask> reminder_;
};
