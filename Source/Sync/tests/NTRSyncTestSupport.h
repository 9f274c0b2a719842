// Shared pieces of the node sync's tests: an authoriser that stamps a fixed token for one account,
// a delegate that records the reports in order, and a fixture with a notes store in a scratch
// container, the stand-in notes server on loopback HTTPS and a node sync manager pointed at it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Source/Model/NTRAccount.h"
#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Model/tests/NTRTestSupport.h"
#include "Source/Store/NTRAccountStore.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Sync/NTRNodeSyncManager.h"
#include "Source/Sync/tests/NTRTokenAuthorization.h"
#include "platform/base/process_info.h"
#include "platform/net/server_trust.h"
#include "tools/notesserver/notes_server.h"
#include "tools/testserver/test_ca.h"

namespace ntr_sync_test {

inline constexpr const char* kAccountId = "u1";
inline constexpr const char* kEmail = "Ada@Example.com";
inline constexpr const char* kToken = "token-u1";

// "<prefix><n>", the id of a numbered test node. Appended rather than added to the literal: g++ 12
// warns falsely when a literal is added to a temporary string (GCC bug 105329).
inline std::string numberedId(const char* prefix, int n) { return std::string(prefix).append(std::to_string(n)); }

// The reports in the order they came, as short lines:
//   "start", "nodes U|D|I" (each set's ids joined by ","), "account", "finish", "finish <domain> <code>",
//   "upgrade".
class RecordingDelegate : public NTRNodeSyncManagerDelegate {
 public:
  void nodeSyncManagerDidStartInitialSyncForAccount(NTRNodeSyncManager&, const std::string& accountId) override {
    record("start", accountId);
    if (onStart) onStart();
  }
  void nodeSyncManagerDidUpdateNodes(NTRNodeSyncManager&, const std::set<std::string>& updated,
                                     const std::set<std::string>& deleted, const std::set<std::string>& inserted,
                                     const std::string& accountId) override {
    record("nodes " + join(updated) + "|" + join(deleted) + "|" + join(inserted), accountId);
  }
  void nodeSyncManagerDidUpdateAccount(NTRNodeSyncManager&, const std::string& accountId) override {
    record("account", accountId);
  }
  void nodeSyncManagerDidFinishSyncForAccount(NTRNodeSyncManager& manager, const std::string& accountId,
                                              const std::optional<platform::Error>& error) override {
    record(error ? "finish " + error->domain() + " " + std::to_string(error->code()) : "finish", accountId);
    ++finishes;
    if (onFinish) onFinish(manager, error);
  }
  void nodeSyncManagerDidRequireVersionUpdate(NTRNodeSyncManager&) override {
    upgradeOnMainThread = platform::isMainThread();
    record("upgrade", kAccountId);
  }

  std::vector<std::string> events;
  int finishes = 0;
  bool upgradeOnMainThread = true;
  std::function<void()> onStart;
  std::function<void(NTRNodeSyncManager&, const std::optional<platform::Error>&)> onFinish;

 private:
  static std::string join(const std::set<std::string>& ids) {
    std::string text;
    for (const auto& id : ids) text += (text.empty() ? "" : ",") + id;
    return text;
  }
  void record(const std::string& event, const std::string& accountId) {
    EXPECT_EQ(accountId, kAccountId) << event;
    std::lock_guard lock(mutex_);
    events.push_back(event);
  }
  std::mutex mutex_;
};

class NTRSyncTest : public ntr_test::NTRStoreTest {
 protected:
  NTRSyncTest()
      : preferencesEnv_("VELL_PREFERENCES_DIR", (home() / "Preferences").string()),
        server_(notesserver::NotesServer::https(authority_.issueLoopback())),
        hostEnv_("VELL_NOTES_API_HOST", server_->host()),
        webHostEnv_("VELL_NOTES_WEB_HOST", server_->host()) {
    previousCA_ = platform::trustedCAFile();
    platform::setTrustedCAFile(authority_.certificateFile());
    server_->addAccessToken(kToken, kAccountId);
    store_ = makeStore();
    manager_ = NTRNodeSyncManager::make(store_);
    delegate_ = std::make_shared<RecordingDelegate>();
    manager_->setDelegate(delegate_);
    manager_->setAuthorizer(std::make_shared<ntr_sync_test::TokenAuthorization>(kToken, makeIdentity(kAccountId, kEmail)));
  }
  ~NTRSyncTest() override {
    manager_.reset();
    store_.reset();
    // Lets callbacks still queued on the main queue run before the store's folder goes.
    platform::runMainLoopUntil([] { return false; }, 0.05);
    platform::setTrustedCAFile(previousCA_);
  }

