#include "fetcher/NFKSessionUploadFetcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <filesystem>

#include "fetcher/NFKSessionFetcherService.h"
#include "platform/base/file_io.h"
#include "platform/base/notification_center.h"
#include "platform/base/uuid.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/monotonic_time.h"
#include "platform/dispatch/run_loop.h"
#include "platform/net/input_stream.h"

using platform::Error;
using platform::HttpHeaderFields;
using platform::InfoDictionary;
using platform::Url;
using platform::UrlRequest;

namespace {

constexpr const char* kProtocolHeader = "X-Zant-Upload-Protocol";
constexpr const char* kCommandHeader = "X-Zant-Upload-Command";
constexpr const char* kContentTypeHeader = "X-Zant-Upload-Content-Type";
constexpr const char* kContentLengthHeader = "X-Zant-Upload-Content-Length";
constexpr const char* kURLHeader = "X-Zant-Upload-URL";
constexpr const char* kStatusHeader = "X-Zant-Upload-Status";
constexpr const char* kGranularityHeader = "X-Zant-Upload-Chunk-Granularity";
constexpr const char* kOffsetHeader = "X-Zant-Upload-Offset";
constexpr const char* kSizeReceivedHeader = "X-Zant-Upload-Size-Received";
constexpr const char* kUserAgentMark = "(NFKSUF/1)";
constexpr std::int64_t kSmallestChunkRest = 2500;

// A decimal integer field; nothing when absent or not a number.
std::optional<std::int64_t> integerField(const std::optional<HttpHeaderFields>& headers, std::string_view name) {
  if (!headers) return std::nullopt;
  auto text = headers->value(name);
  if (!text) return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// The parent reference an auxiliary fetcher carries: non-owning.
struct ChunkParent {
  std::weak_ptr<NFKSessionUploadFetcher> parent;
};

// Reads `length` bytes at `offset` of an open file with pread, so that a file that shrank gives an
// error instead of a fault.
std::optional<Error> preadRange(int fd, std::int64_t offset, std::int64_t length, platform::Bytes& out) {
  out.resize(static_cast<std::size_t>(length));
  std::int64_t done = 0;
  while (done < length) {
    ssize_t count = ::pread(fd, out.data() + done, static_cast<std::size_t>(length - done),
                            static_cast<off_t>(offset + done));
    if (count < 0) {
      if (errno == EINTR) continue;
      return Error::withDescription(kNFKSessionFetcherErrorDomain, NFKSessionFetcherErrorUploadChunkUnavailable,
                                    std::string("Reading the upload file failed: ") + std::strerror(errno));
    }
    if (count == 0) {
      return Error::withDescription(kNFKSessionFetcherErrorDomain, NFKSessionFetcherErrorUploadChunkUnavailable,
                                    "The upload file ended before the range (offset " + std::to_string(offset) +
                                        ", length " + std::to_string(length) + ")");
    }
    done += count;
  }
  return std::nullopt;
}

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

// Deletes a chunk's body file unless it is the upload's own file.
void removeTemporaryChunkFile(const std::optional<Url>& body, const std::optional<Url>& uploadFile) {
  if (!body || body == uploadFile) return;
  if (auto path = body->filePath()) {
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
  }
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

// ---- Creation

NFKSessionUploadFetcher::NFKSessionUploadFetcher(std::optional<UrlRequest> request,
                                                 std::optional<platform::UrlSessionConfiguration> configuration)
    : NFKSessionFetcher(std::move(request), std::move(configuration)) {}

NFKSessionUploadFetcher::~NFKSessionUploadFetcher() {
  if (!chunkFetcher_) return;
  removeTemporaryChunkFile(chunkFetcher_->bodyFileURL(), uploadFileURL_);
}

std::shared_ptr<NFKSessionFetcher> NFKSessionUploadFetcher::make(
    std::optional<UrlRequest> request, std::optional<platform::UrlSessionConfiguration> configuration) {
  return std::shared_ptr<NFKSessionUploadFetcher>(
      new NFKSessionUploadFetcher(std::move(request), std::move(configuration)));
}

std::shared_ptr<NFKSessionUploadFetcher> NFKSessionUploadFetcher::uploadFetcherWithRequest(
    std::optional<UrlRequest> request, const std::shared_ptr<NFKSessionFetcherService>& fetcherService) {
  std::shared_ptr<NFKSessionFetcher> made;
  if (fetcherService && request) {
    made = fetcherService->fetcherWithRequest(*request, &NFKSessionUploadFetcher::make);
  } else {
    made = make(std::move(request), std::nullopt);
  }
  auto upload = std::static_pointer_cast<NFKSessionUploadFetcher>(made);
  upload->setUseBackgroundSession(true);
  return upload;
}

std::shared_ptr<NFKSessionUploadFetcher> NFKSessionUploadFetcher::uploadFetcherWithRequest(
    const UrlRequest& request, std::string uploadMIMEType, std::int64_t chunkSize,
    const std::shared_ptr<NFKSessionFetcherService>& fetcherService) {
  auto upload = uploadFetcherWithRequest(std::optional<UrlRequest>(request), fetcherService);
  upload->setLocationURL(std::nullopt, std::move(uploadMIMEType), chunkSize);
  return upload;
}

std::shared_ptr<NFKSessionUploadFetcher> NFKSessionUploadFetcher::uploadFetcherWithLocation(
    std::optional<Url> uploadLocationURL, std::string uploadMIMEType, std::int64_t chunkSize,
    const std::shared_ptr<NFKSessionFetcherService>& fetcherService) {
  auto upload = uploadFetcherWithRequest(std::nullopt, fetcherService);
  upload->setLocationURL(std::move(uploadLocationURL), std::move(uploadMIMEType), chunkSize);
  return upload;
}

std::shared_ptr<NFKSessionUploadFetcher> NFKSessionUploadFetcher::uploadFetcherForSessionIdentifierMetadata(
    const platform::json::Object& metadata) {
  const auto* fileLength = metadata.find("_upFileLen");
  const auto* fileURLText = metadata.find("_upFileURL");
  if (!fileLength || !fileURLText || !fileLength->int64() || !fileURLText->string()) return nullptr;
  auto fileURL = Url::parse(*fileURLText->string());
  if (!fileURL) return nullptr;
  std::int64_t offset = 0;
  if (const auto* value = metadata.find("_upOffset"); value && value->int64()) offset = *value->int64();
  if (offset > *fileLength->int64() || offset < 0) return nullptr;
  std::optional<Url> location;
  if (const auto* value = metadata.find("_upLocURL"); value && value->string()) location = Url::parse(*value->string());
  // Rebuilt uploads continue only over https: the stored location is outside data.
  if (!location || location->scheme() != "https") return nullptr;
  std::string mime;
  if (const auto* value = metadata.find("_uploadMIME"); value && value->string()) mime = *value->string();
  std::int64_t chunkSize = kNFKSessionUploadFetcherStandardChunkSize;
  if (const auto* value = metadata.find("_upChSize"); value && value->int64() && *value->int64() >= 1) {
    chunkSize = *value->int64();
  }
  auto upload = uploadFetcherWithLocation(location, mime, chunkSize, nullptr);
  upload->setUploadFileLength(*fileLength->int64());
  upload->setUploadFileURL(fileURL);
  upload->setSessionUserInfo(metadata);
  upload->setUseBackgroundSession(true);
  upload->setCurrentOffset(offset);
  return upload;
}

NFKUploadFetcherStatus NFKSessionUploadFetcher::uploadStatusFromResponseHeaders(
    const std::optional<HttpHeaderFields>& headers) {
  auto text = headers ? headers->value(kStatusHeader) : std::nullopt;
  if (text == "active") return NFKUploadFetcherStatus::Active;
  if (text == "final") return NFKUploadFetcherStatus::Final;
  if (text == "cancelled") return NFKUploadFetcherStatus::Cancelled;
  return NFKUploadFetcherStatus::Unknown;
}

NFKSessionUploadChunk NFKSessionUploadFetcher::chunkForOffset(std::int64_t offset, std::int64_t chunkSize,
                                                              std::int64_t fullLength, std::int64_t granularity,
                                                              bool sourceIsFileURL) {
  std::int64_t size = std::max<std::int64_t>(chunkSize, 1);
  const std::int64_t cap = kNFKSessionUploadFetcherMaximumDemandBufferSize;
  // A whole file from offset 0 stays one streamed request of any size.
  if (size > cap && (!sourceIsFileURL || offset != 0 || size < fullLength)) size = cap;
  if (granularity >= 1) {
    size = size < granularity ? granularity : size / granularity * granularity;
    offset = offset / granularity * granularity;
  }
  std::int64_t rest = fullLength - offset;
  NFKSessionUploadChunk chunk{offset, size, "upload"};
  if (size >= rest || rest - kSmallestChunkRest < size) {
    chunk.length = rest;
    chunk.command = rest >= 1 ? "upload, finalize" : "finalize";
  }
  return chunk;
}

// ---- Body source

NFKData NFKSessionUploadFetcher::uploadData() const {
  std::lock_guard lock(uploadLock_);
  return uploadData_;
}

void NFKSessionUploadFetcher::setUploadData(NFKData data) {
  {
    std::lock_guard lock(uploadLock_);
    if (uploadData_ == data) return;
    uploadData_ = std::move(data);
  }
  setupRequestHeaders();
}

std::optional<Url> NFKSessionUploadFetcher::uploadFileURL() const {
  std::lock_guard lock(uploadLock_);
  return uploadFileURL_;
}

void NFKSessionUploadFetcher::setUploadFileURL(std::optional<Url> url) {
  {
    std::lock_guard lock(uploadLock_);
    if (uploadFileURL_ == url) return;
    uploadFileURL_ = std::move(url);
  }
  setupRequestHeaders();
}

std::shared_ptr<platform::FileHandle> NFKSessionUploadFetcher::uploadFileHandle() const {
  std::lock_guard lock(uploadLock_);
  return uploadFileHandle_;
}

void NFKSessionUploadFetcher::setUploadFileHandle(std::shared_ptr<platform::FileHandle> handle) {
  {
    std::lock_guard lock(uploadLock_);
    if (uploadFileHandle_ == handle) return;
    uploadFileHandle_ = std::move(handle);
  }
  setupRequestHeaders();
}

void NFKSessionUploadFetcher::setUploadDataLength(std::int64_t length, NFKSessionUploadFetcherDataProvider provider) {
  {
    std::lock_guard lock(uploadLock_);
    uploadDataProvider_ = std::move(provider);
    uploadFileLength_ = length;
  }
  setupRequestHeaders();
}

NFKSessionUploadFetcherDataProvider NFKSessionUploadFetcher::uploadDataProvider() const {
  std::lock_guard lock(uploadLock_);
  return uploadDataProvider_;
}

void NFKSessionUploadFetcher::setUploadFileLength(std::int64_t length) {
  std::lock_guard lock(uploadLock_);
  uploadFileLength_ = length;
}

void NFKSessionUploadFetcher::setLocationURL(std::optional<Url> location, std::string uploadMIMEType,
                                             std::int64_t chunkSize) {
  std::lock_guard lock(uploadLock_);
  isRestartedUpload_ = location.has_value();
  uploadLocationURL_ = std::move(location);
  uploadMIMEType_ = std::move(uploadMIMEType);
  chunkSize_ = chunkSize;
  uploadFileLength_ = -1;
  lastChunkStatusCode_ = -1;
}

std::int64_t NFKSessionUploadFetcher::fullUploadLength() const {
  std::lock_guard lock(uploadLock_);
  if (uploadData_) return static_cast<std::int64_t>(uploadData_->size());
  if (uploadFileLength_ != -1) return uploadFileLength_;
  if (uploadDataProvider_) return -1;
  if (uploadFileURL_) {
    std::error_code ec;
    auto path = uploadFileURL_->filePath();
    auto size = path ? std::filesystem::file_size(*path, ec) : 0;
    const_cast<NFKSessionUploadFetcher*>(this)->uploadFileLength_ = ec || !path ? 0 : static_cast<std::int64_t>(size);
    return uploadFileLength_;
  }
  if (uploadFileHandle_) {
    const auto end = uploadFileHandle_->seekToEndOfFile();
    const_cast<NFKSessionUploadFetcher*>(this)->uploadFileLength_ = end ? *end : 0;
    return uploadFileLength_;
  }
  return 0;
}

void NFKSessionUploadFetcher::setFileChunkReader(NFKSessionUploadFetcherFileChunkReader reader) {
  std::lock_guard lock(uploadLock_);
  fileChunkReader_ = std::move(reader);
}

platform::Expected<NFKData> NFKSessionUploadFetcher::readFileChunk(const std::filesystem::path& path,
                                                                   std::int64_t offset, std::int64_t length) {
  return readFileChunkInto(path, offset, length, std::make_shared<platform::Bytes>());
}

platform::Expected<NFKData> NFKSessionUploadFetcher::readFileChunkInto(const std::filesystem::path& path,
                                                                       std::int64_t offset, std::int64_t length,
                                                                       std::shared_ptr<platform::Bytes> buffer) {
  if (offset < 0 || length < 0) {
    return uploadChunkUnavailableErrorWithDescription("Range invalid for upload file.  offset: " +
                                                      std::to_string(offset) + "\tlength: " + std::to_string(length));
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return platform::posixError(errno, "open", path);
  auto failure = preadRange(fd, offset, length, *buffer);
  ::close(fd);
  if (failure) return *failure;
  return NFKData(std::move(buffer));
}

// Chunk buffers of one file upload, kept for reuse: with one chunk being written to its file and
// one read ahead, two buffers serve the whole upload, and its memory does not depend on how the allocator treats a
// stream of large blocks freed on other threads.
class NFKSessionUploadFetcher::ChunkBufferPool : public std::enable_shared_from_this<ChunkBufferPool> {
 public:
  static constexpr std::size_t kSpareBuffers = 2;

  // A buffer whose storage comes back here when its last holder lets go.
  std::shared_ptr<platform::Bytes> take() {
    std::unique_ptr<platform::Bytes> buffer;
    {
      std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        buffer = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!buffer) buffer = std::make_unique<platform::Bytes>();
    std::weak_ptr<ChunkBufferPool> weak = weak_from_this();
    return std::shared_ptr<platform::Bytes>(buffer.release(), [weak](platform::Bytes* released) {
      std::unique_ptr<platform::Bytes> owned(released);
      if (auto pool = weak.lock()) {
        std::lock_guard lock(pool->mutex_);
        if (pool->spare_.size() < kSpareBuffers) pool->spare_.push_back(std::move(owned));
      }
    });
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<platform::Bytes>> spare_;
};

std::optional<std::string> NFKSessionUploadFetcher::uploadMIMEType() const {
  std::lock_guard lock(uploadLock_);
  return uploadMIMEType_;
}

std::int64_t NFKSessionUploadFetcher::chunkSize() const {
  std::lock_guard lock(uploadLock_);
  return chunkSize_;
}

void NFKSessionUploadFetcher::setChunkSize(std::int64_t size) {
  std::lock_guard lock(uploadLock_);
  chunkSize_ = size;
}

std::optional<Url> NFKSessionUploadFetcher::uploadLocationURL() const {
  std::lock_guard lock(uploadLock_);
  return uploadLocationURL_;
}

bool NFKSessionUploadFetcher::isRestartedUpload() const {
  std::lock_guard lock(uploadLock_);
  return isRestartedUpload_;
}

std::shared_ptr<NFKSessionFetcher> NFKSessionUploadFetcher::chunkFetcher() const {
  std::lock_guard lock(uploadLock_);
  return chunkFetcher_;
}

std::shared_ptr<NFKSessionFetcher> NFKSessionUploadFetcher::fetcherInFlight() const {
  std::lock_guard lock(uploadLock_);
  return fetcherInFlight_;
}

std::shared_ptr<NFKSessionFetcher> NFKSessionUploadFetcher::activeFetcher() const {
  std::lock_guard lock(uploadLock_);
  if (fetcherInFlight_) return fetcherInFlight_;
  return std::const_pointer_cast<NFKSessionFetcher>(shared_from_this());
}

std::optional<UrlRequest> NFKSessionUploadFetcher::lastChunkRequest() const {
  std::lock_guard lock(uploadLock_);
  return lastChunkRequest_;
}

NFKSessionFetcherCompletionHandler NFKSessionUploadFetcher::delegateCompletionHandler() const {
  std::lock_guard lock(uploadLock_);
  return delegateCompletionHandler_;
}

void NFKSessionUploadFetcher::setupRequestHeaders() {
  auto current = request();
  if (!current) return;
  UrlRequest req = *current;
  req.setValueForHttpHeaderField("resumable", kProtocolHeader);
  req.setValueForHttpHeaderField("start", kCommandHeader);
  req.setValueForHttpHeaderField(uploadMIMEType(), kContentTypeHeader);
  req.setValueForHttpHeaderField(std::to_string(fullUploadLength()), kContentLengthHeader);
  std::string method = req.httpMethod();
  std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return std::toupper(c); });
  if (method.empty() || method == "GET") req.setHttpMethod("POST");
  auto userAgent = req.valueForHttpHeaderField("User-Agent");
  if (!userAgent || userAgent->find(kUserAgentMark) == std::string::npos) {
    std::string base = userAgent && !userAgent->empty() ? *userAgent : NFKFetcherStandardUserAgentString(nullptr);
    req.setValueForHttpHeaderField(base + " " + kUserAgentMark, "User-Agent");
  }
  setRequest(std::move(req));
}

// ---- Beginning

void NFKSessionUploadFetcher::setCompletionHandler(NFKSessionFetcherCompletionHandler handler) {
  std::lock_guard lock(uploadLock_);
  delegateCompletionHandler_ = std::move(handler);
}

void NFKSessionUploadFetcher::beginFetchWithCompletionHandler(NFKSessionFetcherCompletionHandler handler) {
  bool restarted;
  {
    std::lock_guard lock(uploadLock_);
    delegateCallbackQueue_ = callbackQueue();
    delegateCompletionHandler_ = std::move(handler);
    restarted = isRestartedUpload_;
    if (!restarted) fetcherInFlight_ = shared_from_this();
  }
  if (restarted) {
    if (!isPaused()) sendQueryForUploadOffsetWithFetcherProperties(properties());
    return;
  }
  std::weak_ptr<NFKSessionUploadFetcher> weak = self();
  NFKSessionFetcher::beginFetchWithCompletionHandler([weak](NFKData data, std::optional<Error> error) {
    auto strong = weak.lock();
    if (!strong) return;
    {
      std::lock_guard lock(strong->uploadLock_);
      if (strong->fetcherInFlight_.get() == strong.get()) strong->fetcherInFlight_.reset();
    }
    if (strong->testBlock()) {
      // A start answered without the network: the body is still produced once, then the start's
      // own answer ends the upload.
      strong->generateChunkSubdataWithOffset(0, strong->fullUploadLength(),
                                             [weak, data, error](NFKData, std::optional<Error>) {
                                               if (auto s = weak.lock()) s->invokeFinalCallbackWithData(data, error, true);
                                             });
      return;
    }
    if (error) {
      if (strong->retryTimer()) return;  // the base class retries the start request
      strong->invokeFinalCallbackWithData(nullptr, error, true);
      return;
    }
    strong->beginChunkFetches(data, std::nullopt);
  });
}

void NFKSessionUploadFetcher::beginChunkFetches(NFKData data, std::optional<Error>) {
  auto headers = NFKSessionFetcher::responseHeaders();
  retrieveUploadChunkGranularityFromResponseHeaders(headers);
  auto status = uploadStatusFromResponseHeaders(headers);
  auto urlText = headers ? headers->value(kURLHeader) : std::nullopt;
  std::optional<Url> location = urlText && !urlText->empty() ? Url::parse(*urlText) : std::nullopt;
  if (status == NFKUploadFetcherStatus::Final || status == NFKUploadFetcherStatus::Cancelled || !location) {
    invokeFinalCallbackWithData(nullptr, prematureFailureErrorWithData(data), true);
    return;
  }
  {
    std::lock_guard lock(uploadLock_);
    uploadLocationURL_ = location;
  }
  postNotificationOnMainThreadWithName(kNFKSessionFetcherUploadLocationObtainedNotification, {}, false);
  if (!isPaused()) uploadNextChunkWithOffset(0, properties());
}

void NFKSessionUploadFetcher::retrieveUploadChunkGranularityFromResponseHeaders(
    const std::optional<HttpHeaderFields>& headers) {
  uploadGranularity_ = std::max<std::int64_t>(integerField(headers, kGranularityHeader).value_or(0), 0);
}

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
    chunkFetcher_ = fetcher;
    fetcherInFlight_ = fetcher;
    lastChunkRequest_ = fetcher->request();
  }
  std::weak_ptr<NFKSessionUploadFetcher> weak = self();
  std::weak_ptr<NFKSessionFetcher> weakChunk = fetcher;
  fetcher->beginFetchWithCompletionHandler([weak, weakChunk](NFKData data, std::optional<Error> error) {
    auto strong = weak.lock();
    auto chunk = weakChunk.lock();
    if (strong && chunk) strong->chunkFetcherFinished(chunk, std::move(data), std::move(error));
  });
}

void NFKSessionUploadFetcher::chunkFetcherFinished(const std::shared_ptr<NFKSessionFetcher>& fetcher, NFKData data,
                                                   std::optional<Error> error) {
  {
    std::lock_guard lock(uploadLock_);
    fetcherInFlight_.reset();
  }
  auto headers = fetcher->responseHeaders();
  auto status = uploadStatusFromResponseHeaders(headers);
  std::int64_t sent = 0;
  if (auto req = fetcher->request()) {
    if (auto text = req->valueForHttpHeaderField("Content-Length")) {
      std::from_chars(text->data(), text->data() + text->size(), sent);
    }
  }
  bool stopped = status == NFKUploadFetcherStatus::Final || status == NFKUploadFetcherStatus::Cancelled;
  bool needsQuery = !stopped && sent <= 0;

  if (!error && !needsQuery) {
    if (stopped) {
      if (status == NFKUploadFetcherStatus::Cancelled) {
        invokeFinalCallbackWithData(nullptr, prematureFailureErrorWithData(data), true);
      } else {
        setDownloadedData(data);
        {
          std::lock_guard lock(uploadLock_);
          lastChunkStatusCode_ = fetcher->statusCode();
        }
        invokeFinalCallbackWithData(data, std::nullopt, true);
      }
      destroyChunkFetcher();
      return;
    }
    {
      std::lock_guard lock(uploadLock_);
      queriesWithoutProgress_ = 0;
    }
    currentOffset_ += sent;
    auto props = fetcher->properties();
    destroyChunkFetcher();
    uploadNextChunkWithOffset(currentOffset_, props);
    return;
  }

  bool clientError = error && error->domain() == kNFKSessionFetcherStatusDomain && error->code() >= 400 &&
                     error->code() <= 499 && error->code() != 404 && status == NFKUploadFetcherStatus::Active && sent >= 1;
  if (shouldInitiateOffsetQuery_ || needsQuery || clientError) {
    shouldInitiateOffsetQuery_ = false;
    auto props = fetcher->properties();
    destroyChunkFetcher();
    int attempts;
    {
      std::lock_guard lock(uploadLock_);
      attempts = ++queriesWithoutProgress_;
    }
    // Repeated queries without progress are bounded and spaced out: the server's answers decide
    // how often they come, so they must not become an unbounded loop.
    if (attempts > kMaximumQueriesWithoutProgress) {
      invokeFinalCallbackWithData(data, error ? error : prematureFailureErrorWithData(data), false);
      return;
    }
    if (attempts <= 1) {
      sendQueryForUploadOffsetWithFetcherProperties(props);
      return;
    }
    double delay = kFirstQueryBackOffSeconds * std::pow(2.0, attempts - 2);
    std::weak_ptr<NFKSessionUploadFetcher> weak = self();
    {
      std::lock_guard lock(uploadLock_);
      fetcherInFlight_ = fetcher;  // the upload still counts as fetching while it waits
    }
    platform::DispatchQueue::main()->asyncAfter(delay, [weak, props, fetcher] {
      auto strong = weak.lock();
      if (!strong) return;
      {
        std::lock_guard lock(strong->uploadLock_);
        if (strong->fetcherInFlight_ != fetcher) return;  // stopped meanwhile
        strong->fetcherInFlight_.reset();
      }
      strong->sendQueryForUploadOffsetWithFetcherProperties(props);
    });
    return;
  }
  invokeFinalCallbackWithData(data, error, false);
  destroyChunkFetcher();
}

void NFKSessionUploadFetcher::sendQueryForUploadOffsetWithFetcherProperties(std::optional<InfoDictionary> properties) {
  auto fetcher = uploadFetcherWithProperties(std::move(properties), true);
  fetcher->setBodyData(std::make_shared<const platform::Bytes>());
  fetcher->setComment(comment().value_or("upload") + " (query offset)");
  fetcher->setRequestValue("query", kCommandHeader);
  {
    std::lock_guard lock(uploadLock_);
    fetcherInFlight_ = fetcher;
  }
  std::weak_ptr<NFKSessionUploadFetcher> weak = self();
  std::weak_ptr<NFKSessionFetcher> weakQuery = fetcher;
  fetcher->beginFetchWithCompletionHandler([weak, weakQuery](NFKData data, std::optional<Error> error) {
    auto strong = weak.lock();
    auto query = weakQuery.lock();
    if (strong && query) strong->queryFetcherFinished(query, std::move(data), std::move(error));
  });
}

void NFKSessionUploadFetcher::queryFetcherFinished(const std::shared_ptr<NFKSessionFetcher>& fetcher, NFKData data,
                                                   std::optional<Error> error) {
  {
    std::lock_guard lock(uploadLock_);
    if (fetcherInFlight_ == fetcher) fetcherInFlight_.reset();
  }
  auto headers = fetcher->responseHeaders();
  auto status = uploadStatusFromResponseHeaders(headers);
  if (error) {
    chunkFetcherFinished(fetcher, std::move(data), std::move(error));
    return;
  }
  auto received = integerField(headers, kSizeReceivedHeader);
  if (status == NFKUploadFetcherStatus::Cancelled || (status == NFKUploadFetcherStatus::Active && !received)) {
    chunkFetcherFinished(fetcher, data, prematureFailureErrorWithData(data));
    return;
  }
  std::int64_t size = std::max<std::int64_t>(received.value_or(0), 0);
  if (status == NFKUploadFetcherStatus::Final || size >= fullUploadLength()) {
    chunkFetcherFinished(fetcher, std::move(data), std::nullopt);
    return;
  }
  retrieveUploadChunkGranularityFromResponseHeaders(headers);
  uploadNextChunkWithOffset(size, properties());
}

void NFKSessionUploadFetcher::sendCancelUploadWithFetcherProperties(std::optional<InfoDictionary> properties) {
  auto fetcher = uploadFetcherWithProperties(std::move(properties), true);
  fetcher->setBodyData(std::make_shared<const platform::Bytes>());
  fetcher->setComment(comment().value_or("upload") + " (cancel)");
  fetcher->setRequestValue("cancel", kCommandHeader);
  {
    std::lock_guard lock(uploadLock_);
    fetcherInFlight_ = fetcher;
  }
  // The cancel outlives a stop: the completion holds the upload fetcher until it has run.
  auto strong = self();
  fetcher->beginFetchWithCompletionHandler([strong, fetcher](NFKData, std::optional<Error>) {
    std::lock_guard lock(strong->uploadLock_);
    if (strong->fetcherInFlight_ == fetcher) strong->fetcherInFlight_.reset();
  });
}

void NFKSessionUploadFetcher::destroyChunkFetcher() {
  std::lock_guard lock(uploadLock_);
  if (!chunkFetcher_) return;
  auto fetcher = std::move(chunkFetcher_);
  chunkFetcher_.reset();
  if (fetcherInFlight_ == fetcher) fetcherInFlight_.reset();
  fetcher->stopFetching();
  removeTemporaryChunkFile(fetcher->bodyFileURL(), uploadFileURL_);
  lastChunkResponseHeaders_ = fetcher->responseHeaders();
  InfoDictionary props;
  props[kNFKSessionUploadFetcherChunkParentKey] = ChunkParent{self()};
  fetcher->setProperties(std::move(props));
  fetcher->setRetryBlock(nullptr);
  fetcher->setSendProgressBlock(nullptr);
  fetcher->setBodyStreamProvider(nullptr);  // lets the chunk's buffer go with its transfer
}

// ---- Producing chunk bytes

void NFKSessionUploadFetcher::generateChunkSubdataWithOffset(std::int64_t offset, std::int64_t length,
                                                             NFKSessionUploadFetcherDataProviderResponse response) {
  NFKSessionUploadFetcherDataProvider provider;
  NFKData data;
  std::optional<Url> fileURL;
  std::shared_ptr<platform::FileHandle> fileHandle;
  {
    std::lock_guard lock(uploadLock_);
    provider = uploadDataProvider_;
    data = uploadData_;
    fileURL = uploadFileURL_;
    fileHandle = uploadFileHandle_;
  }
  if (provider) {
    provider(offset, length, std::move(response));
    return;
  }
  if (data) {
    auto size = static_cast<std::int64_t>(data->size());
    if (offset == 0 && length == size) {
      response(data, std::nullopt);
    } else if (offset < 0 || length < 0 || offset + length > size) {
      response(nullptr, uploadChunkUnavailableErrorWithDescription(
                            "Range invalid for upload data.  offset: " + std::to_string(offset) +
                            "\tlength: " + std::to_string(length) + "\tdataLength: " + std::to_string(size)));
    } else {
      response(std::make_shared<const platform::Bytes>(data->begin() + offset, data->begin() + offset + length),
               std::nullopt);
    }
    return;
  }
  if (fileURL) {
    readFileChunkInBackground(*fileURL, offset, length, std::move(response));
    return;
  }
  if (fileHandle) {
    readFileHandleChunkInBackground(std::move(fileHandle), offset, length, std::move(response));
    return;
  }
  response(nullptr, std::nullopt);
}

void NFKSessionUploadFetcher::readFileChunkInBackground(const Url& fileURL, std::int64_t offset, std::int64_t length,
                                                        NFKSessionUploadFetcherDataProviderResponse response) {
  NFKSessionUploadFetcherFileChunkReader reader;
  {
    std::lock_guard lock(uploadLock_);
    reader = fileChunkReader_;
    if (!reader) {
      if (!chunkBuffers_) chunkBuffers_ = std::make_shared<ChunkBufferPool>();
      reader = [pool = chunkBuffers_](const std::filesystem::path& path, std::int64_t offset, std::int64_t length) {
        return readFileChunkInto(path, offset, length, pool->take());
      };
    }
  }
  platform::DispatchQueue::global()->async([fileURL, offset, length, reader, response] {
    auto path = fileURL.filePath();
    if (!path) {
      response(nullptr, platform::posixError(ENOENT, "open", fileURL.absoluteString()));
      return;
    }
    auto chunk = reader(*path, offset, length);
    if (chunk) {
      response(std::move(*chunk), std::nullopt);
    } else {
      response(nullptr, chunk.error());
    }
  });
}

void NFKSessionUploadFetcher::readFileHandleChunkInBackground(std::shared_ptr<platform::FileHandle> handle,
                                                              std::int64_t offset, std::int64_t length,
                                                              NFKSessionUploadFetcherDataProviderResponse response) {
  platform::DispatchQueue::global()->async([handle = std::move(handle), offset, length, response] {
    if (offset < 0 || length < 0) {
      response(nullptr, uploadChunkUnavailableErrorWithDescription("Range invalid for upload file handle.  offset: " +
                                                                   std::to_string(offset) +
                                                                   "\tlength: " + std::to_string(length)));
      return;
    }
    auto bytes = handle->readDataAtOffset(offset, length);
    if (!bytes) {
      response(nullptr, uploadChunkUnavailableErrorWithDescription(bytes.error().localizedDescription()));
    } else if (static_cast<std::int64_t>(bytes->size()) != length) {
      // The file shrank since its length was taken: the range is no longer there.
      response(nullptr, uploadChunkUnavailableErrorWithDescription(
                            "The upload file ended before the range (offset " + std::to_string(offset) +
                            ", length " + std::to_string(length) + ")"));
    } else {
      response(std::make_shared<const platform::Bytes>(std::move(*bytes)), std::nullopt);
    }
  });
}

// ---- Progress and the final callback

void NFKSessionUploadFetcher::attachSendProgressBlockToChunkFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  std::weak_ptr<NFKSessionUploadFetcher> weak = self();
  fetcher->setSendProgressBlock([weak](std::int64_t bytesSent, std::int64_t totalBytesSent, std::int64_t) {
    auto strong = weak.lock();
    if (!strong) return;
    std::int64_t own = std::max<std::int64_t>(strong->bodyLength(), 0);
    strong->invokeDelegateWithDidSendBytes(bytesSent, own + totalBytesSent + strong->currentOffset_,
                                           strong->fullUploadLength() + own);
  });
}

