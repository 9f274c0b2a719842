// Whether a notes store agrees with the stand-in notes server on an account's nodes: each node the
// server holds is in the store once, with the server's id, and each clean one is the server's copy
// at the server's version (a note's title, a list item's text, a media entry's media id). A dirty
// node differs as it likes: it is due to be sent. Adds test failures; returns nothing.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Store/NTRStoreManager.h"
#include "tools/notesserver/notes_state.h"

namespace ntr_sync_test {

enum class DirtyNodes { allowed, refused };

inline std::optional<std::string> serverText(const platform::json::Object& json, std::string_view key) {
  const platform::json::Value* value = json.find(key);
  return value && value->string() ? std::optional<std::string>(*value->string()) : std::nullopt;
}

inline void expectStoreAgreesWithServer(NTRStoreManager& store, const notesserver::AccountState& server,
                                        const std::string& accountId, DirtyNodes dirty) {
  std::vector<std::string> ids;
  for (const auto& [serverId, node] : server.nodes()) ids.push_back(node.clientId);
  std::map<std::string, std::vector<std::shared_ptr<NTRNode>>> local;
  for (const auto& note : store.nodeStore()->nodesForIds(ids, accountId).value_or(NTRNodeStore::Nodes{}))
    local[note->clientId().value_or("")].push_back(note);
  for (const auto& item : store.nodeStore()->listItemsForIds(ids, accountId).value_or(NTRNodeStore::ListItems{}))
    local[item->clientId().value_or("")].push_back(item);
  for (const auto& blob : store.blobStore()->blobsForIds(ids, accountId).value_or(NTRBlobStore::Blobs{}))
    local[blob->clientId().value_or("")].push_back(blob);

  for (const auto& [serverId, node] : server.nodes()) {
    SCOPED_TRACE("node " + node.clientId);
    const auto& copies = local[node.clientId];
    ASSERT_EQ(copies.size(), 1u) << "in the store once";
    const auto& copy = copies.front();
    EXPECT_EQ(copy->serverId(), serverId);
    // A node a merge created has no dirty flag: it counts as clean, as the sync reads it.
    if (copy->isDirty().value_or(false)) {
      EXPECT_EQ(dirty, DirtyNodes::allowed) << "left due to be sent";
      continue;
    }
    EXPECT_EQ(copy->baseVersion(), std::to_string(node.version));
    if (auto note = std::dynamic_pointer_cast<NTRTopLevelNode>(copy)) {
      EXPECT_EQ(note->title(), serverText(*node.json, "title"));
    } else if (auto item = std::dynamic_pointer_cast<NTRListItem>(copy)) {
      EXPECT_EQ(item->text(), serverText(*node.json, "text"));
    } else if (auto blob = std::dynamic_pointer_cast<NTRBlob>(copy)) {
      const platform::json::Value* media = node.json->find("blob");
      EXPECT_EQ(blob->mediaId(), media && media->object() ? serverText(*media->object(), "media_id") : std::nullopt);
    }
  }
}

}  // namespace ntr_sync_test
