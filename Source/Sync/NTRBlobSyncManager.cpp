// The media sync: upload passes through the notes API's resumable media upload, and download passes
// from the notes web host.
#include "Source/Sync/NTRBlobSyncManager.h"

#include <algorithm>
#include <filesystem>

#include "SSOAuth/SSOAuthorization.h"
#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Service/Notes/JRCRNotesQuery.h"
#include "Source/Store/NTRBlobPaths.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRBlobUploadRecord.h"
#include "Source/Store/NTRContextSave.h"
#include "Source/Store/NTRStoreManager.h"
#include "Source/Store/NTRWorkClaim.h"
#include "Source/Sync/internal/NTRNodeSyncWire.h"
#include "Source/Util/NTRError.h"
#include "fetcher/NFKLogger.h"
#include "fetcher/NFKSessionFetcher.h"
#include "fetcher/NFKSessionUploadFetcher.h"
#include "platform/base/assert.h"
#include "platform/base/contained_folder.h"
#include "platform/base/file_manager.h"
#include "platform/base/image.h"
#include "platform/base/json_reader.h"
#include "platform/base/optional_text.h"
#include "platform/base/percent_encoding.h"
#include "platform/base/settings.h"
#include "platform/base/url.h"
#include "platform/net/url_parts.h"
#include "rest_client/service/JRCRServiceTicket.h"

namespace {

constexpr const char* kDownloadQueueLabel = "com.zantor.Vell.NTRBlobSyncManager.download";
// Below the program's own temporary folder: the copies continued uploads send from.
constexpr const char* kUploadCopiesFolder = "NTRBlobUploads";

// JPEG data starts with the SOI marker and the first marker's prefix.
bool isJPEG(const platform::Bytes& content) {
  return content.size() >= 3 && content[0] == 0xFF && content[1] == 0xD8 && content[2] == 0xFF;
}

// A continued upload's chunks are read from a file, and run in background sessions that a later
// program's start rebuilds from the file's name. That file is a copy of the content as it was read
// through the container's folders, "<temporary folder>/NTRBlobUploads/<accountId>/<clientId>" in
// this program's own folders: the content file itself would be opened again by its path, which a
// link put in its place meanwhile would lead out of the container. The ids are safe file names (the
// upload's claim checked them).
platform::Expected<platform::Url> writeUploadCopy(const std::string& accountId, const std::string& clientId,
                                                  const platform::Bytes& content) {
  auto folder =
      platform::ContainedFolder::make(platform::temporaryDirectory(), std::filesystem::path(kUploadCopiesFolder) / accountId);
  if (!folder) return folder.error();
  if (auto written = folder->writeFileAtomically(clientId, content); !written) return written.error();
  return platform::Url::fileUrl(folder->path() / clientId);
}

void removeUploadCopy(const std::string& accountId, const std::string& clientId) {
  auto folder =
      platform::ContainedFolder::open(platform::temporaryDirectory(), std::filesystem::path(kUploadCopiesFolder) / accountId);
  if (folder) (void)folder->removeFile(clientId);
}

}  // namespace

std::string NTRNotesWebHost() { return platform::hostSetting("VELL_NOTES_WEB_HOST", kNTRNotesDefaultWebHost); }

std::shared_ptr<NTRBlobSyncManager> NTRBlobSyncManager::make(std::shared_ptr<NTRStoreManager> storeManager) {
  PLATFORM_ASSERT(storeManager != nullptr, "The storeManager must not be nil.");
  return std::make_shared<NTRBlobSyncManager>(Passkey{}, std::move(storeManager));
}

NTRBlobSyncManager::NTRBlobSyncManager(Passkey, std::shared_ptr<NTRStoreManager> storeManager)
    : storeManager_(std::move(storeManager)),
      downloadQueue_(platform::DispatchQueue::makeConcurrent(kDownloadQueueLabel)),
      notesService_(JRCRNotesService::make()) {}

NTRBlobSyncManager::~NTRBlobSyncManager() {
  if (uploadLocationObserver_) platform::NotificationCenter::defaultCenter().removeObserver(uploadLocationObserver_);
}

void NTRBlobSyncManager::setAuthorizer(std::shared_ptr<SSOAuthorization> authorizer) {
  authorizer_ = std::move(authorizer);
  notesService_->setAuthorizer(authorizer_);
}

std::string NTRBlobSyncManager::uploadMIMEType(const std::optional<std::string>& blobType,
                                               const platform::Bytes& content) {
  if (blobType == kBlobTypeAudio) return "audio/aac";
  return isJPEG(content) ? "image/jpeg" : "image/png";
}