void NFKSessionUploadFetcher::didSendBodyData(const SessionPtr& session, const TaskPtr& task, std::int64_t bytesSent,
                                              std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend) {
  // The start request's own progress, against the whole upload.
  invokeDelegateWithDidSendBytes(bytesSent, totalBytesSent, fullUploadLength() + totalBytesExpectedToSend);
  (void)session;
  (void)task;
}

void NFKSessionUploadFetcher::invokeDelegateWithDidSendBytes(std::int64_t bytesSent, std::int64_t totalBytesSent,
                                                             std::int64_t totalBytesExpectedToSend) {
  auto block = sendProgressBlock();
  std::shared_ptr<platform::Executor> queue;
  std::shared_ptr<NFKSessionFetcher> chunk;
  {
    std::lock_guard lock(uploadLock_);
    queue = delegateCallbackQueue_;
    chunk = chunkFetcher_;
  }
  if (!block || !queue) return;
  invokeOnCallbackQueue(queue, false, [block, chunk, bytesSent, totalBytesSent, totalBytesExpectedToSend] {
    block(bytesSent, totalBytesSent, totalBytesExpectedToSend);
  });
}

void NFKSessionUploadFetcher::invokeFinalCallbackWithData(NFKData data, std::optional<Error> error,
                                                          bool shouldInvalidateLocation) {
  {
    std::lock_guard lock(uploadLock_);
    if (shouldInvalidateLocation) uploadLocationURL_.reset();
    if (delegateCallbackQueue_ && delegateCompletionHandler_) {
      auto handler = delegateCompletionHandler_;
      invokeOnCallbackQueue(delegateCallbackQueue_, false, [handler, data, error] { handler(data, error); });
    }
  }
  releaseUploadAndBaseCallbacks();
}

