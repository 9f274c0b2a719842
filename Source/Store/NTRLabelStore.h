// Creates, deletes and finds an account's labels and the links between notes and labels.
//
// Labels and links are soft-deleted. A label is alive when its `timeDeleted` is absent or the
// empty date; a link counts as alive only when its `timeDeleted` is the empty date. A label keeps
// the ids of the labels merged into it, and lookups by id find it under any of them. Nothing here
// saves; the caller does. Used on its context's queue only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/managed_object_context.h"
#include "Source/Model/NTRAccount.h"
#include "Source/Model/NTRLabel.h"
#include "Source/Model/NTRNodeLabel.h"
#include "Source/Model/NTRTopLevelNode.h"

class NTRLabelStore {
 public:
  using LabelsByIds = std::map<std::string, std::shared_ptr<NTRLabel>, std::less<>>;

  explicit NTRLabelStore(std::shared_ptr<platform::ManagedObjectContext> context);

  const std::shared_ptr<platform::ManagedObjectContext>& context() const { return context_; }
  void setContext(std::shared_ptr<platform::ManagedObjectContext> context) { context_ = std::move(context); }

  // New records inserted into the context with every field unset; the caller fills them, the
  // label's id included.
  std::shared_ptr<NTRLabel> createNewLabel();
  std::shared_ptr<NTRNodeLabel> createNewNodeLabel();
  void deleteLabel(const std::shared_ptr<NTRLabel>& label);
  void deleteNodeLabel(const std::shared_ptr<NTRNodeLabel>& nodeLabel);
  // Deletes every label of the account, alive or not.
  void deleteLabelsForAccount(const std::shared_ptr<NTRAccount>& account);

  // The account's alive labels by name, ignoring case in the user's locale (unnamed ones first).
  // Empty for no account.
  std::vector<std::shared_ptr<NTRLabel>> labelsForAccount(const std::shared_ptr<NTRAccount>& account);
  // The account's alive labels under their own ids and the ids merged into them; a later label
  // replaces an earlier one under the same id. Empty ids are left out.
  LabelsByIds labelsByIds(const std::shared_ptr<NTRAccount>& account);
  // The names of the labels that the node's alive links point at (looked up in `labelsByIds`),
  // each once, sorted ignoring case in the user's locale.
  std::vector<std::string> nodeLabelNamesForNode(const std::shared_ptr<NTRTopLevelNode>& node,
                                                 const LabelsByIds& labelsByIds);
  // The alive links, of notes of the label's account, to the label under its own id or an id merged
  // into it. Nothing when the label has no account (or the account no id), or the fetch fails
  // (logged).
  std::optional<std::vector<std::shared_ptr<NTRNodeLabel>>> nodeLabelsForLabel(const std::shared_ptr<NTRLabel>& label);
  // The account's first alive label whose id equals `labelId` exactly; nullptr for no account, an
  // empty id or no such label.
  std::shared_ptr<NTRLabel> labelWithId(std::string_view labelId, const std::shared_ptr<NTRAccount>& account);

 private:
  std::shared_ptr<platform::ManagedObjectContext> context_;
};