std::string NTRBlobSyncManager::downloadURLString(const std::string& mediaId) {
  // The media id is one path segment whatever it holds.
  return "https://" + NTRNotesWebHost() + "/media/" +
         platform::addingPercentEncoding(mediaId, platform::CharacterSet::unreserved()) + "?accept=" +
         kAcceptedMediaTypes;
}

// ---- Upload

void NTRBlobSyncManager::uploadBlobsForAccount(const std::string& accountId) {
  auto blobStore = storeManager_->blobStore();
  if (!blobStore) return;
  auto blobs = blobStore->blobsNeedingUpload(accountId);
  if (!blobs) return;
  for (const auto& blob : *blobs) uploadBlob(blob);
}

void NTRBlobSyncManager::uploadBlob(const std::shared_ptr<NTRBlob>& blob) {
  if (!blob) return;
  const auto accountId = blob->accountId();
  const auto serverId = blob->serverId();
  // Until the node sync gave the blob its server id, its media cannot be addressed.
  if (!platform::hasText(accountId) || !platform::hasText(serverId)) return;
  if (blobsUploading_.contains(*serverId) || blobsUploading_.size() >= kMaxUploadsInFlight) return;
  if (auto failures = uploadFailures_.find(*serverId); failures != uploadFailures_.end()) {
    if (failures->second.count >= kMaxUploadAttempts || platform::Date::now() < failures->second.retryAfter) return;
  }
  auto blobStore = storeManager_->blobStore();
  if (!blobStore) return;
  // Another program sharing the container (the other extension, a second share) may upload the
  // same blob: the one holding the claim uploads it, the others leave it.
  const auto clientId = blob->clientId().value_or("");
  auto claim = NTRWorkClaim::claimUpload(*accountId, clientId);
  if (!claim) return;
  // Its upload may have ended in another program since this one read the blob.
  if (!blobStore->checkBlobExistence(blob) || platform::hasText(blob->mediaId())) {
    NTRBlobUploadRecord::remove(*accountId, clientId);
    return;
  }
  auto content = blobStore->readContentsForBlob(blob);
  if (!content) {
    contentUnreadable(blob, *serverId, *accountId, content.error());
    return;
  }

  const auto length = static_cast<std::int64_t>(content->size());
  auto record = NTRBlobUploadRecord::read(*accountId, clientId);
  if (record && !isNotesUploadLocation(record->location)) {
    // Not written by an upload of this service (the location is not logged: it may hold a password).
    NFKLogger::sharedLogger()->logFuncError(
        "-[NTRBlobSyncManager uploadBlob:]",
        "Dropped the recorded upload of blob %@: its location is not the notes service's upload endpoint", clientId);
    NTRBlobUploadRecord::remove(*accountId, clientId);
    record.reset();
  }
  if (record && (record->serverId != *serverId || record->length != length)) {
    // Begun for another server id or other bytes: that upload is not this blob's media.
    NTRBlobUploadRecord::remove(*accountId, clientId);
    record.reset();
  }
  Upload upload{std::move(claim), *accountId, clientId, length, nullptr, record.has_value(), record.has_value()};
  beginUpload(blob, *serverId, std::move(upload), std::move(*content), record);
}

void NTRBlobSyncManager::contentUnreadable(const std::shared_ptr<NTRBlob>& blob, const std::string& serverId,
                                           const std::string& accountId, const platform::Error& failure) {
  // Another pass would read the same: the file is gone, or a link stands in its way (the store
  // logged that once). The main app, or a later run, may find it readable.
  (void)uploadFailed(serverId, accountId, Retry::Never);
  NFKLogger::sharedLogger()->logFuncError("-[NTRBlobSyncManager uploadBlob:]",
                                          "Left blob %@ for a later sync: its content file could not be read",
                                          blob->clientId().value_or(""));
  platform::InfoDictionary info;
  info[platform::kLocalizedDescriptionKey] = std::string("The media's content file could not be read.");
  info[platform::kUnderlyingErrorKey] = failure;
  platform::Error reason(kNTRBlobSyncErrorDomain, NTRBlobSyncErrorContentUnreadable, std::move(info));
  std::weak_ptr<NTRBlobSyncManager> weak = shared_from_this();
  platform::DispatchQueue::main()->async([weak, blob, reason] {
    auto self = weak.lock();
    if (!self) return;
    if (auto delegate = self->delegate()) delegate->blobSyncManagerDidGiveUpBlob(blob, reason);
  });
}

