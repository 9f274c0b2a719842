// The state of one sync pass, held by its callbacks rather than by the manager, and what the merge
// hands to its completion. Internal to the node sync.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Source/Store/NTRWorkClaim.h"
#include "Source/Sync/NTRNodeSyncManager.h"
#include "platform/base/date.h"

struct NTRNodeSyncManager::Pass {
  std::string accountId;
  // The account's timeUpdated when the request was built.
  std::optional<platform::Date> accountTimeUpdated;
  NTRNodeClientVersions versions;
  // The version the request asked from (the account's last sync version), if any.
  std::optional<std::string> fromVersion;
  // Sharees whose pending requests went out; they take their sent state once the server took them.
  std::vector<SentShareRequest> shareRequests;
  // The client ids the request carries.
  std::set<std::string> sentClientIds;
  // The account's sync turn, held from the request's build until its answer was merged or the
  // request failed.
  std::shared_ptr<NTRWorkClaim> turn;
};

// Written on the merge's queue, read by the merge completion on the main thread after the merge ran.
struct NTRNodeSyncManager::MergeOutcome {
  NTRDownsyncedNodeIds report{{NTRDownsyncedNodesUpdated, {}}, {NTRDownsyncedNodesDeleted, {}},
                              {NTRDownsyncedNodesInserted, {}}};
  bool accountUpdated = false;
  bool resyncNeeded = false;
  // Media files the merge dropped; removed once its save went through.
  std::vector<std::string> removedContents;
};
