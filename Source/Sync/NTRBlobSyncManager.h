// The media sync of one account: uploads the content of local media entries the server does not
// hold yet through the notes API's resumable media upload (at most three at a time) and copies the
// server's description of the media back into the entry; downloads the media of entries the device
// does not hold from the notes web host and files it in the blob store. It has no schedule of its
// own: its owner starts passes.
//
// A failed upload leaves the entry eligible in the store. This manager tries it again after a
// growing pause, at most kMaxUploadAttempts times in a row; a continued or adopted upload whose
// answer was refused as other media is begun anew at once instead (its record is gone, and a new
// upload may well succeed). The answer to an upload begun afresh that does not describe what was
// sent (no description, or another size) would be the same for the same bytes: this manager leaves
// such a blob alone at once, as it does a blob whose content file cannot be read (it is gone, a link
// stands in its place or in a folder's on the way, or it is too large): nothing of such a blob is
// sent and it is not reported uploaded. Whenever it leaves a blob alone it tells its delegate why;
// the blob stays eligible for every other manager (a later run, the main app).
//
// One upload of a blob at a time across programs: each upload first claims the blob (NTRWorkClaim)
// and leaves it when another program holds the claim or has uploaded it meanwhile. A blob never
// takes the state "uploading" (1): an upload in flight is known only to the manager that runs it,
// so a process that ends mid-upload leaves the blob eligible. A media entry is fetched by at most
// one download at a time.
//
// Each blob's media is finished once on the server, however the programs before ended: the upload
// URL the server gives an upload is recorded for the blob (NTRBlobUploadRecord) before any of its
// bytes are sent, and whichever program uploads the blob next continues that upload from the
// blob's content, read from its file as for a new upload and sent from a copy in the program's own
// temporary folder (a query, then the bytes the server lacks; a finished upload answers its media
// again) instead of beginning another. When this program's
// start rebuilt that upload (its chunk ran in a background session an ended program left), the
// rebuilt upload is adopted rather than continued a second time. The record goes once the media id is saved, or when the server has
// refused the upload (it no longer knows it, or cancelled it): the next attempt then begins anew.
//
// A record is data another program wrote, and the upload's bytes (with the authoriser's
// credentials) go wherever it says: it is continued only when its location is at the origin
// (scheme, host, port) of the notes service's upload endpoint, where this manager begins uploads,
// and names no user; any other record is dropped (logged) and a new upload begins. The answer that
// completes an upload, on every path (begun, continued, adopted), is taken only when it agrees with
// what was sent: a size it states is the content's length. The answer to a continued or adopted
// upload must also not name a media id that another blob of the store (any account) holds: a
// recorded location may name another blob's finished upload, of the same length by chance. The
// answer to an upload begun afresh is trusted there, as a server may give equal content one media
// id. A refused answer fails the upload: its record goes and the blob stays eligible.
//
// The notes web host is the setting VELL_NOTES_WEB_HOST ("host" or "host:port"), by default
// kNTRNotesDefaultWebHost; media lives at "https://<host>/media/<media id>".
//
// Threads: every entry point, both completions, every store access and every delegate call run on
// the main thread; downloaded content is written on the concurrent download queue.
// Ownership: made by make() and held by its owner (the share sheet or the sync coordinator); it
// holds its notes service and download queue and shares the store manager and the authoriser. An
// upload or download in flight holds the manager until its completion ran. The delegate is held
// weakly.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Source/Service/Notes/JRCRNotesObjects.h"
#include "Source/Service/Notes/JRCRNotesService.h"
#include "Source/Store/NTRBlobUploadRecord.h"
#include "Source/Store/NTRWorkClaim.h"
#include "platform/base/bytes.h"
#include "platform/base/date.h"
#include "platform/base/error.h"
#include "platform/base/notification_center.h"
#include "platform/dispatch/dispatch_queue.h"

class JRCRServiceTicket;
class NFKSessionUploadFetcher;
class NTRBlob;
class NTRStoreManager;
class SSOAuthorization;

inline constexpr const char* kNTRNotesDefaultWebHost = "notes.zantor.com";