bool NTRBlobSyncManager::isNotesUploadLocation(const platform::Url& location) const {
  if (location.user() || location.password()) return false;
  const auto root = notesService_->rootURLString();
  if (!root) return false;
  const auto endpoint = *root + notesService_->resumableUploadPath().value_or("");
  return platform::isSameOrigin(endpoint, location.absoluteString());
}

std::shared_ptr<NFKSessionUploadFetcher> NTRBlobSyncManager::rebuiltUploadAt(const platform::Url& location) {
  for (auto& upload : NFKSessionUploadFetcher::uploadFetcherPointerArrayForBackgroundSessions()) {
    if (upload->uploadLocationURL() == location && upload->isFetching() && !upload->delegateCompletionHandler())
      return upload;
  }
  return nullptr;
}

void NTRBlobSyncManager::beginUpload(const std::shared_ptr<NTRBlob>& blob, const std::string& serverId, Upload upload,
                                     platform::Bytes content, const std::optional<NTRBlobUploadRecord::Upload>& record) {
  const std::string accountId = upload.accountId;
  const std::string clientId = upload.clientId;
  const auto mimeType = uploadMIMEType(blob->blobType(), content);
  blobsUploading_.insert(serverId);
  uploads_[serverId] = std::move(upload);
  auto self = shared_from_this();
  auto finished = [self, blob, serverId, accountId](const std::shared_ptr<JRCRObject>& object,
                                                     const std::optional<platform::Error>& error) {
    self->uploadFinished(blob, serverId, accountId, object, error);
  };
  // The blob keeps its stored state while it uploads: "uploading" only holds for this process (the
  // in-flight set says it), and a state 1 that another save wrote to the store would outlive a
  // process that ended mid-upload and keep the blob from every later pass.

  if (record) {
    if (auto rebuilt = rebuiltUploadAt(record->location)) {
      // Its answer comes on the main queue, as the upload's own would.
      rebuilt->setCompletionHandler([finished](NFKData data, std::optional<platform::Error> error) {
        std::shared_ptr<JRCRObject> object;
        if (!error && data) {
          auto parsed = platform::json::parse(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
          if (parsed && parsed->object()) object = JRCRNotes_Blob::objectWithJSON(parsed->object());
        }
        finished(object, error);
      });
      return;
    }
  }

  // The bytes go from the content as it was read, never from its file opened again by its path: a
  // link put in the file's place since would lead out of the container.
  std::shared_ptr<JRCRUploadParameters> parameters;
  if (record) {
    // The server holds what it received of the recorded upload: the rest goes from a copy of the
    // content, or from memory when no copy can be written (its chunks then run in no background
    // session).
    if (auto copy = writeUploadCopy(accountId, clientId, content)) {
      parameters = JRCRUploadParameters::uploadParametersWithFileURL(*copy, mimeType);
    } else {
      NFKLogger::sharedLogger()->logFuncError("-[NTRBlobSyncManager uploadBlob:]",
                                              "Continuing the upload of blob %@ from memory: %@", clientId,
                                              copy.error().description());
      parameters = JRCRUploadParameters::uploadParametersWithData(
          std::make_shared<const platform::Bytes>(std::move(content)), mimeType);
    }
    parameters->setUploadLocationURL(record->location);
  } else {
    parameters = JRCRUploadParameters::uploadParametersWithData(
        std::make_shared<const platform::Bytes>(std::move(content)), mimeType);
    if (!uploadLocationObserver_) {
      std::weak_ptr<NTRBlobSyncManager> weak = self;
      uploadLocationObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
          kNFKSessionFetcherUploadLocationObtainedNotification, nullptr, nullptr,
          [weak](const platform::Notification& notification) {
            if (auto manager = weak.lock()) manager->uploadLocationObtained(notification);
          });
    }
  }
  auto body = JRCRNotes_InsertMedia::object();
  body->setKind(kJRCRNotesKindInsertMedia);
  auto query = JRCRNotesQuery_ChangesInsertmedia::queryWithObject(body, serverId, parameters);
  auto ticket = notesService_->executeQuery(
      query, [finished](const std::shared_ptr<JRCRServiceTicket>&, const std::shared_ptr<JRCRObject>& object,
                        const std::optional<platform::Error>& error) { finished(object, error); });
  // The answer may have come already.
  if (auto running = uploads_.find(serverId); running != uploads_.end() && !running->second.recorded)
    running->second.ticket = std::move(ticket);
}