void NFKSessionUploadFetcher::releaseUploadAndBaseCallbacks() {
  {
    std::lock_guard lock(uploadLock_);
    delegateCallbackQueue_.reset();
    delegateCompletionHandler_ = nullptr;
    uploadDataProvider_ = nullptr;
    chunkBuffers_.reset();  // spare buffers go; buffers still in use are freed by their last holder
  }
  dropPrefetchedChunk();
  releaseCallbacks();
}

Error NFKSessionUploadFetcher::uploadChunkUnavailableErrorWithDescription(const std::string& description) {
  InfoDictionary info;
  info["description"] = description;
  info[platform::kLocalizedDescriptionKey] = description;
  return Error(kNFKSessionFetcherErrorDomain, NFKSessionFetcherErrorUploadChunkUnavailable, std::move(info));
}

Error NFKSessionUploadFetcher::prematureFailureErrorWithData(NFKData data) {
  InfoDictionary info;
  if (data && !data->empty()) info[kNFKSessionFetcherStatusDataKey] = data;
  return Error(kNFKSessionFetcherStatusDomain, 501, std::move(info));
}

// ---- Pause, resume, stop, state

void NFKSessionUploadFetcher::pauseFetching() {
  {
    std::lock_guard lock(uploadLock_);
    isPaused_ = true;
  }
  destroyChunkFetcher();
  dropPrefetchedChunk();
}

