// What Post does: the new note saved in the shared store and confirmed, then the up-sync, the image
// uploads, the second up-sync and the close of the request, which always comes.
#include <deque>

#include "Extensions/NTRReachability.h"
#include "Extensions/Share/NTRComposeServiceViewController.h"
#include "Extensions/Share/NTRSendletConstants.h"
#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Model/NTRNodeLabel.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Store/NTRBlobPaths.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRLabelStore.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Util/NTRDate.h"
#include "Source/Util/NTRError.h"
#include "Source/Util/NTRSortValueUtil.h"
#include "fetcher/NFKLogger.h"
#include "platform/base/application.h"
#include "platform/base/format.h"
#include "platform/base/percent_encoding.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/HUD/ZANHUDManager.h"

namespace {

void logError(const char* function, std::string_view message) {
  NFKLogger::sharedLogger()->logFuncError(function, "%@", std::string(message));
}

}  // namespace

std::string NTRComposeServiceViewController::noteBodyText(const std::optional<std::string>& url, const std::string& typed) {
  std::string text = url.value_or("");
  if (!typed.empty()) text += text.empty() ? typed : "\n\n" + typed;
  return text;
}

void NTRComposeServiceViewController::didSelectPost() {
  // The note is made once; a second Post, one after the close or one without a store does nothing.
  if (posted_ || dismissed_ || storeOpenError_) return;
  startPostDeadline();
  if (numberOfLoadingItems_ != 0) {
    isPendingPost_ = true;
    return;
  }
  isPendingPost_ = false;
  posted_ = true;
  if (!selectedAccount_ || selectedAccount_->accountId().value_or("").empty()) {
    dismissWithMessage(NTRSendletConstants::noSelectedAccountString());
    return;
  }
  // The account's authorisation is asked for first, so that its token request is in flight while
  // the note is built, saved and confirmed.
  requestAuthorization();
  if (!createNote()) return;
  syncNodes();
}

void NTRComposeServiceViewController::startPostDeadline() {
  if (deadlineTimer_) return;
  std::weak_ptr<NTRComposeServiceViewController> weak = self();
  deadlineTimer_ = platform::Timer::scheduled(postDeadline_, false, [weak](platform::Timer&) {
    auto sheet = weak.lock();
    if (!sheet || sheet->dismissed_) return;
    if (sheet->isPendingPost_ && !sheet->posted_) {
      // Items that have not loaded by now (a shared file that never answers) are left out: the
      // note, title and text included, is saved without them rather than lost with the request.
      logError("-[NTRComposeServiceViewController startPostDeadline]",
               "Shared items still loading at the deadline are left out of the note");
      sheet->itemLoadsAbandoned_ = true;
      sheet->numberOfLoadingItems_ = 0;
      sheet->didSelectPost();
      if (sheet->dismissed_) return;
    }
    sheet->closeAtDeadline();
  });
}

void NTRComposeServiceViewController::setPostDeadline(double seconds) {
  // A deadline already running moves with the setting: it still runs from the first Post.
  if (deadlineTimer_ && deadlineTimer_->isValid())
    deadlineTimer_->setFireDate(deadlineTimer_->fireDate().addingSeconds(seconds - postDeadline_));
  postDeadline_ = seconds;
}

