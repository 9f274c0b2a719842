/*
 * Creates, deletes and looks up labels, and the links between notes and labels, in one context. A
 * label counts as alive with no deletion time or the empty date; a link counts as alive only when
 * its deletion time is the empty date. Lookups read an account's labels in memory, except
 * nodeLabelsForLabel, which fetches links from the store by the label's own and merged ids.
 * labelsByIds builds the map that nodeLabelNamesForNode uses to turn a note's links into sorted,
 * deduplicated names.
 */
#include "Source/Store/NTRLabelStore.h"

#include <algorithm>
#include <set>

#include "platform/base/collation.h"
#include "Source/Util/NTRDate.h"
#include "Source/Util/NTRError.h"

namespace {

constexpr const char* kLabelEntity = "Label";
constexpr const char* kNodeLabelEntity = "NodeLabel";

bool isLabelAlive(const NTRLabel& label) {
  const auto deleted = label.timeDeleted();
  return !deleted || *deleted == NTRDate::emptyDate();
}

bool isNodeLabelAlive(const NTRNodeLabel& nodeLabel) { return nodeLabel.timeDeleted() == NTRDate::emptyDate(); }

// Ascending, ignoring case in the user's locale; absent texts first.
bool precedes(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // With (none, "a") the result is true; with ("a", none) or (none, none) it is false. Absent
  // names sort first, and the ordering stays strict.
  if (!a || !b) return !a && b;
  return platform::localizedCaseInsensitiveCompare(*a, *b) < 0;
}

}  // namespace

NTRLabelStore::NTRLabelStore(std::shared_ptr<platform::ManagedObjectContext> context) : context_(std::move(context)) {}

std::shared_ptr<NTRLabel> NTRLabelStore::createNewLabel() { return context_->insertNewObject<NTRLabel>(kLabelEntity); }

std::shared_ptr<NTRNodeLabel> NTRLabelStore::createNewNodeLabel() {
  return context_->insertNewObject<NTRNodeLabel>(kNodeLabelEntity);
}

void NTRLabelStore::deleteLabel(const std::shared_ptr<NTRLabel>& label) { context_->deleteObject(label); }

void NTRLabelStore::deleteNodeLabel(const std::shared_ptr<NTRNodeLabel>& nodeLabel) { context_->deleteObject(nodeLabel); }

void NTRLabelStore::deleteLabelsForAccount(const std::shared_ptr<NTRAccount>& account) {
  if (!account) return;
  for (const auto& label : account->labels()) deleteLabel(label);
}

std::vector<std::shared_ptr<NTRLabel>> NTRLabelStore::labelsForAccount(const std::shared_ptr<NTRAccount>& account) {
  if (!account) return {};
  auto labels = account->labels();
  // Sorts before dropping deleted labels; the stable sort keeps the account's order among names
  // that compare equal.
  std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return precedes(a->name(), b->name()); });
  std::erase_if(labels, [](const auto& label) { return !isLabelAlive(*label); });
  return labels;
}

NTRLabelStore::LabelsByIds NTRLabelStore::labelsByIds(const std::shared_ptr<NTRAccount>& account) {
  LabelsByIds byIds;
  if (!account) return byIds;
  // Empty ids are skipped. A later label with the same id replaces an earlier one, so the last in
  // the account's order wins.
  auto put = [&byIds](const std::string& id, const std::shared_ptr<NTRLabel>& label) {
    if (!id.empty()) byIds.insert_or_assign(id, label);
  };
  for (const auto& label : account->labels()) {
    if (!isLabelAlive(*label)) continue;
    if (auto labelId = label->labelId()) put(*labelId, label);
    // Merged ids map to this label too, so links that still name a merged-away id resolve to it.
    if (auto merged = label->mergedIdsArray())
      for (const auto& id : *merged) put(id, label);
  }
  return byIds;
}

std::vector<std::string> NTRLabelStore::nodeLabelNamesForNode(const std::shared_ptr<NTRTopLevelNode>& node,
                                                              const LabelsByIds& labelsByIds) {
  std::vector<std::string> names;
  if (!node) return names;
  // Dedupes by name, so links that reach one label through both its own id and a merged id yield
  // its name once.
  std::set<std::string, std::less<>> seen;
  for (const auto& nodeLabel : node->nodeLabels()) {
    if (!isNodeLabelAlive(*nodeLabel)) continue;
    const auto labelId = nodeLabel->labelId();
    if (!labelId) continue;
    auto found = labelsByIds.find(*labelId);
    // Links whose id is not in the map, or maps to null, are skipped.
    if (found == labelsByIds.end() || !found->second) continue;
    auto name = found->second->name();
    if (name && seen.insert(*name).second) names.push_back(std::move(*name));
  }
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return platform::localizedCaseInsensitiveCompare(a, b) < 0;
  });
  return names;
}

std::optional<std::vector<std::shared_ptr<NTRNodeLabel>>> NTRLabelStore::nodeLabelsForLabel(
    const std::shared_ptr<NTRLabel>& label) {
  constexpr const char* kFunction = "-[NTRLabelStore nodeLabelsForLabel:]";
  if (!label) return std::nullopt;
  const auto account = label->account();
  if (!account) return std::nullopt;
  // Without an account id the query would match the links of notes that have none.
  const auto accountId = account->accountId();
  if (!accountId) return std::nullopt;

  // The search ids are the merged ids followed by the label's own id, so links made under either
  // are found.
  std::vector<std::string> ids = label->mergedIdsArray().value_or(std::vector<std::string>{});
  if (auto labelId = label->labelId()) ids.push_back(*labelId);

  platform::FetchRequest request(kNodeLabelEntity);
  auto predicate = platform::Predicate::parse("(node.accountId == %@ && timeDeleted == %@ && labelId IN %@)",
                                              {platform::Value(*accountId), platform::Value(NTRDate::emptyDate()), ids});
  if (!predicate) {
    NTRLogFetchFailure(kFunction, predicate.error());
    return std::nullopt;
  }
  request.predicate = std::move(*predicate);
  auto nodeLabels = context_->executeFetchRequestAs<NTRNodeLabel>(request);
  if (!nodeLabels) {
    NTRLogFetchFailure(kFunction, nodeLabels.error());
    return std::nullopt;
  }
  return std::move(*nodeLabels);
}

// Scans the account's labels comparing only the own id, not merged ids; a null account or an empty
// id gives null.
std::shared_ptr<NTRLabel> NTRLabelStore::labelWithId(std::string_view labelId, const std::shared_ptr<NTRAccount>& account) {
  if (!account || labelId.empty()) return nullptr;
  for (const auto& label : account->labels())
    if (label->labelId() == labelId && isLabelAlive(*label)) return label;
  return nullptr;
}