void NFKSessionUploadFetcher::resumeFetching() {
  bool wasPaused;
  {
    std::lock_guard lock(uploadLock_);
    wasPaused = isPaused_;
    isPaused_ = false;
  }
  if (wasPaused) sendQueryForUploadOffsetWithFetcherProperties(properties());
}

bool NFKSessionUploadFetcher::isPaused() const {
  std::lock_guard lock(uploadLock_);
  return isPaused_;
}

void NFKSessionUploadFetcher::stopFetching() {
  destroyChunkFetcher();
  if (uploadLocationURL()) {
    sendCancelUploadWithFetcherProperties(properties());
    std::lock_guard lock(uploadLock_);
    uploadLocationURL_.reset();
  }
  NFKSessionFetcher::stopFetching();
}

void NFKSessionUploadFetcher::stopFetchReleasingCallbacks(bool shouldReleaseCallbacks) {
  {
    std::lock_guard lock(uploadLock_);
    if (fetcherInFlight_.get() == this) fetcherInFlight_.reset();
  }
  NFKSessionFetcher::stopFetchReleasingCallbacks(shouldReleaseCallbacks);
  if (shouldReleaseCallbacks) releaseUploadAndBaseCallbacks();
}

bool NFKSessionUploadFetcher::isFetching() const {
  {
    std::lock_guard lock(uploadLock_);
    if (fetcherInFlight_) return true;
  }
  return NFKSessionFetcher::isFetching();
}