void NTRComposeServiceViewController::closeAtDeadline() {
  static const char* const kFunction = "-[NTRComposeServiceViewController startPostDeadline]";
  // What the store holds now, not what the last sync's answer showed: uploads and syncs may have
  // gone through since, or be under way. Images another program uploaded are no longer waited for.
  forgetWaitingBlobsWithMedia();
  noteAtDeadline_ = sentNote(sentAwaitingAnswer_);
  const auto& note = noteAtDeadline_;
  std::optional<std::string> left;
  if (!note || !note->sent) {
    logError(kFunction, "The share request closes before the note reached the server; the main app sends it later");
    left = "The share's time ran out before the note was sent.";
  } else if (!blobsWaitingForUpload_.empty()) {
    logError(kFunction, "The share request closes with the note on the server before its images were uploaded; "
                        "the main app sends them later");
    left = "The share's time ran out before the note's images were uploaded.";
  } else if (note->mediaIdsToSend != 0) {
    logError(kFunction, "The share request closes with the note and its images' bytes on the server before its sync "
                        "sent the images' media ids; the next sync sends them");
    left = "The share's time ran out before its sync sent the images' media ids.";
  } else if (note->awaitingAnswer) {
    logError(kFunction, "The share request closes with the note on the server before its sync took in the server's "
                        "answer; the next sync takes it in");
    left = "The share's time ran out before its sync took in the server's answer.";
  } else if (note->isWhole()) {
    NFKLogger::sharedLogger()->logFuncInfo(kFunction, "%@", std::string("The share request closes at its deadline with the "
                                                                        "note and its images on the server"));
  } else {
    // Only images the media sync gave up on are missing: their own reasons say why.
    logError(kFunction, "The share request closes at its deadline with the note on the server and the images its "
                        "uploads gave up on left in the store");
  }
  if (left) {
    // The deadline came after what an earlier sync could not do: that failure is told after it, and
    // kept beneath it.
    if (sendFailure_) *left += " " + sendFailure_->localizedDescription();
    platform::InfoDictionary info{{platform::kLocalizedDescriptionKey, *left}};
    if (sendFailure_) info.insert_or_assign(platform::kUnderlyingErrorKey, *sendFailure_);
    sendFailure_ = platform::Error(kNTRErrorDomain, -1, std::move(info));
  } else if (note->isWhole()) {
    sendFailure_.reset();
  }
  dismiss();
}

bool NTRComposeServiceViewController::createNote() {
  auto nodeStore = storeManager_->nodeStore();
  auto blobStore = storeManager_->blobStore();
  auto labelStore = storeManager_->labelStore();
  if (!nodeStore || !blobStore || !labelStore) {
    dismissWithError(platform::Error::withDescription(kNTRErrorDomain, -1, "The notes store could not be opened"));
    return false;
  }
  const std::string accountId = selectedAccount_->accountId().value_or("");

  auto node = nodeStore->createNewNode();
  node->initializeNewNode();
  node->setAccountId(accountId);
  node->setType(std::string("NOTE"));
  node->setTimeUserEdited(platform::Date::now());
  node->setTitle(noteTitle_);
  node->markDirty(true, true);

  auto listItem = nodeStore->createNewListItem();
  listItem->initializeNewNode();
  node->addListItem(listItem);
  listItem->setText(noteBodyText(noteUrl_, contentText()));
  listItem->markDirty(true);

  // Each image's bytes are let go as soon as its files are written.
  std::deque<NTRSharedImage> pending(std::make_move_iterator(noteImages_.begin()), std::make_move_iterator(noteImages_.end()));
  noteImages_.clear();
  std::vector<std::shared_ptr<NTRBlob>> blobs;
  std::set<std::string> waiting;
  while (!pending.empty()) {
    const NTRSharedImage image = std::move(pending.front());
    pending.pop_front();
    auto blob = blobStore->createNewBlob();
    blob->initializeNewNode();
    node->addBlob(blob);
    blob->setUploadState(0);
    blob->setBlobType(std::string("IMAGE"));
    blobs.push_back(blob);
    // The reduced copy was made with the content, from the same rows: nothing is decoded here.
    auto path = blobStore->writeImageContents(image.content, image.reducedCopy, blob->accountId(), blob->clientId());
    if (!path) {
      // An image that cannot be stored (a full disk) fails the save as the store's own failure
      // does: nothing of the note is kept and nothing claims it was saved.
      logError("-[NTRComposeServiceViewController createNote]", "A shared image could not be stored");
      discardNote(node, listItem, blobs, {});
      dismissWithError(path.error());
      return false;
    }
    blobStore->didWriteContents(blob, *path);
    blob->markDirty(true);
    if (blob->clientId()) waiting.insert(*blob->clientId());
  }
  NTRSortValueUtil::updateSortValueForTopNNodesInRange(static_cast<std::int64_t>(blobs.size()), blobs);
  blobsWaitingForUpload_ = std::move(waiting);

  std::vector<std::shared_ptr<NTRNodeLabel>> nodeLabels;
  for (const auto& label : selectedLabels_) {
    auto nodeLabel = labelStore->createNewNodeLabel();
    nodeLabels.push_back(nodeLabel);
    nodeLabel->setNode(node);
    nodeLabel->setLabelId(label->labelId());
    nodeLabel->setTimeDeleted(NTRDate::emptyDate());
  }

  auto active = nodeStore->activeNodesForAccount(accountId, false).value_or(NTRNodeStore::Nodes{});
  active.insert(active.begin(), node);
  NTRSortValueUtil::updateSortValueForNodeAtIndex(0, active);

  if (auto failed = storeManager_->saveChanges()) {
    // Nothing was written: telling the user "Note saved" would lose the note without a word.
    logError("-[NTRComposeServiceViewController createNote]", "The shared note could not be saved");
    discardNote(node, listItem, blobs, nodeLabels);
    dismissWithError(*failed);
    return false;
  }
  postedNoteClientId_ = node->clientId();
  showNoteSavedMessage(node->clientId().value_or(""), accountId);
  return true;
}