void NTRBlobSyncManager::uploadLocationObtained(const platform::Notification& notification) {
  // Posted on the main thread, before the upload's first bytes are sent (they are sent from a block
  // the upload queues on the main queue after this notification).
  auto fetcher = notification.objectAs<NFKSessionFetcher>();
  if (!fetcher) return;
  for (auto& [serverId, upload] : uploads_) {
    if (upload.recorded || !upload.ticket || upload.ticket->objectFetcher().get() != fetcher.get()) continue;
    auto uploadFetcher = std::dynamic_pointer_cast<const NFKSessionUploadFetcher>(fetcher);
    auto location = uploadFetcher ? uploadFetcher->uploadLocationURL() : std::nullopt;
    if (location && location->scheme() == "https")
      upload.recorded = NTRBlobUploadRecord::write(upload.accountId, upload.clientId, {*location, serverId, upload.length});
    return;
  }
}

namespace {

// Whether the server refused the upload at its URL for good (it no longer knows the upload,
// cancelled it, or refused what was sent): continuing it again would fail the same way.
bool serverRefusedUpload(const platform::Error& error) {
  if (error.domain() != kNFKSessionFetcherStatusDomain) return false;
  return (error.code() >= 400 && error.code() <= 499) || error.code() == 501;
}

// Whether the answer describes the bytes sent (`sent` of them; negative when not known): a size it
// states is their length. A recorded upload URL may name another blob's finished upload, whose
// answer describes that blob's media.
bool describesSentContent(const JRCRNotes_Blob& serverBlob, std::int64_t sent) {
  const auto size = serverBlob.byteSize();
  if (size.isAbsent() || size.isNull()) return true;
  const auto stated = ntr_sync_wire::integerOrAbsent(size);
  return sent >= 0 && stated == sent;
}

// Whether the media id the answer names is held by a blob other than `blob`, of any account. A
// store that cannot tell counts as held: the answer is not taken on trust.
bool isMediaOfAnotherBlob(NTRBlobStore& blobStore, const NTRBlob& blob, const JRCRNotes_Blob& serverBlob) {
  const auto mediaId = ntr_sync_wire::stringOrAbsent(serverBlob.mediaId());
  if (!platform::hasText(mediaId)) return false;
  const auto holders = blobStore.blobsWithMediaId(*mediaId);
  if (!holders) return true;
  return std::any_of(holders->begin(), holders->end(),
                     [&](const auto& holder) { return holder && holder->objectId() != blob.objectId(); });
}

}  // namespace

