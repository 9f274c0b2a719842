// The manager, its sync pass up to the request, and the request's completion.
#include "Source/Sync/NTRNodeSyncManager.h"

#include "SSOAuth/SSOAuthorization.h"
#include "SSOAuth/SSOIdentity.h"
#include "Source/Model/NTRAccount.h"
#include "Source/Model/NTRSharee.h"
#include "Source/Service/Notes/JRCRNotesQuery.h"
#include "Source/Store/NTRAccountStore.h"
#include "Source/Store/NTRStoreManager.h"
#include "Source/Store/NTRWorkClaim.h"
#include "Source/Sync/internal/NTRNodeSyncPass.h"
#include "fetcher/NFKLogger.h"
#include "platform/base/assert.h"
#include "platform/base/bundle.h"
#include "platform/dispatch/dispatch_queue.h"
#include "rest_client/JRCRDateTime.h"

namespace {

constexpr const char* kClientPlatform = "IOS";
constexpr const char* kCapabilityCodes[] = {"TR", "EC", "SH", "LB", "RB", "AN"};
// Below this protocol version an account restarts from version "0".
constexpr std::int64_t kSyncProtocolVersion = 2;

// The four parts of the bundle version, as strings; a missing part leaves its field absent.
std::shared_ptr<JRCRNotes_UpSyncRequestHeaderClientVersion> makeClientVersion() {
  auto version = JRCRNotes_UpSyncRequestHeaderClientVersion::object();
  const auto text = platform::Bundle::mainBundle()->version();
  if (!text) return version;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = text->find('.', start);
    parts.push_back(text->substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() > 0) version->setMajor(parts[0]);
  if (parts.size() > 1) version->setMinor(parts[1]);
  if (parts.size() > 2) version->setBuild(parts[2]);
  if (parts.size() > 3) version->setRevision(parts[3]);
  return version;
}

std::shared_ptr<JRCRArray> makeCapabilities() {
  auto capabilities = JRCRMakeArray();
  for (const char* code : kCapabilityCodes) {
    auto item = JRCRNotes_UpSyncRequestHeaderCapabilitiesItem::object();
    item->setType(code);
    capabilities->push_back(JRCRAPIValue(item));
  }
  return capabilities;
}

std::string currentLocaleIdentifier() {
  const auto languages = platform::preferredLanguages();
  return languages.empty() ? std::string("en_US") : languages.front();
}

}  // namespace

std::shared_ptr<NTRNodeSyncManager> NTRNodeSyncManager::make(std::shared_ptr<NTRStoreManager> storeManager) {
  PLATFORM_ASSERT(storeManager != nullptr, "The storeManager must not be nil.");
  return std::make_shared<NTRNodeSyncManager>(Passkey{}, std::move(storeManager));
}

NTRNodeSyncManager::NTRNodeSyncManager(Passkey, std::shared_ptr<NTRStoreManager> storeManager)
    : notesService_(JRCRNotesService::make()),
      storeManager_(std::move(storeManager)),
      clientVersion_(makeClientVersion()),
      capabilities_(makeCapabilities()),
      turnQueue_(platform::DispatchQueue::makeSerial("com.zantor.Vell.NTRNodeSyncManager.turn")) {
  notesService_->setRetryEnabled(true);
}

void NTRNodeSyncManager::setAuthorizer(std::shared_ptr<SSOAuthorization> authorizer) {
  authorizer_ = std::move(authorizer);
  notesService_->setAuthorizer(authorizer_);
}

namespace {

// The user id of the authoriser's identity, or nothing.
std::optional<std::string> accountIdOf(const std::shared_ptr<SSOAuthorization>& authorizer) {
  auto identity = authorizer ? authorizer->identity() : nullptr;
  auto accountId = identity ? identity->userID() : std::nullopt;
  if (!accountId || accountId->empty()) return std::nullopt;
  return accountId;
}

}  // namespace

void NTRNodeSyncManager::syncNodes() {
  if (!accountIdOf(authorizer_)) return;
  if (isSyncing_) {
    syncRequested_ = true;
    return;
  }
  chainedPasses_ = 0;
  startPass();
}

void NTRNodeSyncManager::startPass() {
  const auto accountId = accountIdOf(authorizer_);
  if (!accountId) return;
  // Syncing from now on: a syncNodes call while the turn is awaited asks for another pass after
  // this one, as one while the request is under way does.
  isSyncing_ = true;
  syncRequested_ = false;
  auto self = shared_from_this();
  turnQueue_->async([self, account = *accountId, wait = syncTurnWaitSeconds_] {
    auto waited = NTRWorkClaim::waitForSyncTurn(account, wait);
    auto turn = waited ? platform::Expected<std::shared_ptr<NTRWorkClaim>>(std::move(*waited))
                       : platform::Expected<std::shared_ptr<NTRWorkClaim>>(waited.error());
    platform::DispatchQueue::main()->async([self, account, turn = std::move(turn)] { self->sendPass(account, turn); });
  });
}