void NTRComposeServiceViewController::discardNote(const std::shared_ptr<NTRTopLevelNode>& node,
                                                  const std::shared_ptr<NTRListItem>& listItem,
                                                  const std::vector<std::shared_ptr<NTRBlob>>& blobs,
                                                  const std::vector<std::shared_ptr<NTRNodeLabel>>& nodeLabels) {
  auto context = storeManager_->parentContext();
  auto blobStore = storeManager_->blobStore();
  if (!context || !blobStore) return;
  // The files of the images go with their rows; the rows were never stored.
  for (const auto& blob : blobs) {
    if (auto localPath = NTRBlobPaths::makeLocalPath(blob->accountId(), blob->clientId(), "-[NTRComposeServiceViewController createNote]"))
      blobStore->removeContentsAtLocalPath(*localPath);
    context->deleteObject(blob);
  }
  for (const auto& nodeLabel : nodeLabels) context->deleteObject(nodeLabel);
  context->deleteObject(listItem);
  context->deleteObject(node);
}

void NTRComposeServiceViewController::showNoteSavedMessage(const std::string& clientId, const std::string& accountId) {
  auto message = ZANHUDMessage::messageWithText(NTRSendletConstants::noteSavedString());
  auto action = std::make_shared<ZANHUDMessageAction>();
  action->setTitle(NTRSendletConstants::viewNoteString());
  action->setHandler([clientId, accountId] {
    const auto& allowed = platform::CharacterSet::unreserved();
    auto link = platform::format(kNTRNoteDeepLinkFormat, platform::addingPercentEncoding(clientId, allowed),
                                 platform::addingPercentEncoding(accountId, allowed));
    // The main app handles its scheme and shows the note.
    if (link) platform::Application::sharedApplication()->openURL(*link);
  });
  message->setActions({action});
  message->setColorGroup(KRVColorGroup::zantorYellowColors());
  ZANHUDManager::showMessage(message);
}

