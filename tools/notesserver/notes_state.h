// What the stand-in notes server keeps per account and how an up-sync changes it: nodes by server id
// with the account version at which each last changed, the account's user info (settings and
// labels), and the answer with every change since the version the client names. Requests are
// checked against the protocol's rules first (request_checks.h); this part assumes a checked body.
//
// Not thread-safe: the server serialises access under its own lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/base/json_value.h"

namespace notesserver {

// One node as the server holds it: the JSON the client sent, with the server's ids filled in.
struct StoredNode {
  std::string serverId;
  std::string clientId;
  std::int64_t version = 0;
  std::shared_ptr<platform::json::Object> json;
};

// Settings of the answer a test may change.
struct AnswerOptions {
  // At most this many nodes per answer (0: no limit); a longer answer is cut and marked truncated.
  std::size_t maxNodesPerAnswer = 0;
  bool upgradeRecommended = false;
};

class AccountState {
 public:
  // Applies a checked up-sync body and returns the down-sync answer. A target version ahead of the
  // account's version is refused with the reason in `problem` (nothing is changed then).
  std::optional<platform::json::Object> applyUpSync(const platform::json::Object& upSync, const AnswerOptions& options,
                                                    std::string& problem);

  std::int64_t version() const { return version_; }
  const std::map<std::string, StoredNode>& nodes() const { return nodes_; }
  // The node with this server id or, failing that, this client id.
  const StoredNode* findNode(const std::string& id) const;
  const std::shared_ptr<platform::json::Object>& userInfo() const { return userInfo_; }
  // Sets the user info as if another client had sent it (a new version).
  void setUserInfo(std::shared_ptr<platform::json::Object> userInfo);
  // Stores a node as if another client had sent it (a new version); returns its server id.
  std::string putNode(const platform::json::Object& node) { return storeNode(node).serverId; }

  // {"version": n, "nodes": [...], "userInfo": {...}}
  platform::json::Object dump() const;

 private:
  StoredNode& storeNode(const platform::json::Object& sent);
  void touch(StoredNode& node);

  std::int64_t version_ = 0;
  std::uint64_t nextServerId_ = 1;
  std::map<std::string, StoredNode> nodes_;  // by server id
  std::unordered_map<std::string, std::string> serverIdByClientId_;
  std::map<std::int64_t, std::string> changes_;  // version -> server id of the node changed then
  std::shared_ptr<platform::json::Object> userInfo_;
  std::int64_t userInfoVersion_ = 0;
};

}  // namespace notesserver