void NTRBlobSyncManager::uploadFinished(const std::shared_ptr<NTRBlob>& blob, const std::string& serverId,
                                        const std::string& accountId, const std::shared_ptr<JRCRObject>& object,
                                        const std::optional<platform::Error>& error) {
  blobsUploading_.erase(serverId);
  auto running = uploads_.find(serverId);
  const bool recorded = running != uploads_.end() && running->second.recorded;
  const std::string clientId = running != uploads_.end() ? running->second.clientId : blob->clientId().value_or("");
  const std::int64_t sent = running != uploads_.end() ? running->second.length : -1;
  const bool continued = running != uploads_.end() && running->second.continued;
  bool forget = false;
  std::optional<platform::Error> givenUp;
  auto blobStore = storeManager_->blobStore();
  if (blobStore && blobStore->checkBlobExistence(blob)) {
    auto serverBlob = std::dynamic_pointer_cast<JRCRNotes_Blob>(object);
    auto failure = error;
    if (!failure && (!serverBlob || !platform::hasText(ntr_sync_wire::stringOrAbsent(serverBlob->mediaId())))) {
      // An answer without the media's description, or one naming no media id, leaves the blob
      // without its media id (taken as uploaded, it would never be sent again): it failed.
      failure = platform::Error::withDescription(kNTRBlobSyncErrorDomain, NTRBlobSyncErrorNoMediaDescription,
                                                 "The media upload was answered without a description of the media.");
    } else if (!failure && !describesSentContent(*serverBlob, sent)) {
      failure = platform::Error::withDescription(kNTRBlobSyncErrorDomain, NTRBlobSyncErrorOtherMedia,
                                                 "The media upload was answered with media of another size than the blob's content.");
    } else if (!failure && continued && isMediaOfAnotherBlob(*blobStore, *blob, *serverBlob)) {
      failure = platform::Error::withDescription(kNTRBlobSyncErrorDomain, NTRBlobSyncErrorOtherMedia,
                                                 "The continued media upload was answered with media another blob holds.");
    }
    if (failure) {
      NFKLogger::sharedLogger()->logFuncError("-[NTRBlobSyncManager uploadBlob:]", "Failed to upload blob: %@, %@",
                                              *failure, NTRUserInfoDescription(*failure));
      blob->setUploadState(NTRBlobUploadStateFailed);
      // Continuing an upload the server refused, or one that made other media, fails the same way.
      const bool otherMedia = !error && failure->code() == NTRBlobSyncErrorOtherMedia;
      forget = error ? serverRefusedUpload(*error) : otherMedia;
      // A refused answer to bytes sent afresh would be the same again. One to a continued upload
      // that named other media came from the recorded upload, now forgotten: a new upload may
      // succeed at once. A failed transfer, or a continued upload answered without a description,
      // is tried again after the pause.
      Retry retry = Retry::AfterPause;
      if (!error && !continued)
        retry = Retry::Never;
      else if (otherMedia && continued)
        retry = Retry::AtOnce;
      if (uploadFailed(serverId, accountId, retry)) givenUp = failure;
    } else {
      uploadFailures_.erase(serverId);
      updateLocalBlob(blob, serverBlob);
      // Kept while the media id is not saved: the next attempt asks the finished upload again.
      forget = !blob->hasChanges();
      if (auto delegate = this->delegate()) delegate->blobSyncManagerDidUploadBlob(blob);
    }
  } else {
    forget = true;  // deleted meanwhile
  }
  if (recorded && forget) NTRBlobUploadRecord::remove(accountId, clientId);
  // The copy a continued upload (or the one adopted) read from is not needed any more: a next
  // attempt writes it again.
  if (continued) removeUploadCopy(accountId, clientId);
  // Given up only now: the media id is saved, or the blob is left eligible.
  if (running != uploads_.end()) uploads_.erase(running);
  if (givenUp) {
    NFKLogger::sharedLogger()->logFuncError("-[NTRBlobSyncManager uploadBlob:]",
                                            "Left blob %@ for a later sync: this program does not try its upload again",
                                            clientId);
    if (auto delegate = this->delegate()) delegate->blobSyncManagerDidGiveUpBlob(blob, *givenUp);
  }
  // The next pass takes the blobs that waited for a free slot, and one to begin anew at once.
  uploadBlobsForAccount(accountId);
}

bool NTRBlobSyncManager::uploadFailed(const std::string& serverId, const std::string& accountId, Retry retry) {
  auto& failures = uploadFailures_[serverId];
  if (retry == Retry::Never) {
    failures.count = kMaxUploadAttempts;
    return true;
  }
  ++failures.count;
  if (failures.count >= kMaxUploadAttempts) return true;  // left for a later sync, or the main app
  if (retry == Retry::AtOnce) {
    failures.retryAfter = platform::Date::now();
    return false;
  }
  const double pause =
      std::min(kMaxUploadRetryInterval, uploadRetryInterval_ * static_cast<double>(1 << (failures.count - 1)));
  failures.retryAfter = platform::Date::now().addingSeconds(pause);
  std::weak_ptr<NTRBlobSyncManager> weak = shared_from_this();
  platform::DispatchQueue::main()->asyncAfter(pause, [weak, accountId] {
    if (auto self = weak.lock()) self->uploadBlobsForAccount(accountId);
  });
  return false;
}

void NTRBlobSyncManager::updateLocalBlob(const std::shared_ptr<NTRBlob>& blob,
                                         const std::shared_ptr<JRCRNotes_Blob>& serverBlob) {
  if (!blob || !serverBlob) return;
  using ntr_sync_wire::integerOrAbsent;
  using ntr_sync_wire::stringOrAbsent;
  // A save that conflicts with another program's save of the blob (its sync wrote the blob's server
  // fields) drops the media id for the stored values: the description is applied again onto them.
  for (int attempt = 0; attempt < kMaxSaveAttempts; ++attempt) {
    blob->setByteSize(integerOrAbsent(serverBlob->byteSize()));
    blob->setMediaId(stringOrAbsent(serverBlob->mediaId()));
    blob->setMimetype(stringOrAbsent(serverBlob->mimetype()));
    blob->setExtractionStatus(stringOrAbsent(serverBlob->extractionStatus()));
    blob->setExtractedText(stringOrAbsent(serverBlob->extractedText()));
    blob->setHeight(integerOrAbsent(serverBlob->height()));
    blob->setWidth(integerOrAbsent(serverBlob->width()));
    blob->setUploadState(NTRBlobUploadStateUploaded);
    if (auto length = integerOrAbsent(serverBlob->length())) blob->setLength(length);
    blob->markDirty(false);
    auto failure = storeManager_->saveChanges();  // logged
    if (!failure || !NTRIsSaveConflict(*failure)) return;
  }
}

