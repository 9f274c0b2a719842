// Uploading chunks: one chunk fetcher per chunk, reading ahead in a file, and each chunk's result.
#include "fetcher/NFKSessionUploadFetcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "fetcher/internal/NFKSessionUploadFetcherInternal.h"
#include "platform/base/file_io.h"
#include "platform/base/uuid.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/net/input_stream.h"
#include "platform/net/url_error.h"

using platform::Error;
using platform::InfoDictionary;
using platform::Url;
using platform::UrlRequest;
using nfk_upload_internal::kCommandHeader;
using nfk_upload_internal::kOffsetHeader;
using nfk_upload_internal::ChunkParent;

namespace {

// Writes all of `bytes` to `fd`; false with errno set when a write fails.
bool writeAll(int fd, const platform::Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(count);
  }
  return true;
}

// Writes a chunk's bytes to a new file "NFKUpload_temp_<UUID>" in the temporary directory, so that
// the chunk's transfer streams from that file instead of from memory. The bytes go to a hidden
// name first (created exclusively, readable by this user only) and are then renamed into place,
// so the chunk file never exists half written. A chunk file is scratch that lives only as long as
// its chunk, so it is not flushed to disk (no fsync).
platform::Expected<Url> writeTemporaryChunkFile(const platform::Bytes& bytes) {
  std::error_code ec;
  std::filesystem::path directory = std::filesystem::temp_directory_path(ec);
  if (ec) return platform::posixError(ec.value(), "temp_directory_path", directory);
  std::string name = "NFKUpload_temp_" + platform::makeUUIDString();
  std::filesystem::path partial = directory / ("." + name + ".partial");
  std::filesystem::path final = directory / name;
  int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return platform::posixError(errno, "open", partial);
  bool written = writeAll(fd, bytes);
  int writeErrno = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    writeErrno = errno;
  }
  if (!written || ::rename(partial.c_str(), final.c_str()) != 0) {
    int failure = written ? errno : writeErrno;
    ::unlink(partial.c_str());
    return platform::posixError(failure, written ? "rename" : "write", final);
  }
  return Url::fileUrl(final);
}

// The body of one chunk's transfer: reads the chunk's buffer in place and lets go of it when the
// transfer closes the stream, so that a finished chunk's bytes are freed however long others keep
// the stream object.
class ChunkBodyStream : public platform::InputStream {
 public:
  explicit ChunkBodyStream(NFKData data) : data_(std::move(data)) {}

  void open() override {
    if (status_ == platform::StreamStatus::NotOpen) {
      status_ = data_->empty() ? platform::StreamStatus::AtEnd : platform::StreamStatus::Open;
    }
  }
  void close() override {
    status_ = platform::StreamStatus::Closed;
    data_.reset();
  }
  ssize_t read(std::uint8_t* buffer, std::size_t maxLength) override {
    if (status_ != platform::StreamStatus::Open && status_ != platform::StreamStatus::AtEnd) return -1;
    std::size_t count = std::min(maxLength, data_->size() - offset_);
    if (count > 0) std::memcpy(buffer, data_->data() + offset_, count);
    offset_ += count;
    if (offset_ == data_->size()) status_ = platform::StreamStatus::AtEnd;
    return static_cast<ssize_t>(count);
  }
  bool hasBytesAvailable() const override { return status_ == platform::StreamStatus::Open && offset_ < data_->size(); }
  platform::StreamStatus streamStatus() const override { return status_; }
  std::optional<Error> streamError() const override { return std::nullopt; }

 private:
  NFKData data_;
  std::size_t offset_ = 0;
  platform::StreamStatus status_ = platform::StreamStatus::NotOpen;
};

// The "Content-Length" of a chunk's request: the bytes it carries (0 for queries, which send none).
std::int64_t requestContentLength(const NFKSessionFetcher& fetcher) {
  std::int64_t length = 0;
  if (auto req = fetcher.request()) {
    if (auto text = req->valueForHttpHeaderField("Content-Length")) {
      std::from_chars(text->data(), text->data() + text->size(), length);
    }
  }
  return length;
}

// A connection that dropped or timed out while a chunk or query was under way: the server may hold
// any part of what was sent, so the upload asks it how much.
bool isLostConnection(const Error& error) {
  return error.domain() == platform::kURLErrorDomain &&
         (error.code() == platform::url_error::kNetworkConnectionLost ||
          error.code() == platform::url_error::kTimedOut);
}

}  // namespace