// The media sync's own failures.
inline constexpr const char* kNTRBlobSyncErrorDomain = "com.zantor.Vell.NTRBlobSyncManager";
enum NTRBlobSyncError : std::int64_t {
  // A successful upload answer held no description of the media, or one without a media id.
  NTRBlobSyncErrorNoMediaDescription = -1,
  // The upload was answered with other media than the blob's content: of another size, or (for a
  // continued or adopted upload) media another blob holds.
  NTRBlobSyncErrorOtherMedia = -2,
  // The blob's content file could not be read; the store's failure is under kUnderlyingErrorKey.
  NTRBlobSyncErrorContentUnreadable = -3,
};

// The host media is downloaded from, read from the setting at each call.
std::string NTRNotesWebHost();

class NTRBlobSyncManagerDelegate {
 public:
  virtual ~NTRBlobSyncManagerDelegate() = default;
  // The blob's media was downloaded, filed and the blob saved with its local path.
  virtual void blobSyncManagerDidDownloadBlob(const std::shared_ptr<NTRBlob>& blob) = 0;
  // The blob's media was uploaded and the blob saved with the server's media id.
  virtual void blobSyncManagerDidUploadBlob(const std::shared_ptr<NTRBlob>& blob) = 0;
  // This manager leaves the blob's upload alone from now on: the server's answer to its bytes did
  // not describe them or its content file could not be read (`reason` in kNTRBlobSyncErrorDomain),
  // or its attempts ran out (`reason` is the last failure). The blob stays eligible in the store for
  // other managers. Nothing by default.
  virtual void blobSyncManagerDidGiveUpBlob(const std::shared_ptr<NTRBlob>& /*blob*/, const platform::Error& /*reason*/) {}
};

class NTRBlobSyncManager : public std::enable_shared_from_this<NTRBlobSyncManager> {
  struct Passkey {};

 public:
  // Uploads in flight per manager.
  static constexpr std::size_t kMaxUploadsInFlight = 3;
  // Failed uploads of one blob in a row after which this manager leaves it alone (attempts begun
  // anew at once count too).
  static constexpr int kMaxUploadAttempts = 5;
  // The pause after a blob's first failed upload, in seconds; it doubles with each failure.
  static constexpr double kDefaultUploadRetryInterval = 2.0;
  static constexpr double kMaxUploadRetryInterval = 60.0;
  // Saves of an upload's result, when other programs' saves of the blob conflict with it.
  static constexpr int kMaxSaveAttempts = 3;
  // The media types a download accepts.
  static constexpr const char* kAcceptedMediaTypes = "audio/aac,image/jpeg,image/jpg,image/gif,image/png";

  // initWithStoreManager: a notes service of its own (retries off), the download queue
  // "com.zantor.Vell.NTRBlobSyncManager.download" and no uploads in flight. There is no
  // construction without a store manager.
  static std::shared_ptr<NTRBlobSyncManager> make(std::shared_ptr<NTRStoreManager> storeManager);
  NTRBlobSyncManager(Passkey, std::shared_ptr<NTRStoreManager> storeManager);
  ~NTRBlobSyncManager();
  NTRBlobSyncManager(const NTRBlobSyncManager&) = delete;
  NTRBlobSyncManager& operator=(const NTRBlobSyncManager&) = delete;

  std::shared_ptr<NTRBlobSyncManagerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NTRBlobSyncManagerDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<NTRStoreManager>& storeManager() const { return storeManager_; }
  const std::shared_ptr<platform::DispatchQueue>& downloadQueue() const { return downloadQueue_; }
  const std::shared_ptr<JRCRNotesService>& notesService() const { return notesService_; }
  const std::shared_ptr<SSOAuthorization>& authorizer() const { return authorizer_; }
  // Authorises the uploads (through the notes service) and the downloads.
  void setAuthorizer(std::shared_ptr<SSOAuthorization> authorizer);
  // Server ids of the blobs whose upload is in flight.
  const std::set<std::string>& blobsUploading() const { return blobsUploading_; }
  // The first pause after a failed upload (tests shorten it).
  void setUploadRetryInterval(double seconds) { uploadRetryInterval_ = seconds; }

  // One upload pass: every blob of the account with content, no media id and upload state 0 or 3.
  void uploadBlobsForAccount(const std::string& accountId);
  // One download pass: every blob of the account without a local path, larger sort value first.
  void downloadBlobsForAccount(const std::string& accountId);
  // The steps of the passes for one blob; blobs that cannot go now are skipped.
  void uploadBlob(const std::shared_ptr<NTRBlob>& blob);
  void downloadBlob(const std::shared_ptr<NTRBlob>& blob);
  // Applies an upload's answer: the media description, upload state 2, the blob dirty (its update
  // time untouched) so that the next up-sync sends the media id; then saves. Nothing without one.
  void updateLocalBlob(const std::shared_ptr<NTRBlob>& blob, const std::shared_ptr<JRCRNotes_Blob>& serverBlob);