// ---- Download

void NTRBlobSyncManager::downloadBlobsForAccount(const std::string& accountId) {
  auto blobStore = storeManager_->blobStore();
  if (!blobStore) return;
  auto blobs = blobStore->blobsNeedingDownload(accountId);
  if (!blobs) return;
  for (const auto& blob : *blobs) downloadBlob(blob);
}

void NTRBlobSyncManager::downloadBlob(const std::shared_ptr<NTRBlob>& blob) {
  if (!blob) return;
  const auto mediaId = blob->mediaId();
  if (!platform::hasText(blob->accountId()) || !platform::hasText(mediaId)) return;
  // The ids name the file the media goes to; a blob whose ids cannot do that is not fetched.
  const auto key = NTRBlobPaths::makeLocalPath(blob->accountId(), blob->clientId(), "-[NTRBlobSyncManager downloadBlob:]");
  if (!key || blobsDownloading_.contains(*key)) return;
  const bool isAudio = blob->blobType() == kBlobTypeAudio;

  const auto urlString = downloadURLString(*mediaId);
  auto url = platform::Url::parse(urlString);
  if (!url) {
    NFKLogger::sharedLogger()->logFuncError("-[NTRBlobSyncManager downloadBlob:]", "Failed to fetch %@: not a URL",
                                            urlString);
    return;
  }
  auto fetcher = NFKSessionFetcher::make(platform::UrlRequest(*url));
  fetcher->setAuthorizer(authorizer_);
  blobsDownloading_.insert(*key);
  auto self = shared_from_this();
  fetcher->beginFetchWithCompletionHandler(
      [self, blob, key = *key, urlString, isAudio](NFKData data, std::optional<platform::Error> error) {
        self->downloadFinished(blob, key, urlString, isAudio, data, error);
      });
}

void NTRBlobSyncManager::downloadFinished(const std::shared_ptr<NTRBlob>& blob, const std::string& key,
                                          const std::string& url, bool isAudio,
                                          const std::shared_ptr<const platform::Bytes>& data,
                                          const std::optional<platform::Error>& error) {
  constexpr const char* kFunction = "-[NTRBlobSyncManager downloadBlob:]";
  auto blobStore = storeManager_->blobStore();
  if (!blobStore || !blobStore->checkBlobExistence(blob)) {
    blobsDownloading_.erase(key);
    return;
  }
  if (error) {
    NFKLogger::sharedLogger()->logFuncError(kFunction, "Failed to fetch %@ (parent %@) with error %@, %@", url,
                                            blob->parentId().value_or(""), std::to_string(error->code()),
                                            error->localizedDescription());
    blobsDownloading_.erase(key);
    return;
  }
  if (!data || (!isAudio && !platform::Image::decode(*data))) {
    NFKLogger::sharedLogger()->logFuncError(kFunction, "Failed to fetch media with error %@, %@", std::string(),
                                            std::string());
    blobsDownloading_.erase(key);
    return;
  }

  // The file is written on the download queue; the blob is only touched here, on the main thread.
  const auto accountId = blob->accountId();
  const auto clientId = blob->clientId();
  const auto blobType = blob->blobType();
  auto self = shared_from_this();
  downloadQueue_->async([self, blob, key, data, accountId, clientId, blobType, blobStore] {
    auto written = blobStore->writeContents(*data, accountId, clientId, blobType);
    auto localPath = written ? std::optional<std::string>(std::move(*written)) : std::nullopt;
    platform::DispatchQueue::main()->async([self, blob, key, localPath, blobStore] {
      self->blobsDownloading_.erase(key);
      if (!localPath) return;  // logged by the store; fetched again by a later pass
      if (!blobStore->checkBlobExistence(blob)) {
        // Deleted while its file was written: the file goes too.
        blobStore->removeContentsAtLocalPath(*localPath);
        return;
      }
      blobStore->didWriteContents(blob, *localPath);
      (void)self->storeManager_->saveChanges();
      if (auto delegate = self->delegate()) delegate->blobSyncManagerDidDownloadBlob(blob);
    });
  });
}