namespace {

// The failure of a pass whose sync turn did not come, from the claim's refusal: another program
// kept the turn, or its place cannot be used (which place, and why).
platform::Error turnNotTaken(const platform::Error& refusal) {
  platform::InfoDictionary info;
  info[platform::kUnderlyingErrorKey] = refusal;
  if (refusal.is(kNTRWorkClaimErrorDomain, NTRWorkClaimErrorHeldElsewhere)) {
    info[platform::kLocalizedDescriptionKey] =
        std::string("The sync did not start: another program kept syncing the account.");
    return platform::Error(kNTRNodeSyncErrorDomain, NTRNodeSyncErrorTurnNotTaken, std::move(info));
  }
  const auto* place = platform::infoValue<std::string>(refusal.userInfo(), "NSFilePath");
  const auto* problem = platform::infoValue<std::string>(refusal.userInfo(), kNTRWorkClaimProblemKey);
  info[platform::kLocalizedDescriptionKey] = "The sync did not start: the account's sync turn cannot be claimed" +
                                             (place ? " at " + *place : std::string()) + ": " +
                                             (problem ? *problem : refusal.localizedDescription()) + ".";
  return platform::Error(kNTRNodeSyncErrorDomain, NTRNodeSyncErrorTurnPlaceUnusable, std::move(info));
}

}  // namespace

void NTRNodeSyncManager::sendPass(const std::string& accountId,
                                  const platform::Expected<std::shared_ptr<NTRWorkClaim>>& turn) {
  if (!turn) {
    chainedPasses_ = 0;
    // The report comes first: a syncNodes call made from inside it only sets syncRequested.
    reportFinish(accountId, turnNotTaken(turn.error()));
    isSyncing_ = false;
    return;
  }
  if (accountIdOf(authorizer_) != accountId) {
    // The authoriser changed while the turn was awaited: the pass is for its account now.
    isSyncing_ = false;
    startPass();
    return;
  }
  const auto identity = authorizer_->identity();

  auto accountStore = storeManager_->accountStore();
  if (!accountStore) {
    NFKLogger::sharedLogger()->logFuncError("-[NTRNodeSyncManager syncNodes]", "The notes store is not set up.");
    isSyncing_ = false;
    return;
  }
  auto account = accountStore->getAccountById(accountId);
  if (account) {
    if (account->lastSyncVersion()) {
      if (account->syncProtocolVersion().value_or(0) < kSyncProtocolVersion) {
        account->setLastSyncVersion("0");
        (void)storeManager_->saveChanges();  // a failure is logged; the pass goes on from "0"
      }
    } else if (auto delegate = this->delegate()) {
      delegate->nodeSyncManagerDidStartInitialSyncForAccount(*this, accountId);
    }
  } else {
    auto created = accountStore->createAccountWithId(accountId, identity->userEmail().value_or(""));
    if (!created) {
      // Nothing can be sent for an account the store cannot hold.
      reportFinish(accountId, created.error());
      isSyncing_ = false;
      return;
    }
    account = *created;
    if (auto delegate = this->delegate()) delegate->nodeSyncManagerDidStartInitialSyncForAccount(*this, accountId);
    (void)storeManager_->saveChanges();
  }

  auto pass = std::make_shared<Pass>();
  pass->accountId = accountId;
  pass->turn = *turn;
  auto body = buildRequest(account, *pass);
  auto query = JRCRNotesQuery_ChangesSync::queryWithObject(body);
  ++chainedPasses_;
  auto self = shared_from_this();
  notesService_->executeQuery(query, [self, pass](const std::shared_ptr<JRCRServiceTicket>&,
                                                  const std::shared_ptr<JRCRObject>& object,
                                                  const std::optional<platform::Error>& error) {
    self->requestFinished(pass, object, error);
  });
}