// The next chunk of a file upload, read while the current one is sent. Once its bytes are ready
// they wait here for their chunk, or go straight to the chunk that asked for them first.
struct NFKSessionUploadFetcher::PrefetchedChunk {
  std::int64_t offset = 0;
  std::int64_t length = 0;
  bool ready = false;
  NFKData data;
  std::optional<Error> error;
  NFKSessionUploadFetcherDataProviderResponse waiter;
};

// ---- Chunks

std::shared_ptr<NFKSessionFetcher> NFKSessionUploadFetcher::uploadFetcherWithProperties(
    std::optional<InfoDictionary> properties, bool isQueryFetch) {
  std::optional<Url> location = uploadLocationURL();
  UrlRequest req(location.value_or(Url::fileUrl("/")));
  req.setHttpMethod("PUT");
  auto own = request();
  if (own) {
    auto userAgent = own->valueForHttpHeaderField("User-Agent");
    if (userAgent && !userAgent->empty()) req.setValueForHttpHeaderField(*userAgent, "User-Agent");
    req.setTimeoutInterval(own->timeoutInterval());
  }
  auto fetcher = NFKSessionFetcher::fetcherWithRequest(std::move(req));
  fetcher->setCallbackQueue(callbackQueue());
  fetcher->setSessionUserInfo(sessionUserInfo());
  fetcher->setConfigurationBlock(configurationBlock());
  fetcher->setAllowedInsecureSchemes(allowedInsecureSchemes());
  fetcher->setAllowLocalhostRequest(allowLocalhostRequest());
  fetcher->setAllowInvalidServerCertificates(allowInvalidServerCertificates());
  fetcher->setRetryEnabled(isRetryEnabled());
  fetcher->setMaxRetryInterval(maxRetryInterval());
  InfoDictionary props = properties.value_or(InfoDictionary{});
  props[kNFKSessionUploadFetcherChunkParentKey] = ChunkParent{self()};
  fetcher->setProperties(std::move(props));
  fetcher->setUseUploadTask(!isQueryFetch);
  // Only chunks of https file uploads run in background sessions: a later process rebuilds them
  // from the stored metadata.
  if (!isQueryFetch && uploadFileURL() && useBackgroundSession() && location && location->scheme() == "https") {
    fetcher->setSessionIdentifier(fetcher->createSessionIdentifierWithMetadata(uploadSessionIdentifierMetadata()));
  }
  if (isRetryEnabled()) {
    std::weak_ptr<NFKSessionUploadFetcher> weak = self();
    fetcher->setRetryBlock([weak](bool suggested, std::optional<Error> error, NFKSessionFetcherRetryResponse response) {
      auto strong = weak.lock();
      auto decide = [weak, response](bool shouldRetry) {
        if (auto s = weak.lock(); s && shouldRetry) {
          s->shouldInitiateOffsetQuery_ = true;
          s->currentOffset_ = 0;
        }
        response(false);  // the retry becomes an offset query when the fetch completes
      };
      auto block = strong ? strong->retryBlock() : nullptr;
      if (block) {
        block(suggested, std::move(error), decide);
      } else {
        decide(suggested);
      }
    });
  }
  return fetcher;
}

