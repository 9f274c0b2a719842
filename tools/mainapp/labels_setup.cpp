#include "tools/mainapp/labels_setup.h"

#include <memory>
#include <optional>

#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Store/NTRLabelStore.h"
#include "Source/Store/NTRStoreManager.h"
#include "Source/Util/NTRDate.h"
#include "tools/mainapp/container_setup.h"

namespace mainapp {

namespace {

platform::Error failure(std::int64_t code, const std::string& message) {
  return platform::Error::withDescription("mainapp", code, message);
}

platform::Expected<std::shared_ptr<NTRAccount>> accountNamed(NTRStoreManager& manager, const std::string& accountId) {
  auto account = manager.accountStore()->getAccountById(accountId);
  if (!account) return failure(10, "There is no account " + accountId + " in the store.");
  return account;
}

platform::Expected<std::string> saved(NTRStoreManager& manager, std::string line) {
  if (auto error = manager.saveChanges()) return *error;
  return line;
}

}  // namespace

platform::Expected<std::string> addLabel(const std::string& accountId, const std::string& labelId, const std::string& name) {
  if (labelId.empty()) return failure(11, "A label needs an id.");
  auto manager = setUpStore(false);
  if (!manager) return manager.error();
  auto account = accountNamed(**manager, accountId);
  if (!account) return account.error();
  auto labels = (*manager)->labelStore();
  if (auto existing = labels->labelWithId(labelId, *account))
    return "Label " + labelId + " of " + accountId + " is already there (" + existing->name().value_or("") + ")";

  auto label = labels->createNewLabel();
  label->initializeNewLabel();  // times, not deleted, never merged
  label->setLabelId(labelId);
  label->setName(name);
  label->setBaseVersion(0);
  label->setAccount(*account);
  return saved(**manager, "Added label " + labelId + " (" + name + ") to " + accountId);
}

platform::Expected<std::string> labelNote(const std::string& accountId, const std::string& nodeClientId,
                                          const std::string& labelId) {
  auto manager = setUpStore(false);
  if (!manager) return manager.error();
  auto account = accountNamed(**manager, accountId);
  if (!account) return account.error();
  auto labels = (*manager)->labelStore();
  if (!labels->labelWithId(labelId, *account))
    return failure(12, "The account " + accountId + " has no label " + labelId + ".");

  platform::FetchRequest request("TopLevelNode");
  auto predicate = platform::Predicate::parse("accountId == %@ && clientId == %@", {accountId, nodeClientId});
  if (!predicate) return predicate.error();
  request.predicate = std::move(*predicate);
  request.fetchLimit = 1;
  auto nodes = (*manager)->parentContext()->executeFetchRequestAs<NTRTopLevelNode>(request);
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
  return saved(**manager, "Labelled note " + nodeClientId + " with " + labelId);
}

}  // namespace mainapp
