#include "tools/mainapp/labels_setup.h"

#include <memory>
#include <optional>

#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Store/NTRLabelStore.h"
#include "Source/Store/NTRStoreManager.h"
#include "Source/Util/NTRDate.h"
#include "tools/mainapp/store_edit.h"

namespace mainapp {

namespace {

// How far an account's update time moves on when the clock does not: past any time a sync in
// flight may have read, without sending a time far from the change.
constexpr double kAccountUpdateStepSeconds = 0.001;

platform::Error failure(std::int64_t code, const std::string& message) {
  return platform::Error::withDescription("mainapp", code, message);
}

platform::Expected<std::shared_ptr<NTRAccount>> accountNamed(NTRStoreManager& manager, const std::string& accountId) {
  auto account = manager.accountStore()->getAccountById(accountId);
  if (!account) return failure(10, "There is no account " + accountId + " in the store.");
  return account;
}

// The account's labels go in its user info, which the next sync sends while the account is dirty.
// A sync whose answer is merged after this change keeps the account as it is only when its update
// time is later than the one the sync read, so the time moves on also when the clock stands still
// (VELL_FIXED_TIME) or lags a time the server gave the account.
void markAccountChanged(NTRAccount& account) {
  const auto before = account.timeUpdated();
  account.markDirty();
  if (before && *account.timeUpdated() <= *before) account.setTimeUpdated(before->addingSeconds(kAccountUpdateStepSeconds));
}

}  // namespace

platform::Expected<std::string> addLabel(const std::string& accountId, const std::string& labelId, const std::string& name) {
  if (labelId.empty()) return failure(11, "A label needs an id.");
  return editStore([&](NTRStoreManager& manager) -> platform::Expected<std::string> {
    auto account = accountNamed(manager, accountId);
    if (!account) return account.error();
    auto labels = manager.labelStore();
    if (auto existing = labels->labelWithId(labelId, *account))
      return "Label " + labelId + " of " + accountId + " is already there (" + existing->name().value_or("") + ")";

    auto label = labels->createNewLabel();
    label->initializeNewLabel();  // times, not deleted, never merged
    label->setLabelId(labelId);
    label->setName(name);
    label->setBaseVersion(0);
    label->setAccount(*account);
    markAccountChanged(**account);
    return "Added label " + labelId + " (" + name + ") to " + accountId;
  });
}

platform::Expected<std::string> labelNote(const std::string& accountId, const std::string& nodeClientId,
                                          const std::string& labelId) {
  return editStore([&](NTRStoreManager& manager) -> platform::Expected<std::string> {
    auto account = accountNamed(manager, accountId);
    if (!account) return account.error();
    auto labels = manager.labelStore();
    if (!labels->labelWithId(labelId, *account))
      return failure(12, "The account " + accountId + " has no label " + labelId + ".");

    platform::FetchRequest request("TopLevelNode");
    auto predicate = platform::Predicate::parse("accountId == %@ && clientId == %@", {accountId, nodeClientId});
    if (!predicate) return predicate.error();
    request.predicate = std::move(*predicate);
    request.fetchLimit = 1;
    auto nodes = manager.parentContext()->executeFetchRequestAs<NTRTopLevelNode>(request);
    if (!nodes) return nodes.error();
    if (nodes->empty()) return failure(13, "The account " + accountId + " has no note " + nodeClientId + ".");
    const auto& node = nodes->front();

    for (const auto& existing : node->nodeLabels())
      if (existing->labelId() == labelId && existing->timeDeleted() == NTRDate::emptyDate())
        return "Note " + nodeClientId + " already has label " + labelId;

    auto nodeLabel = labels->createNewNodeLabel();
    nodeLabel->setLabelId(labelId);
    nodeLabel->setTimeDeleted(NTRDate::emptyDate());
    nodeLabel->setNode(node);
    // A note's labels travel with the note. Labelling it is the user's edit of the note: it is due
    // to be sent, its client version moved on (so that a sync in flight keeps it rather than
    // taking the server's copy over it), updated and user-edited now.
    node->markDirty(true, true);
    return "Labelled note " + nodeClientId + " with " + labelId;
  });
}

}  // namespace mainapp