void NFKSessionUploadFetcher::uploadNextChunkWithOffset(std::int64_t offset, std::optional<InfoDictionary> properties) {
  auto fetcher = uploadFetcherWithProperties(std::move(properties), false);
  attachSendProgressBlockToChunkFetcher(fetcher);
  std::int64_t fullLength = fullUploadLength();
  auto fileURL = uploadFileURL();
  bool fileSource = fileURL && !uploadDataProvider() && !uploadData();
  auto chunk = chunkForOffset(offset, chunkSize(), fullLength, uploadGranularity_, fileSource);
  fetcher->setRequestValue(chunk.command, kCommandHeader);
  fetcher->setRequestValue(std::to_string(std::max<std::int64_t>(chunk.length, 0)), "Content-Length");
  fetcher->setRequestValue(std::to_string(chunk.offset), kOffsetHeader);
  std::string name = comment().value_or("upload");
  std::int64_t last = chunk.offset + chunk.length - 1;
  fetcher->setComment(name + " (" + std::to_string(chunk.offset) + "-" + std::to_string(last < 1 ? 0 : last) + ")");

  if (chunk.offset == 0 && chunk.length >= fullLength && fileSource) {
    fetcher->setBodyFileURL(fileURL);
    beginChunkFetcher(fetcher, chunk.offset);
    return;
  }
  subdataGenerating_ = true;
  std::weak_ptr<NFKSessionUploadFetcher> weak = self();
  NFKSessionUploadFetcherDataProviderResponse bytesReady = [weak, fetcher, chunk, fileSource](
                                                               NFKData data, std::optional<Error> error) {
    platform::DispatchQueue::main()->async([weak, fetcher, chunk, fileSource, data = std::move(data),
                                            error = std::move(error)]() mutable {
      auto strong = weak.lock();
      if (!strong) return;
      strong->subdataGenerating_ = false;
      if (!data) {
        strong->invokeFinalCallbackWithData(
            nullptr, error ? *error : uploadChunkUnavailableErrorWithDescription("chunkData is nil"), true);
        return;
      }
      // A chunk of a file goes through a temporary file of its own, which the transfer streams
      // from (as an upload task from a file, which background sessions need); the chunk's buffer
      // is let go at once, back to the upload's buffers. The file is deleted when the chunk
      // fetcher is destroyed.
      std::optional<Url> chunkFile;
      if (fileSource) {
        auto written = writeTemporaryChunkFile(*data);
        if (written) chunkFile = std::move(*written);
      }
      if (chunkFile) {
        data.reset();
        fetcher->setBodyFileURL(std::move(chunkFile));
      } else {
        // From memory: bytes of data or a provider, or a chunk whose file could not be written.
        // The transfer reads the buffer itself, through a stream, without a copy; a new stream
        // over the same buffer serves a request that must be sent again (a redirect).
        fetcher->setBodyStreamProvider([data](NFKSessionFetcherBodyStreamProviderResponse respond) {
          respond(std::make_shared<ChunkBodyStream>(data));
        });
        data.reset();
      }
      strong->beginChunkFetcher(fetcher, chunk.offset);
      if (fileSource && chunk.command == "upload") strong->prefetchFileChunkAfter(chunk);
    });
  };
  if (fileSource && takePrefetchedChunk(chunk, bytesReady)) return;
  generateChunkSubdataWithOffset(chunk.offset, chunk.length, std::move(bytesReady));
}

// ---- Reading ahead in a file

void NFKSessionUploadFetcher::prefetchFileChunkAfter(const NFKSessionUploadChunk& current) {
  auto next = chunkForOffset(current.offset + current.length, chunkSize(), fullUploadLength(), uploadGranularity_, true);
  if (next.length <= 0) return;
  auto slot = std::make_shared<PrefetchedChunk>();
  slot->offset = next.offset;
  slot->length = next.length;
  std::optional<Url> fileURL;
  {
    std::lock_guard lock(uploadLock_);
    // Nothing is read ahead for an upload that is paused, stopped or over.
    if (isPaused_ || !delegateCompletionHandler_ || !uploadLocationURL_ || !uploadFileURL_) return;
    fileURL = uploadFileURL_;
    prefetch_ = slot;
  }
  std::weak_ptr<NFKSessionUploadFetcher> weak = self();
  readFileChunkInBackground(*fileURL, next.offset, next.length, [weak, slot](NFKData data, std::optional<Error> error) {
    auto strong = weak.lock();
    if (!strong) return;
    NFKSessionUploadFetcherDataProviderResponse waiter;
    {
      std::lock_guard lock(strong->uploadLock_);
      if (strong->prefetch_ != slot) return;  // dropped meanwhile: the bytes go now
      if (slot->waiter) {
        waiter = std::move(slot->waiter);
        strong->prefetch_.reset();
      } else {
        slot->ready = true;
        slot->data = std::move(data);
        slot->error = std::move(error);
      }
    }
    if (waiter) waiter(std::move(data), std::move(error));
  });
}

bool NFKSessionUploadFetcher::takePrefetchedChunk(const NFKSessionUploadChunk& chunk,
                                                  NFKSessionUploadFetcherDataProviderResponse& response) {
  std::shared_ptr<PrefetchedChunk> slot;
  {
    std::lock_guard lock(uploadLock_);
    slot = prefetch_;
    // A read that another chunk already waits for stays its own.
    if (!slot || slot->waiter) return false;
    if (slot->offset != chunk.offset || slot->length != chunk.length) {
      prefetch_.reset();  // the upload goes on elsewhere (after a query): the bytes are not needed
      return false;
    }
    if (!slot->ready) {
      slot->waiter = std::move(response);  // the read's end hands the bytes on
      return true;
    }
    prefetch_.reset();
  }
  response(std::move(slot->data), std::move(slot->error));
  return true;
}