bool NFKSessionUploadFetcher::waitForCompletionWithTimeout(double timeoutInSeconds) {
  const auto giveUp = platform::deadlineAfter(timeoutInSeconds);  // monotonic, not the injected clock
  for (;;) {
    auto inFlight = fetcherInFlight();
    if (!inFlight && !subdataGenerating_) return true;
    if (platform::MonotonicClock::now() >= giveUp) return false;
    if (subdataGenerating_ || !inFlight) {
      platform::RunLoop::current()->runInMode(platform::kRunLoopDefaultMode, 0.001);
    } else if (inFlight.get() == this) {
      if (!NFKSessionFetcher::waitForCompletionWithTimeout(timeoutInSeconds)) return false;
    } else if (!inFlight->waitForCompletionWithTimeout(timeoutInSeconds)) {
      return false;
    }
  }
}

std::optional<HttpHeaderFields> NFKSessionUploadFetcher::responseHeaders() const {
  std::shared_ptr<NFKSessionFetcher> chunk;
  std::optional<HttpHeaderFields> last;
  {
    std::lock_guard lock(uploadLock_);
    chunk = chunkFetcher_;
    last = lastChunkResponseHeaders_;
  }
  if (chunk) {
    if (auto headers = chunk->responseHeaders()) return headers;
  }
  if (last) return last;
  return NFKSessionFetcher::responseHeaders();
}