  // Calls syncNodes and turns the main loop until `finishes` more chains ended and no pass runs.
  void syncAndWait(int finishes = 1) {
    const int target = delegate_->finishes + finishes;
    manager_->syncNodes();
    ASSERT_TRUE(platform::runMainLoopUntil(
        [&] { return delegate_->finishes >= target && !manager_->isSyncing(); }, 60))
        << "the sync did not finish";
  }

  std::string eventsText() const {
    std::string text;
    for (const auto& event : delegate_->events) text += "[" + event + "] ";
    return text;
  }

  std::shared_ptr<NTRAccount> makeAccount() {
    auto account = store_->accountStore()->createAccountWithId(kAccountId, kEmail);
    EXPECT_TRUE(account);
    return account ? *account : nullptr;
  }

  // A dirty note of the account with a client id, saved.
  std::shared_ptr<NTRTopLevelNode> addNote(const std::string& clientId, const std::string& title = "Title") {
    auto note = store_->nodeStore()->createNewNode();
    note->initializeNewNode();
    note->setClientId(clientId);
    note->setAccountId(std::string(kAccountId));
    note->setType(std::string(kNodeTypeNote));
    note->setTitle(title);
    note->setSortValue(1000);
    note->setIsDirty(true);
    return note;
  }
  std::shared_ptr<NTRListItem> addListItem(const std::string& clientId, std::optional<std::string> parentId) {
    auto item = store_->nodeStore()->createNewListItem();
    item->initializeNewNode();
    item->setClientId(clientId);
    item->setAccountId(std::string(kAccountId));
    item->setParentId(std::move(parentId));
    item->setText("item " + clientId);
    item->setChecked(false);
    item->setIsDirty(true);
    return item;
  }
  std::shared_ptr<NTRBlob> addBlob(const std::string& clientId, const std::string& parentId, const std::string& type) {
    auto blob = store_->blobStore()->createNewBlob();
    blob->initializeNewNode();
    blob->setClientId(clientId);
    blob->setAccountId(std::string(kAccountId));
    blob->setParentId(parentId);
    blob->setBlobType(type);
    blob->setIsDirty(true);
    return blob;
  }
  void save() { ASSERT_FALSE(store_->saveChanges()); }
  // An image of the note `parentId` with its content saved, synced so that it has its server id.
  std::shared_ptr<NTRBlob> syncedImage(const std::string& clientId, const std::string& bytes,
                                       const std::string& parentId = "note") {
    auto blob = addBlob(clientId, parentId, kBlobTypeImage);
    blob->setUploadState(NTRBlobUploadStateNotUploaded);
    EXPECT_TRUE(store_->blobStore()->saveContents(platform::Bytes(bytes.begin(), bytes.end()), blob));
    save();
    syncAndWait();
    EXPECT_TRUE(blob->serverId() && !blob->serverId()->empty());
    return blob;
  }

  // The client ids of the wire nodes of a built body, in order.
  static std::vector<std::string> sentIds(const JRCRNotes_UpSync& body) {
    std::vector<std::string> ids;
    for (const auto& node : JRCRNotesElements<JRCRNotes_Node>(body.nodes())) ids.push_back(node->identifier().value_or(""));
    return ids;
  }

  testserver::TestCertificateAuthority authority_;
  ntr_test::ScopedEnv preferencesEnv_;
  std::unique_ptr<notesserver::NotesServer> server_;
  ntr_test::ScopedEnv hostEnv_;
  ntr_test::ScopedEnv webHostEnv_;
  std::optional<std::filesystem::path> previousCA_;
  std::shared_ptr<NTRStoreManager> store_;
  std::shared_ptr<NTRNodeSyncManager> manager_;
  std::shared_ptr<RecordingDelegate> delegate_;
};

}  // namespace ntr_sync_test