std::shared_ptr<JRCRNotes_UpSync> NTRNodeSyncManager::buildRequest(const std::shared_ptr<NTRAccount>& account,
                                                                   Pass& pass) {
  auto body = JRCRNotes_UpSync::object();
  body->setClientTimestamp(JRCRDateTime::dateTimeWithDate(platform::Date::now()));
  if (auto version = account->lastSyncVersion()) body->setTargetVersion(*version);
  pass.fromVersion = account->lastSyncVersion();

  auto header = JRCRNotes_UpSyncRequestHeader::object();
  header->setCapabilities(capabilities_);
  header->setClientVersion(clientVersion_);
  header->setClientLocale(currentLocaleIdentifier());
  header->setClientPlatform(kClientPlatform);
  if (auto session = account->clientSessionId()) header->setClientSessionId(*session);
  body->setRequestHeader(header);

  pass.versions = populateDirtyNodesToUpsync(*body, pass.accountId, &pass.shareRequests);
  for (const auto& node : JRCRNotesElements<JRCRNotes_Node>(body->nodes()))
    if (auto id = node->identifier()) pass.sentClientIds.insert(id.value());
  if (account->isDirty().value_or(false)) body->setUserInfo(serverUserInfoFromAccount(*account));
  pass.accountTimeUpdated = account->timeUpdated();
  return body;
}

void NTRNodeSyncManager::requestFinished(const std::shared_ptr<Pass>& pass, const std::shared_ptr<JRCRObject>& object,
                                         const std::optional<platform::Error>& error) {
  std::optional<platform::Error> failure = error;
  auto answer = std::dynamic_pointer_cast<JRCRNotes_DownSync>(object);
  // An answer that is no down-sync (nothing at all, an empty body, another JSON value or object) is
  // a failed pass: merging it would clear the account's sync version.
  if (!failure && (!answer || !answer->JSONObject())) {
    failure = platform::Error(kNTRNodeSyncErrorDomain, NTRNodeSyncErrorNoDownSync,
                              {{platform::kLocalizedDescriptionKey, std::string("The sync answer held no changes.")}});
  }
  if (!failure) failure = checkAnswer(*pass, *answer);
  if (failure) {
    // Whether or not the server took the request, the next one is built from what the store holds
    // now: another program may send it.
    pass->turn.reset();
    // The report comes first: a syncNodes call made from inside it only sets syncRequested.
    reportFinish(pass->accountId, failure);
    isSyncing_ = false;
    return;
  }

  // The server took the request: its share requests count as sent from now on, and are stored with
  // the merge's save of the main context.
  for (const auto& sent : pass->shareRequests) sent.sharee->setRequestType(sent.sentType);

  auto outcome = std::make_shared<MergeOutcome>();
  auto self = shared_from_this();
  storeManager_->performChangesAsynchronously(
      [self, pass, answer, outcome](const std::shared_ptr<NTRAccountStore>& accountStore,
                                    const std::shared_ptr<NTRBlobStore>& blobStore,
                                    const std::shared_ptr<NTRLabelStore>& labelStore,
                                    const std::shared_ptr<NTRShareeStore>& shareeStore,
                                    const std::shared_ptr<NTRNodeStore>& nodeStore) {
        self->merge(pass, answer, outcome, *accountStore, *blobStore, *labelStore, *shareeStore, *nodeStore);
      },
      [self, pass, answer, outcome](const std::optional<platform::Error>& saveError) {
        self->mergeFinished(pass, answer, outcome, saveError);
      });
}

std::optional<platform::Error> NTRNodeSyncManager::checkAnswer(const Pass& pass, const JRCRNotes_DownSync& answer) {
  const auto& json = answer.JSONObject();
  const platform::json::Value* version = json->find("toVersion");
  if (version && !version->isNull() && !version->isString()) {
    // Merging it would clear the stored version and start the account over, reported as success.
    return platform::Error(kNTRNodeSyncErrorDomain, NTRNodeSyncErrorMalformedVersion,
                           {{platform::kLocalizedDescriptionKey, std::string("The sync answer's version is not a text.")}});
  }
  if (JRCRNotesBoolean(answer, "truncated")) {
    const platform::json::Value* nodes = json->find("nodes");
    const bool noNodes = !nodes || !nodes->array() || nodes->array()->empty();
    const auto toVersion = answer.toVersion();
    const bool sameVersion = !toVersion || (pass.fromVersion && toVersion.value() == *pass.fromVersion);
    if (noNodes && sameVersion) {
      return platform::Error(kNTRNodeSyncErrorDomain, NTRNodeSyncErrorNoProgress,
                             {{platform::kLocalizedDescriptionKey,
                               std::string("The sync answer was cut short without new changes; the sync stops.")}});
    }
  }
  return std::nullopt;
}

void NTRNodeSyncManager::reportFinish(const std::string& accountId, const std::optional<platform::Error>& error) {
  if (auto delegate = this->delegate()) delegate->nodeSyncManagerDidFinishSyncForAccount(*this, accountId, error);
}