void NTRComposeServiceViewController::requestAuthorization() {
  if (authorizationState_ != AuthorizationState::NotAsked) return;
  if (NTRReachability::isOffline()) {
    authorizationState_ = AuthorizationState::Offline;
    return;
  }
  const auto accountId = selectedAccount_ ? selectedAccount_->accountId() : std::nullopt;
  std::shared_ptr<SSOIdentityPrivate> identity;
  for (const auto& candidate : authManager_->availableIdentities()) {
    if (candidate->userID() == accountId) {
      identity = candidate;
      break;
    }
  }
  if (!identity) {
    authorizationState_ = AuthorizationState::NoIdentity;
    return;
  }
  authorizationState_ = AuthorizationState::Waiting;
  std::weak_ptr<NTRComposeServiceViewController> weak = self();
  authManager_->authorizeIdentity(identity, [weak](std::shared_ptr<SSOAuthorization> authorizer,
                                                   std::optional<platform::Error> error) {
    auto sheet = weak.lock();
    if (!sheet) return;
    sheet->authorizationState_ = AuthorizationState::Answered;
    sheet->authorizer_ = authorizer;
    sheet->authorizationError_ = error;
    // The token the up-sync needs is fetched now (nothing is fetched while a valid one is held);
    // the up-sync's own authorisation waits for this fetch instead of starting another. Its
    // failure, if any, is met again by the up-sync and reported as the sync's.
    if (authorizer && !error && !sheet->dismissed_)
      authorizer->authorizeRequest(std::shared_ptr<platform::UrlRequest>(), [](std::optional<platform::Error>) {});
    if (sheet->syncWaitsForAuthorization_) {
      sheet->syncWaitsForAuthorization_ = false;
      sheet->startNodeSync();
    }
  });
}

void NTRComposeServiceViewController::syncNodes() {
  requestAuthorization();
  switch (authorizationState_) {
    case AuthorizationState::NotAsked:
    case AuthorizationState::Offline:
      dismiss();
      return;
    case AuthorizationState::NoIdentity:
      // The account lost its login between the listing and Post: nothing can be sent now.
      sendFailure_ = platform::Error::withDescription(kNTRErrorDomain, -1, "The account is no longer signed in on this device.");
      dismissWithMessage(NTRSendletConstants::noSelectedAccountString());
      return;
    case AuthorizationState::Waiting:
      syncWaitsForAuthorization_ = true;
      return;
    case AuthorizationState::Answered:
      startNodeSync();
      return;
  }
}

void NTRComposeServiceViewController::startNodeSync() {
  if (dismissed_) return;
  if (!authorizer_ || authorizationError_) {
    sendFailure_ = authorizationError_.value_or(
        platform::Error::withDescription(kNTRErrorDomain, -1, "The account's sign-in could not be used."));
    dismissWithMessage(NTRSendletConstants::noSelectedAccountString());
    return;
  }
  auto owner = authorizer_->identity();
  analyticsLogger_->startImpressionsSessionForUser(owner ? owner->userEmail() : std::nullopt, authorizer_);
  analyticsLogger_->logImpression(kNTRImpressionActionSendToVell);
  nodeSyncManager_->setAuthorizer(authorizer_);
  blobSyncManager_->setAuthorizer(authorizer_);
  nodeSyncManager_->syncNodes();
}

namespace {

// The client ids a failed pass's request carried to the server, when the server took it and only
// its answer could not be merged.
std::set<std::string> sentWithoutAnswer(const std::optional<platform::Error>& error) {
  if (!error) return {};
  const auto* ids = platform::infoValue<std::set<std::string>>(error->userInfo(), kNTRNodeSyncSentClientIdsKey);
  return ids ? *ids : std::set<std::string>{};
}

}  // namespace

