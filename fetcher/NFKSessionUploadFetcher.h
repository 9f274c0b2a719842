// The resumable upload fetcher: a session fetcher whose own request announces an upload and gets an
// upload URL back; the body then goes to that URL in chunks, each a PUT of its own made by an
// auxiliary fetcher. After a failed chunk it asks the server how much it holds and goes on from
// there; it can be paused, resumed and cancelled, and continued later from the upload URL. The
// client sees one fetch: one completion with the final answer's body or the error, and send
// progress over the whole upload.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/file_handle.h"

class NFKSessionFetcherService;

inline constexpr std::int64_t kNFKSessionUploadFetcherStandardChunkSize = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t kNFKSessionUploadFetcherMaximumDemandBufferSize = 10 * 1024 * 1024;
inline constexpr const char* kNFKSessionFetcherUploadLocationObtainedNotification =
    "kNFKSessionFetcherUploadLocationObtainedNotification";

// Upload status from the "X-Zant-Upload-Status" answer field.
enum class NFKUploadFetcherStatus : std::int64_t { Unknown = 0, Active = 1, Final = 2, Cancelled = 3 };

// The response callback of a data provider: the bytes of the range asked for, or an error.
using NFKSessionUploadFetcherDataProviderResponse = std::function<void(NFKData data, std::optional<platform::Error> error)>;
// Called with (offset, length, response); must call the response once.
using NFKSessionUploadFetcherDataProvider =
    std::function<void(std::int64_t offset, std::int64_t length, NFKSessionUploadFetcherDataProviderResponse response)>;

// Reads one chunk of a file source: `length` bytes at `offset`, into one buffer that is written to
// the chunk's temporary file (or, when that cannot be written, sent from); an error when the file
// cannot be read or ends before the range. Called on a background queue.
using NFKSessionUploadFetcherFileChunkReader = std::function<platform::Expected<NFKData>(
    const std::filesystem::path& path, std::int64_t offset, std::int64_t length)>;

// One planned chunk: where it starts, how long it is and the command that carries it.
struct NFKSessionUploadChunk {
  std::int64_t offset = 0;
  std::int64_t length = 0;
  std::string command;  // "upload", "upload, finalize" or "finalize"
  bool operator==(const NFKSessionUploadChunk&) const = default;
};

class NFKSessionUploadFetcher : public NFKSessionFetcher {
 public:
  // The maker a fetcher service takes (NFKSessionFetcherClass).
  static std::shared_ptr<NFKSessionFetcher> make(std::optional<platform::UrlRequest> request,
                                                 std::optional<platform::UrlSessionConfiguration> configuration);

  // Deletes the temporary file of a chunk still in flight.
  ~NFKSessionUploadFetcher() override;

  // ---- Factories
  static std::shared_ptr<NFKSessionUploadFetcher> uploadFetcherWithRequest(
      const platform::UrlRequest& request, std::string uploadMIMEType, std::int64_t chunkSize,
      const std::shared_ptr<NFKSessionFetcherService>& fetcherService);
  // Continues an upload begun earlier at `uploadLocationURL`.
  static std::shared_ptr<NFKSessionUploadFetcher> uploadFetcherWithLocation(
      std::optional<platform::Url> uploadLocationURL, std::string uploadMIMEType, std::int64_t chunkSize,
      const std::shared_ptr<NFKSessionFetcherService>& fetcherService);
  static std::shared_ptr<NFKSessionUploadFetcher> uploadFetcherWithRequest(
      std::optional<platform::UrlRequest> request, const std::shared_ptr<NFKSessionFetcherService>& fetcherService);
  // Rebuilds a file upload from the metadata its chunk's background session stored; nothing when
  // the metadata lacks the file or its length, the offset lies past the length, the upload URL is
  // not https, or the file lies outside the program's own folders (the metadata is stored data).
  static std::shared_ptr<NFKSessionUploadFetcher> uploadFetcherForSessionIdentifierMetadata(
      const platform::json::Object& metadata);
  // Every live upload whose chunks may run in background sessions, after rebuilding the uploads of
  // the background sessions an earlier process left (persisted chunk sessions whose metadata marks
  // them as upload chunks and that no live upload owns). A rebuilt upload takes the restored
  // fetcher as its chunk fetcher; that chunk's transfer ended with the earlier process, so the
  // upload asks the server for its offset and sends the rest of the file. Nobody need hold a
  // rebuilt upload: it is held until it ends. Main thread.
  static std::vector<std::shared_ptr<NFKSessionUploadFetcher>> uploadFetchersForBackgroundSessions();
  // The upload among uploadFetchersForBackgroundSessions whose chunk fetcher has that session
  // identifier; nothing when none has. Main thread.
  static std::shared_ptr<NFKSessionUploadFetcher> uploadFetcherForSessionIdentifier(const std::string& identifier);
  // The class-wide list of uploads with useBackgroundSession set, live ones only.
  static std::vector<std::shared_ptr<NFKSessionUploadFetcher>> uploadFetcherPointerArrayForBackgroundSessions();
  // Rebuilds, once per process, the uploads left in background sessions. Registered as the class's
  // load function (platform::ClassRegistry), which the program's host runs at its start, before
  // the program's own code uploads anything. Main thread.
  static void load();
  static NFKUploadFetcherStatus uploadStatusFromResponseHeaders(const std::optional<platform::HttpHeaderFields>& headers);
  // The chunk to send for a requested offset (size cap, granularity, small tail folded in).
  static NFKSessionUploadChunk chunkForOffset(std::int64_t offset, std::int64_t chunkSize, std::int64_t fullLength,
                                              std::int64_t granularity, bool sourceIsFileURL);