std::int64_t NFKSessionUploadFetcher::statusCodeUnsynchronized() const {
  std::lock_guard lock(uploadLock_);
  if (lastChunkStatusCode_ != -1) return lastChunkStatusCode_;
  return NFKSessionFetcher::statusCodeUnsynchronized();
}

bool NFKSessionUploadFetcher::useBackgroundSession() const {
  std::lock_guard lock(uploadLock_);
  return useBackgroundSession_;
}

void NFKSessionUploadFetcher::setUseBackgroundSession(bool value) {
  std::lock_guard lock(uploadLock_);
  useBackgroundSession_ = value;
}

platform::json::Object NFKSessionUploadFetcher::uploadSessionIdentifierMetadata() const {
  platform::json::Object metadata;
  metadata.set("_upChunk", true);
  if (auto url = uploadFileURL()) metadata.set("_upFileURL", url->absoluteString());
  metadata.set("_upFileLen", fullUploadLength());
  if (auto url = uploadLocationURL()) metadata.set("_upLocURL", url->absoluteString());
  if (auto mime = uploadMIMEType()) metadata.set("_uploadMIME", *mime);
  metadata.set("_upChSize", chunkSize());
  metadata.set("_upOffset", static_cast<std::int64_t>(currentOffset_));
  return metadata;
}

std::shared_ptr<NFKSessionUploadFetcher> parentUploadFetcher(const NFKSessionFetcher& fetcher) {
  std::any value = fetcher.propertyForKey(kNFKSessionUploadFetcherChunkParentKey);
  const auto* parent = std::any_cast<ChunkParent>(&value);
  return parent ? parent->parent.lock() : nullptr;
}