void NTRComposeServiceViewController::nodeSyncManagerDidFinishSyncForAccount(NTRNodeSyncManager& manager,
                                                                           const std::string& accountId,
                                                                           const std::optional<platform::Error>& error) {
  if (dismissed_ || !selectedAccount_ || selectedAccount_->accountId() != accountId) return;
  // The pass left nodes for the next one (more than one request's worth, or a sync asked for
  // meanwhile), which follows at once: the note and its images may go in a later request. The sync
  // is judged, and the images uploaded, when its last pass has ended.
  if (!error && (manager.hasPendingBatch() || manager.syncRequested())) return;
  const bool first = !firstSyncFinished_;
  firstSyncFinished_ = true;
  noteAtLastSync_ = error ? std::nullopt : sentNote();
  sentAwaitingAnswer_ = sentWithoutAnswer(error);
  // Without server ids the images can never be uploaded: close, the note stays dirty in the store.
  // A sync that failed after the request carrying the note and its images went through still lets
  // them be uploaded.
  if (first && error && (blobsWaitingForUpload_.empty() || !uploadsCanFinish())) {
    NFKLogger::sharedLogger()->logFuncError("-[NTRComposeServiceViewController nodeSyncManager:didFinishSyncForAccount:withError:]",
                                            "The note could not be sent; the main app sends it later: %@",
                                            error->description());
    sendFailure_ = error;
    dismiss();
    return;
  }
  // A sync that failed (its save lost to another program's, say) leaves the note or an image for the
  // main app when the request closes: that is why, unless a sync after it goes through.
  sendFailure_ = error;
  if (blobsWaitingForUpload_.empty()) {
    // What the merge kept over the server's copy goes with one more sync, a few times at most.
    if (noteAtLastSync_ && noteAtLastSync_->sendAgain && resyncs_ < kNTRSendletMaxResyncs) {
      ++resyncs_;
      nodeSyncManager_->syncNodes();
      return;
    }
    dismiss();
    return;
  }
  blobSyncManager_->uploadBlobsForAccount(accountId);
  if (!uploadsCanFinish()) {
    if (!sendFailure_)
      sendFailure_ = platform::Error::withDescription(
          kNTRErrorDomain, -1, "The notes server's answer gave the note's images no server ids to upload them to.");
    dismiss();
    return;
  }
  watchWaitingBlobs();
}

std::optional<NTRSentNote> NTRComposeServiceViewController::sentNote(const std::set<std::string>& sentAwaitingAnswer) {
  auto nodeStore = storeManager_->nodeStore();
  if (!nodeStore || !postedNoteClientId_ || !selectedAccount_) return std::nullopt;
  // Fetched anew: the merge of the answer was saved into this context.
  const auto found = nodeStore->nodesWithClientOrServerIds({*postedNoteClientId_}, selectedAccount_->accountId());
  if (!found || found->size() != 1) return std::nullopt;
  return NTRSentNote::of(*found->front(), sentAwaitingAnswer);
}

void NTRComposeServiceViewController::watchWaitingBlobs() {
  if (waitingBlobsTimer_) return;
  std::weak_ptr<NTRComposeServiceViewController> weak = self();
  waitingBlobsTimer_ = platform::Timer::scheduled(kNTRSendletWaitingBlobsCheckInterval, true, [weak](platform::Timer&) {
    if (auto sheet = weak.lock()) sheet->checkWaitingBlobs();
  });
}

void NTRComposeServiceViewController::checkWaitingBlobs() {
  if (dismissed_ || blobsWaitingForUpload_.empty() || !storeManager_->blobStore() || !selectedAccount_) {
    if (waitingBlobsTimer_) waitingBlobsTimer_->invalidate();
    return;
  }
  forgetWaitingBlobsWithMedia();
  if (blobsWaitingForUpload_.empty()) {
    waitingBlobsTimer_->invalidate();
    nodeSyncManager_->syncNodes();
    return;
  }
  // What another program gave up on (it ended, or its upload failed) is taken up here.
  if (const auto accountId = selectedAccount_->accountId()) blobSyncManager_->uploadBlobsForAccount(*accountId);
}

void NTRComposeServiceViewController::forgetWaitingBlobsWithMedia() {
  auto blobStore = storeManager_->blobStore();
  if (blobsWaitingForUpload_.empty() || !blobStore || !selectedAccount_) return;
  // Another program sharing the container (a share beside this one) may have claimed and uploaded
  // an image of this note: this program then never hears of it from its own uploads.
  std::vector<std::string> ids(blobsWaitingForUpload_.begin(), blobsWaitingForUpload_.end());
  for (const auto& blob : blobStore->blobsForIds(ids, selectedAccount_->accountId()).value_or(NTRBlobStore::Blobs{})) {
    if (!blobStore->checkBlobExistence(blob)) continue;
    if (blob->clientId() && blob->mediaId() && !blob->mediaId()->empty()) blobsWaitingForUpload_.erase(*blob->clientId());
  }
}

