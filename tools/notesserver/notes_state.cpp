/*
 * Keeps one account's notes between syncs. An up-sync stores each sent node under a server id,
 * applies its share requests and stamps it with the next account version; the answer then lists
 * every node whose latest version lies past the client's target. touch keeps changes_ at one entry
 * per node, at its latest version, so answers and dumps walk nodes in change order without
 * repeats. User info shares the version counter but stays out of changes_; it is answered when its
 * version falls inside the answer's range. Stored JSON is deep-copied in and out, so callers never
 * share containers with the state.
 */
#include "tools/notesserver/notes_state.h"

#include <limits>

#include "platform/base/command_line.h"

namespace notesserver {

namespace {

using platform::json::Array;
using platform::json::Object;
using platform::json::Value;

// A missing member and a member that is not a string both give an empty text, so callers cannot
// tell them apart.
std::string stringMember(const Object& object, std::string_view key) {
  const Value* value = object.find(key);
  return value && value->string() ? *value->string() : std::string();
}

// A deep copy, so that what the server keeps never shares a container with a request or an answer.
Value deepCopy(const Value& value) {
  if (const auto& object = value.object()) {
    auto copy = std::make_shared<Object>();
    copy->reserve(object->size());
    for (const auto& [key, member] : *object) copy->set(key, deepCopy(member));
    return Value(copy);
  }
  if (const auto& array = value.array()) {
    auto copy = std::make_shared<Array>();
    copy->reserve(array->size());
    for (const auto& element : *array) copy->push_back(deepCopy(element));
    return Value(copy);
  }
  return value;
}

// Copying the Object alone would still share its nested arrays and objects; passing it through
// deepCopy separates those as well.
std::shared_ptr<Object> copyObject(const Object& object) { return deepCopy(Value(std::make_shared<Object>(object))).object(); }

// A share request "WR" adds the person as a writer to the node's roles, "RM" removes them.
void applyShareRequests(Object& node) {
  const Value* found = node.find("shareRequests");
  if (found == nullptr || !found->array()) return;
  // Held by value: adding a member below may move the object's members.
  const auto requests = found->array();
  // A missing or non-array roleInfo is replaced by an empty array, so the loop always has a list
  // to edit.
  Value* roles = node.find("roleInfo");
  if (roles == nullptr || !roles->array()) roles = &node.set("roleInfo", Value(std::make_shared<Array>()));
  auto& list = *roles->array();
  for (const auto& request : *requests) {
    if (!request.object()) continue;
    const auto email = stringMember(*request.object(), "email");
    const auto type = stringMember(*request.object(), "type");
    // Each request first drops every role with that email, so for one email the last request wins,
    // and any type other than WR only removes. Example: roles [a as W] with requests [RM a, WR b]
    // end as [b as W].
    std::erase_if(list, [&](const Value& role) { return role.object() && stringMember(*role.object(), "email") == email; });
    if (type == "WR") list.push_back(Value(std::make_shared<Object>(Object{{"email", email}, {"role", "W"}})));
  }
  node.erase("shareRequests");
}

}  // namespace

// Server ids are looked up first, so an id that is one node's server id and another node's client
// id finds the first node.
const StoredNode* AccountState::findNode(const std::string& id) const {
  if (auto found = nodes_.find(id); found != nodes_.end()) return &found->second;
  if (auto byClient = serverIdByClientId_.find(id); byClient != serverIdByClientId_.end())
    return &nodes_.at(byClient->second);
  return nullptr;
}

void AccountState::touch(StoredNode& node) {
  // Dropping the node's previous entry keeps one entry per node in changes_: a node at version 3,
  // touched when the account is at 5, moves to version 6.
  if (node.version != 0) changes_.erase(node.version);
  node.version = ++version_;
  changes_[node.version] = node.serverId;
  node.json->set("baseVersion", std::to_string(node.version));
}

StoredNode& AccountState::storeNode(const Object& sent) {
  const auto clientId = stringMember(sent, "id");
  auto serverId = stringMember(sent, "serverId");
  // The sent serverId counts only when the server already holds it. Otherwise the client id's
  // earlier server id is reused, and only an unknown client id gets a new one (srv1, then srv2,
  // and so on).
  if (serverId.empty() || !nodes_.contains(serverId)) {
    auto known = serverIdByClientId_.find(clientId);
    serverId = known != serverIdByClientId_.end() ? known->second : "srv" + std::to_string(nextServerId_++);
  }
  auto& node = nodes_[serverId];
  node.serverId = serverId;
  node.clientId = clientId;
  serverIdByClientId_[clientId] = serverId;

  // The stored JSON is replaced whole, so members of an earlier copy that the client no longer
  // sends are gone.
  node.json = copyObject(sent);
  node.json->set("serverId", serverId);
  node.json->set("kind", "notes#node");
  // A child names its parent by the parent's client id; the server adds the parent's server id.
  if (const auto parentId = stringMember(sent, "parentId"); !parentId.empty()) {
    // Nodes are stored in the order sent, so a parent that is new in the same request is found
    // here only if it comes before its child.
    if (const auto* parent = findNode(parentId)) node.json->set("parentServerId", parent->serverId);
  }
  applyShareRequests(*node.json);
  touch(node);
  return node;
}

void AccountState::setUserInfo(std::shared_ptr<Object> userInfo) {
  userInfo_ = userInfo ? copyObject(*userInfo) : nullptr;
  // Clearing the user info with null still takes a new version.
  userInfoVersion_ = ++version_;
}

std::optional<Object> AccountState::applyUpSync(const Object& upSync, const AnswerOptions& options,
                                                std::string& problem) {
  std::int64_t target = 0;
  const auto targetText = stringMember(upSync, "targetVersion");
  if (!targetText.empty()) {
    // Digits, as checked; more of them than 64 bits hold are a version far ahead.
    const auto parsed = platform::wholeNumberFromText(targetText, 0, std::numeric_limits<std::int64_t>::max());
    target = parsed.value_or(std::numeric_limits<std::int64_t>::max());
    if (target > version_) {
      problem = "upSync.targetVersion " + targetText + " is ahead of the account's version " + std::to_string(version_);
      return std::nullopt;
    }
  }

  if (const Value* nodes = upSync.find("nodes"); nodes && nodes->array()) {
    for (const auto& node : *nodes->array())
      if (node.object()) storeNode(*node.object());
  }
  if (const Value* userInfo = upSync.find("userInfo"); userInfo && userInfo->object()) setUserInfo(userInfo->object());

  Object answer{{"kind", "notes#downSync"}, {"fromVersion", std::to_string(target)}};
  auto changed = std::make_shared<Array>();
  std::int64_t toVersion = version_;
  bool truncated = false;
  // Nodes stored above carry versions past the target, so the answer echoes what the client just
  // sent. Example: a first sync with no target, on an account at 0, stores one node at version 1
  // and answers fromVersion 0 and toVersion 1.
  for (auto change = changes_.upper_bound(target); change != changes_.end(); ++change) {
    if (options.maxNodesPerAnswer != 0 && changed->size() == options.maxNodesPerAnswer) {
      truncated = true;
      // The answer then ends at the last change it carries. Changes 4, 5 and 7 after target 3,
      // with a limit of 2, give nodes 4 and 5 and toVersion 5, so a sync from 5 picks up 7.
      toVersion = std::prev(change)->first;
      break;
    }
    changed->push_back(deepCopy(Value(nodes_.at(change->second).json)));
  }
  answer.set("nodes", Value(changed));
  answer.set("toVersion", std::to_string(toVersion));
  answer.set("truncated", truncated);
  // User info is sent only when its version lies in the answer's range, so a truncated answer
  // leaves newer user info for a later sync.
  if (userInfo_ && userInfoVersion_ > target && userInfoVersion_ <= toVersion)
    answer.set("userInfo", deepCopy(Value(userInfo_)));
  if (options.upgradeRecommended) answer.set("upgradeRecommended", true);
  answer.set("responseHeader", Value(std::make_shared<Object>(Object{{"updateState", "UP_TO_DATE"}})));
  return answer;
}

Object AccountState::dump() const {
  auto nodes = std::make_shared<Array>();
  // Walking changes_ lists each node once, in the order of its last change.
  for (const auto& [version, serverId] : changes_) nodes->push_back(deepCopy(Value(nodes_.at(serverId).json)));
  Object dumped{{"version", version_}, {"nodes", Value(nodes)}};
  if (userInfo_) dumped.set("userInfo", deepCopy(Value(userInfo_)));
  return dumped;
}

}  // namespace notesserver