void NFKSessionUploadFetcher::dropPrefetchedChunk() {
  std::lock_guard lock(uploadLock_);
  // A read that a chunk already waits for goes on: that chunk still begins when its bytes are ready.
  if (prefetch_ && !prefetch_->waiter) prefetch_.reset();
}

void NFKSessionUploadFetcher::beginChunkFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher, std::int64_t offset) {
  currentOffset_ = offset;
  {
    std::lock_guard lock(uploadLock_);
    sentOffset_ = std::max(sentOffset_, offset + requestContentLength(*fetcher));
    chunkFetcher_ = fetcher;
    fetcherInFlight_ = fetcher;
    lastChunkRequest_ = fetcher->request();
  }
  fetcher->beginFetchWithCompletionHandler(chunkCompletionHandler(fetcher));
}

NFKSessionFetcherCompletionHandler NFKSessionUploadFetcher::chunkCompletionHandler(
    const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  std::weak_ptr<NFKSessionUploadFetcher> weak = self();
  std::weak_ptr<NFKSessionFetcher> weakChunk = fetcher;
  return [weak, weakChunk](NFKData data, std::optional<Error> error) {
    auto strong = weak.lock();
    auto chunk = weakChunk.lock();
    if (strong && chunk) strong->chunkFetcherFinished(chunk, std::move(data), std::move(error));
  };
}

void NFKSessionUploadFetcher::chunkFetcherFinished(const std::shared_ptr<NFKSessionFetcher>& fetcher, NFKData data,
                                                   std::optional<Error> error) {
  {
    std::lock_guard lock(uploadLock_);
    fetcherInFlight_.reset();
  }
  auto headers = fetcher->responseHeaders();
  auto status = uploadStatusFromResponseHeaders(headers);
  const std::int64_t sent = requestContentLength(*fetcher);
  bool stopped = status == NFKUploadFetcherStatus::Final || status == NFKUploadFetcherStatus::Cancelled;
  bool needsQuery = !stopped && sent <= 0;

  if (!error && !needsQuery) {
    if (stopped) {
      if (status == NFKUploadFetcherStatus::Cancelled) {
        invokeFinalCallbackWithData(nullptr, prematureFailureErrorWithData(data), true);
      } else {
        setDownloadedData(data);
        {
          // The final answer may come from a query (the closing chunk's answer was lost): its
          // fields, with its status, are the upload's answer, as its body is.
          std::lock_guard lock(uploadLock_);
          lastChunkStatusCode_ = fetcher->statusCode();
          lastChunkResponseHeaders_ = fetcher->responseHeaders();
        }
        invokeFinalCallbackWithData(data, std::nullopt, true);
      }
      destroyChunkFetcher();
      return;
    }
    currentOffset_ += sent;
    {
      // Only a chunk that takes the upload past every byte confirmed before counts as progress:
      // a server that keeps losing what it confirmed cannot keep the upload going for ever.
      std::lock_guard lock(uploadLock_);
      if (currentOffset_ > confirmedOffset_) {
        confirmedOffset_ = currentOffset_;
        queriesWithoutProgress_ = 0;
      }
    }
    auto props = fetcher->properties();
    destroyChunkFetcher();
    uploadNextChunkWithOffset(currentOffset_, props);
    return;
  }

  bool clientError = error && error->domain() == kNFKSessionFetcherStatusDomain && error->code() >= 400 &&
                     error->code() <= 499 && error->code() != 404 && status == NFKUploadFetcherStatus::Active && sent >= 1;
  // With retries on, the retry policy has decided (shouldInitiateOffsetQuery_); with them off, a
  // lost connection still leads to a query, so that the same upload goes on from what the server
  // received instead of failing and being started again from its first byte.
  bool lostConnection = error && !isRetryEnabled() && isLostConnection(*error);
  if (shouldInitiateOffsetQuery_ || needsQuery || clientError || lostConnection) {
    shouldInitiateOffsetQuery_ = false;
    queryAfterFailedRound(fetcher, std::move(data), std::move(error));
    return;
  }
  invokeFinalCallbackWithData(data, error, false);
  destroyChunkFetcher();
}