  // ---- Body source (provider, data, file URL in that order of precedence)
  NFKData uploadData() const;
  void setUploadData(NFKData data);
  std::optional<platform::Url> uploadFileURL() const;
  void setUploadFileURL(std::optional<platform::Url> url);
  // An open file as the source: its length is its end-of-file offset, its chunks are read at
  // their offsets (pread) and sent from memory.
  std::shared_ptr<platform::FileHandle> uploadFileHandle() const;
  void setUploadFileHandle(std::shared_ptr<platform::FileHandle> handle);
  // `length` -1: unknown.
  void setUploadDataLength(std::int64_t length, NFKSessionUploadFetcherDataProvider provider);
  NFKSessionUploadFetcherDataProvider uploadDataProvider() const;
  void setUploadFileLength(std::int64_t length);
  void setLocationURL(std::optional<platform::Url> location, std::string uploadMIMEType, std::int64_t chunkSize);
  std::int64_t fullUploadLength() const;
  // How chunks of a file source are read; readFileChunk (pread, never a mapping) unless replaced.
  void setFileChunkReader(NFKSessionUploadFetcherFileChunkReader reader);
  static platform::Expected<NFKData> readFileChunk(const std::filesystem::path& path, std::int64_t offset,
                                                   std::int64_t length);

  std::optional<std::string> uploadMIMEType() const;
  std::int64_t chunkSize() const;
  void setChunkSize(std::int64_t size);
  std::optional<platform::Url> uploadLocationURL() const;
  std::int64_t currentOffset() const { return currentOffset_; }
  void setCurrentOffset(std::int64_t offset) { currentOffset_ = offset; }
  std::int64_t uploadGranularity() const { return uploadGranularity_; }
  bool isSubdataGenerating() const { return subdataGenerating_; }
  bool isRestartedUpload() const;
  std::shared_ptr<NFKSessionFetcher> chunkFetcher() const;
  std::shared_ptr<NFKSessionFetcher> fetcherInFlight() const;
  std::shared_ptr<NFKSessionFetcher> activeFetcher() const;
  std::optional<platform::UrlRequest> lastChunkRequest() const;
  NFKSessionFetcherCompletionHandler delegateCompletionHandler() const;

  // ---- Client operations
  void beginFetchWithCompletionHandler(NFKSessionFetcherCompletionHandler handler) override;
  void setCompletionHandler(NFKSessionFetcherCompletionHandler handler) override;
  void pauseFetching();
  void resumeFetching();
  bool isPaused() const;
  void stopFetching() override;
  bool isFetching() const override;
  bool waitForCompletionWithTimeout(double timeoutInSeconds) override;
  std::optional<platform::HttpHeaderFields> responseHeaders() const override;
  std::int64_t statusCodeUnsynchronized() const override;
  bool canFetchWithBackgroundSession() const override { return false; }
  bool shouldReleaseCallbacksUponCompletion() const override { return false; }
  void stopFetchReleasingCallbacks(bool shouldReleaseCallbacks) override;
  bool useBackgroundSession() const override;
  void setUseBackgroundSession(bool value) override;
  void didSendBodyData(const SessionPtr& session, const TaskPtr& task, std::int64_t bytesSent,
                       std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend) override;