  // The media type an upload declares: "audio/aac" for audio, "image/jpeg" for JPEG content,
  // "image/png" otherwise.
  static std::string uploadMIMEType(const std::optional<std::string>& blobType, const platform::Bytes& content);
  // "https://<web host>/media/<media id, percent-encoded>?accept=<kAcceptedMediaTypes>".
  static std::string downloadURLString(const std::string& mediaId);

 private:
  // A blob's run of failed uploads.
  struct UploadFailures {
    int count = 0;
    platform::Date retryAfter;
  };

  // One upload in flight, by the blob's server id.
  struct Upload {
    std::unique_ptr<NTRWorkClaim> claim;  // held until the upload's outcome is applied
    std::string accountId;
    std::string clientId;
    std::int64_t length = 0;
    // The query's ticket, whose upload fetcher announces the upload URL; none for an adopted upload.
    std::shared_ptr<JRCRServiceTicket> ticket;
    bool recorded = false;  // the blob's record names this upload
    bool continued = false;  // begun from the blob's record: continued or adopted
  };

  // How a failed upload is tried again by this manager.
  enum class Retry {
    AfterPause,  // after the growing pause
    AtOnce,      // by the pass that follows the failure
    Never,       // the blob is left alone
  };

  // Begins the blob's upload: continues the recorded one, or adopts it when it was rebuilt at this
  // program's start, or begins a new one.
  void beginUpload(const std::shared_ptr<NTRBlob>& blob, const std::string& serverId, Upload upload,
                   platform::Bytes content, const std::optional<NTRBlobUploadRecord::Upload>& record);
  // Whether a recorded upload may be continued at `location`: the origin of the notes service's
  // upload endpoint, and no user.
  bool isNotesUploadLocation(const platform::Url& location) const;
  // A live upload rebuilt at this program's start that still runs at `location` with no client.
  static std::shared_ptr<NFKSessionUploadFetcher> rebuiltUploadAt(const platform::Url& location);
  // Records the upload URL of the upload whose fetcher announced it.
  void uploadLocationObtained(const platform::Notification& notification);
  void uploadFinished(const std::shared_ptr<NTRBlob>& blob, const std::string& serverId, const std::string& accountId,
                      const std::shared_ptr<JRCRObject>& object, const std::optional<platform::Error>& error);
  void downloadFinished(const std::shared_ptr<NTRBlob>& blob, const std::string& key, const std::string& url,
                        bool isAudio, const std::shared_ptr<const platform::Bytes>& data,
                        const std::optional<platform::Error>& error);
  // Leaves the blob, claimed for its upload, whose content file could not be read: nothing is sent,
  // and the delegate hears it on a later turn of the main queue (not within the caller's pass).
  void contentUnreadable(const std::shared_ptr<NTRBlob>& blob, const std::string& serverId,
                         const std::string& accountId, const platform::Error& failure);
  // Records a failed upload and, as `retry` says, schedules the pass that tries it again; true when
  // this manager leaves the blob alone from now on (Never, or its attempts ran out).
  bool uploadFailed(const std::string& serverId, const std::string& accountId, Retry retry);

  std::weak_ptr<NTRBlobSyncManagerDelegate> delegate_;
  std::shared_ptr<NTRStoreManager> storeManager_;
  std::shared_ptr<platform::DispatchQueue> downloadQueue_;
  std::shared_ptr<JRCRNotesService> notesService_;
  std::shared_ptr<SSOAuthorization> authorizer_;
  std::set<std::string> blobsUploading_;
  std::map<std::string, Upload> uploads_;
  platform::NotificationCenter::ObserverToken uploadLocationObserver_;
  // "<accountId>/<clientId>" of the blobs whose download is in flight.
  std::set<std::string> blobsDownloading_;
  // By server id; cleared by a successful upload.
  std::map<std::string, UploadFailures> uploadFailures_;
  double uploadRetryInterval_ = kDefaultUploadRetryInterval;
};
