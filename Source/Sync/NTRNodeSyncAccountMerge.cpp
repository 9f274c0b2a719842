// The merge of the answer's user info: the account's list settings and times, and its whole label set.
#include <map>

#include "Source/Model/NTRAccount.h"
#include "Source/Model/NTRLabel.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Store/NTRLabelStore.h"
#include "Source/Sync/NTRNodeSyncManager.h"
#include "Source/Sync/internal/NTRNodeSyncWire.h"
#include "Source/Util/NTRDate.h"
#include "platform/base/assert.h"

namespace {

constexpr const char* kCheckedItemsPolicySetting = "GLOBAL_CHECKED_LIST_ITEMS_POLICY";
constexpr const char* kNewItemPlacementSetting = "GLOBAL_NEW_LIST_ITEM_PLACEMENT";

}  // namespace

using namespace ntr_sync_wire;

// Returns false and changes nothing when the account was changed locally after the request was
// built. Otherwise it merges the settings, times and labels, clears the dirty mark and returns
// true. Example: the request was built at 10:00 and the account's update time is now 10:05, so the
// answer is dropped.
bool NTRNodeSyncManager::updateAccount(const std::shared_ptr<NTRAccount>& account,
                                       const std::shared_ptr<JRCRNotes_UserInfo>& userInfo, NTRLabelStore& labelStore,
                                       std::optional<platform::Date> accountTimeUpdatedDuringUpsync) {
  PLATFORM_ASSERT(account != nullptr, "The account must not be nil.");
  PLATFORM_ASSERT(userInfo != nullptr, "The userInfo must not be nil.");

  // A local change made while the request was in flight wins; the next pass sends it. An account
  // that had no update time when the request was built and has one now was changed meanwhile too.
  if (const auto updated = account->timeUpdated()) {
    // An account with no update time now always takes the merge, whatever it had when the request
    // was built.
    if (!accountTimeUpdatedDuringUpsync || *updated > *accountTimeUpdatedDuringUpsync) return false;
  }

  // Only items whose type matches one of the two setting names change the account; items of any
  // other type, or with no type, are skipped.
  if (auto settings = userInfo->settings()) {
    for (const auto& item : JRCRNotesElements<JRCRNotes_UserInfoSettingsSingleSettingsItem>(settings.value()->singleSettings())) {
      const auto type = item->type();
      if (!type) continue;
      if (type.value() == kCheckedItemsPolicySetting)
        account->setListSettingsCheckedItemsPolicy(stringOrAbsent(item->globalCheckedListItemsPolicyValue()));
      else if (type.value() == kNewItemPlacementSetting)
        account->setListSettingsNewItemPlacement(stringOrAbsent(item->globalNewListItemPlacementValue()));
    }
  }
  // Only an answer with timestamps touches the account's times; without them the stored times
  // stay.
  if (auto timestamps = userInfo->timestamps()) {
    account->setTimeCreated(dateOrEmpty(timestamps.value()->createdAsDate()));
    account->setTimeUpdated(dateOrEmpty(timestamps.value()->updatedAsDate()));
  }

  std::optional<std::vector<std::shared_ptr<JRCRNotes_UserInfoLabelsItem>>> labels;
  // With no labels field, labels stays empty and every label of the account is deleted; an empty
  // list has the same effect through the loop below.
  if (userInfo->labels()) labels = JRCRNotesElements<JRCRNotes_UserInfoLabelsItem>(userInfo->labels());
  updateLabelsFromDownsync(labels, account, labelStore);
  // Cleared after the merge, so the next request sends no user info until the account is changed
  // again.
  account->setIsDirty(false);
  return true;
}

void NTRNodeSyncManager::updateLabelsFromDownsync(
    const std::optional<std::vector<std::shared_ptr<JRCRNotes_UserInfoLabelsItem>>>& labels,
    const std::shared_ptr<NTRAccount>& account, NTRLabelStore& labelStore) {
  if (!labels) {
    for (const auto& label : account->labels()) labelStore.deleteLabel(label);
    return;
  }
  // A later item with the same id replaces an earlier one; an item without an id has no key.
  std::map<std::string, std::shared_ptr<JRCRNotes_UserInfoLabelsItem>> byId;
  for (const auto& item : *labels)
    if (auto id = item->mainId()) byId[id.value()] = item;

  // Each local label is matched by its label id. A match is updated in place and erased from byId,
  // so only server labels with no local label are left. A label without an id, or missing from the
  // answer, is deleted.
  for (const auto& label : account->labels()) {
    const auto labelId = label->labelId();
    auto found = labelId ? byId.find(*labelId) : byId.end();
    if (found == byId.end()) {
      labelStore.deleteLabel(label);
      continue;
    }
    updateLabel(*label, *found->second);
    byId.erase(found);
  }
  // Example: local A and B, server B and C: A is deleted, B is updated, C is created for the
  // account.
  for (const auto& [id, item] : byId) {
    auto label = labelStore.createNewLabel();
    updateLabel(*label, *item);
    label->setAccount(account);
  }
}

void NTRNodeSyncManager::updateLabel(NTRLabel& label, const JRCRNotes_UserInfoLabelsItem& serverLabel) {
  const auto revision = serverLabel.revision();
  label.setBaseVersion(revision ? revision.value().int64() : std::nullopt);
  label.setLabelId(stringOrAbsent(serverLabel.mainId()));
  label.setName(stringOrAbsent(serverLabel.name()));
  if (auto merged = JRCRNotesStrings(serverLabel.mergedIds())) {
    std::string joined;
    // Example: the ids "x" and "y" give "x", then the separator, then "y". An empty list gives an
    // empty string, not absent.
    for (std::size_t i = 0; i < merged->size(); ++i) joined += (i ? kMergedIdsSeparator : "") + (*merged)[i];
    label.setMergedLabelIds(joined);
  } else {
    label.setMergedLabelIds(std::nullopt);
  }
  label.setTimeMerged(dateOrEmpty(serverLabel.lastMergedAsDate()));
  auto timestamps = serverLabel.timestamps();
  // With no timestamps, all four times are reset to the empty date rather than keeping the label's
  // earlier ones.
  if (!timestamps) {
    label.setTimeCreated(NTRDate::emptyDate());
    label.setTimeLastUsed(NTRDate::emptyDate());
    label.setTimeUserEdited(NTRDate::emptyDate());
    label.setTimeDeleted(NTRDate::emptyDate());
    return;
  }
  label.setTimeCreated(dateOrEmpty(timestamps.value()->createdAsDate()));
  // The server's update time becomes the label's last-used time.
  label.setTimeLastUsed(dateOrEmpty(timestamps.value()->updatedAsDate()));
  label.setTimeUserEdited(dateOrEmpty(timestamps.value()->userEditedAsDate()));
  label.setTimeDeleted(dateOrEmpty(timestamps.value()->deletedAsDate()));
}