  // The metadata a chunk fetcher's background session stores.
  platform::json::Object uploadSessionIdentifierMetadata() const;

  // After a failed chunk (a dropped or timed-out connection, a status that calls for it, or a
  // failure the retry policy would retry) the upload asks the server how much it holds and goes on
  // from there, within the same upload URL. Failed rounds in a row that do not move the upload past
  // the bytes the server has confirmed are bounded: after this many, the last error ends the
  // upload (its URL kept). The first query goes at once; each later one waits an interval that
  // grows from `minRetryInterval` by `retryFactor` (2 when unset) up to `maxRetryInterval`, or up
  // to kMaximumQueryBackOffSeconds when that is unset.
  static constexpr int kMaximumQueriesWithoutProgress = 8;
  static constexpr double kMaximumQueryBackOffSeconds = 60.0;
  // The wait before the `attempt`-th query in a row (the first is 1, and waits nothing).
  double queryBackOffInterval(int attempt) const;

 protected:
  NFKSessionUploadFetcher(std::optional<platform::UrlRequest> request,
                          std::optional<platform::UrlSessionConfiguration> configuration);

 private:
  std::shared_ptr<NFKSessionUploadFetcher> self() {
    return std::static_pointer_cast<NFKSessionUploadFetcher>(shared_from_this());
  }
  void setupRequestHeaders();
  void beginChunkFetches(NFKData data, std::optional<platform::Error> error);
  void uploadNextChunkWithOffset(std::int64_t offset, std::optional<platform::InfoDictionary> properties);
  std::shared_ptr<NFKSessionFetcher> uploadFetcherWithProperties(std::optional<platform::InfoDictionary> properties,
                                                                 bool isQueryFetch);
  void beginChunkFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher, std::int64_t offset);
  // The completion of a chunk fetcher: chunkFetcherFinished, while both fetchers live.
  NFKSessionFetcherCompletionHandler chunkCompletionHandler(const std::shared_ptr<NFKSessionFetcher>& fetcher);
  void chunkFetcherFinished(const std::shared_ptr<NFKSessionFetcher>& fetcher, NFKData data,
                            std::optional<platform::Error> error);
  void sendQueryForUploadOffsetWithFetcherProperties(std::optional<platform::InfoDictionary> properties);
  void queryFetcherFinished(const std::shared_ptr<NFKSessionFetcher>& fetcher, NFKData data,
                            std::optional<platform::Error> error);
  // Sends the offset query that follows a failed chunk or query `failed`, paced and bounded as
  // described at kMaximumQueriesWithoutProgress.
  void queryAfterFailedRound(const std::shared_ptr<NFKSessionFetcher>& failed, NFKData data,
                             std::optional<platform::Error> error);
  // Where a query answer that reports `received` bytes lets the upload go on; an error when the
  // server claims bytes that were never sent or lost bytes it had confirmed.
  platform::Expected<std::int64_t> checkReportedOffset(std::int64_t received, const NFKData& answer) const;
  void sendCancelUploadWithFetcherProperties(std::optional<platform::InfoDictionary> properties);
  void destroyChunkFetcher();
  void generateChunkSubdataWithOffset(std::int64_t offset, std::int64_t length,
                                      NFKSessionUploadFetcherDataProviderResponse response);
  // Reading the next chunk of a file while the current one is sent: at most one chunk is read
  // ahead, so no more than two chunks' bytes are held at a time.
  struct PrefetchedChunk;
  class ChunkBufferPool;
  static platform::Expected<NFKData> readFileChunkInto(const std::filesystem::path& path, std::int64_t offset,
                                                       std::int64_t length, std::shared_ptr<platform::Bytes> buffer);
  void readFileHandleChunkInBackground(std::shared_ptr<platform::FileHandle> handle, std::int64_t offset,
                                       std::int64_t length, NFKSessionUploadFetcherDataProviderResponse response);
  void readFileChunkInBackground(const platform::Url& fileURL, std::int64_t offset, std::int64_t length,
                                 NFKSessionUploadFetcherDataProviderResponse response);
  void prefetchFileChunkAfter(const NFKSessionUploadChunk& current);
  // Hands the bytes read ahead for `chunk` to `response` (now, or when the read ends); false when
  // nothing was read ahead for it.
  bool takePrefetchedChunk(const NFKSessionUploadChunk& chunk, NFKSessionUploadFetcherDataProviderResponse& response);
  void dropPrefetchedChunk();
  void attachSendProgressBlockToChunkFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher);
  void invokeDelegateWithDidSendBytes(std::int64_t bytesSent, std::int64_t totalBytesSent,
                                      std::int64_t totalBytesExpectedToSend);
  void invokeFinalCallbackWithData(NFKData data, std::optional<platform::Error> error, bool shouldInvalidateLocation);
  void releaseUploadAndBaseCallbacks();
  // Takes `restored`, a fetcher of a chunk's background session left by an earlier process, as the
  // chunk in flight, and holds the upload until it ends.
  void adoptRestoredChunkFetcher(const std::shared_ptr<NFKSessionFetcher>& restored);
  // Lets go of the hold adoptRestoredChunkFetcher took.
  void releaseRebuiltHold();
  void retrieveUploadChunkGranularityFromResponseHeaders(const std::optional<platform::HttpHeaderFields>& headers);
  static platform::Error uploadChunkUnavailableErrorWithDescription(const std::string& description);
  // 501 in kNFKSessionFetcherStatusDomain, the answer under "data" when not empty; `why`, when
  // given, becomes the localized description.
  static platform::Error prematureFailureErrorWithData(NFKData data, std::optional<std::string> why = std::nullopt);

  mutable std::recursive_mutex uploadLock_;
  NFKData uploadData_;
  std::optional<platform::Url> uploadFileURL_;
  std::shared_ptr<platform::FileHandle> uploadFileHandle_;
  NFKSessionUploadFetcherDataProvider uploadDataProvider_;
  NFKSessionUploadFetcherFileChunkReader fileChunkReader_;
  std::shared_ptr<PrefetchedChunk> prefetch_;
  std::shared_ptr<ChunkBufferPool> chunkBuffers_;
  std::optional<std::string> uploadMIMEType_;
  std::int64_t chunkSize_ = kNFKSessionUploadFetcherStandardChunkSize;
  std::optional<platform::Url> uploadLocationURL_;
  std::int64_t uploadFileLength_ = -1;
  std::shared_ptr<NFKSessionFetcher> chunkFetcher_;
  std::shared_ptr<NFKSessionFetcher> fetcherInFlight_;
  std::optional<platform::UrlRequest> lastChunkRequest_;
  std::optional<platform::HttpHeaderFields> lastChunkResponseHeaders_;
  std::int64_t lastChunkStatusCode_ = -1;
  std::shared_ptr<platform::Executor> delegateCallbackQueue_;
  NFKSessionFetcherCompletionHandler delegateCompletionHandler_;
  bool useBackgroundSession_ = false;
  bool isPaused_ = false;
  bool isRestartedUpload_ = false;
  int queriesWithoutProgress_ = 0;
  // The end of the bytes the server has confirmed with an answer to a chunk, and the end of the
  // furthest chunk begun (the whole upload for one restarted from its URL, whose earlier bytes
  // another fetcher sent). A query answer outside [confirmed, sent] is the server's fault.
  std::int64_t confirmedOffset_ = 0;
  std::int64_t sentOffset_ = 0;

  std::atomic<std::int64_t> currentOffset_{0};
  std::atomic<std::int64_t> uploadGranularity_{0};
  std::atomic<bool> subdataGenerating_{false};
  std::atomic<bool> shouldInitiateOffsetQuery_{false};
};

// The upload fetcher that an auxiliary (chunk, query or cancel) fetcher works for; nothing for any
// other fetcher.
std::shared_ptr<NFKSessionUploadFetcher> parentUploadFetcher(const NFKSessionFetcher& fetcher);
inline constexpr const char* kNFKSessionUploadFetcherChunkParentKey = "_uploadFetcherChunkParent";