bool NTRComposeServiceViewController::uploadsCanFinish() {
  auto blobStore = storeManager_->blobStore();
  if (!blobStore || !selectedAccount_) return false;
  std::vector<std::string> ids(blobsWaitingForUpload_.begin(), blobsWaitingForUpload_.end());
  auto blobs = blobStore->blobsForIds(ids, selectedAccount_->accountId()).value_or(NTRBlobStore::Blobs{});
  // An upload needs the server's id for the image and its stored content.
  for (const auto& blob : blobs) {
    if (blob->serverId() && !blob->serverId()->empty() && blob->localPath() && !blob->localPath()->empty()) return true;
  }
  return false;
}

void NTRComposeServiceViewController::blobSyncManagerDidUploadBlob(const std::shared_ptr<NTRBlob>& blob) {
  if (dismissed_) return;
  if (blob && blob->clientId()) blobsWaitingForUpload_.erase(*blob->clientId());
  if (blobsWaitingForUpload_.empty()) nodeSyncManager_->syncNodes();
}

void NTRComposeServiceViewController::blobSyncManagerDidGiveUpBlob(const std::shared_ptr<NTRBlob>& blob,
                                                                  const platform::Error& reason) {
  if (dismissed_ || !blob || !blob->clientId()) return;
  // Older images of the account are not waited for, and so not told either.
  if (blobsWaitingForUpload_.erase(*blob->clientId()) == 0) return;
  imagesLeftForLater_.insert_or_assign(*blob->clientId(), reason);
  // The second sync still sends whatever of the note did upload.
  if (blobsWaitingForUpload_.empty()) nodeSyncManager_->syncNodes();
}

void NTRComposeServiceViewController::dismissWithMessage(const std::string& message) {
  if (dismissed_) return;
  auto hud = ZANHUDMessage::messageWithText(message);
  std::weak_ptr<NTRComposeServiceViewController> weak = self();
  hud->setCompletionHandler([weak](bool) {
    if (auto sheet = weak.lock()) sheet->dismiss();
  });
  ZANHUDManager::showMessage(hud);
}

void NTRComposeServiceViewController::closeWithoutStore() {
  if (dismissed_ || closingWithoutStore_ || !storeOpenError_) return;
  closingWithoutStore_ = true;
  const auto message = NTRSendletConstants::notesNotOpenedString(storeOpenError_->localizedDescription());
  // The host hears the store's error, told as the user read it.
  const auto failure = platform::Error::withDescription(storeOpenError_->domain(), storeOpenError_->code(), message);
  auto hud = ZANHUDMessage::messageWithText(message);
  std::weak_ptr<NTRComposeServiceViewController> weak = self();
  hud->setCompletionHandler([weak, failure](bool) {
    if (auto sheet = weak.lock()) sheet->dismissWithError(failure);
  });
  ZANHUDManager::showMessage(hud);
}

void NTRComposeServiceViewController::dismissWithError(const platform::Error& error) { closeRequest(error); }

void NTRComposeServiceViewController::dismiss() { closeRequest(std::nullopt); }

void NTRComposeServiceViewController::closeRequest(const std::optional<platform::Error>& failure) {
  if (dismissed_) return;
  dismissed_ = true;
  if (deadlineTimer_) deadlineTimer_->invalidate();
  if (waitingBlobsTimer_) waitingBlobsTimer_->invalidate();
  analyticsLogger_->endImpressionsSession();
  auto context = extensionContext();
  if (!context) return;
  if (failure)
    context->cancelRequestWithError(*failure);
  else
    context->completeRequestReturningItems({});
}
