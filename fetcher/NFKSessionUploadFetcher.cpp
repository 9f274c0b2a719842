// Creating an upload fetcher, its body source (data, file, file handle or provider) and its properties.
#include "fetcher/NFKSessionUploadFetcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "fetcher/NFKSessionFetcherLog.h"
#include "fetcher/NFKSessionFetcherService.h"
#include "fetcher/internal/NFKProgramFolders.h"
#include "fetcher/internal/NFKSessionUploadFetcherInternal.h"
#include "platform/base/file_io.h"

using platform::Error;
using platform::HttpHeaderFields;
using platform::Url;
using platform::UrlRequest;
using nfk_upload_internal::kProtocolHeader;
using nfk_upload_internal::kCommandHeader;
using nfk_upload_internal::kContentTypeHeader;
using nfk_upload_internal::kContentLengthHeader;
using nfk_upload_internal::kStatusHeader;
using nfk_upload_internal::removeTemporaryChunkFile;

namespace {

// Appended once to the User-Agent header by setupRequestHeaders, which checks for it before adding
// it.
constexpr const char* kUserAgentMark = "(NFKSUF/1)";
// In bytes. A chunk that would leave fewer than this many bytes after it is stretched to the end
// of the upload instead.
constexpr std::int64_t kSmallestChunkRest = 2500;

// Reads `length` bytes at `offset` of an open file with pread, so that a file that shrank gives an
// error instead of a fault.
std::optional<Error> preadRange(int fd, std::int64_t offset, std::int64_t length, platform::Bytes& out) {
  // `out` is sized for the full range up front. After a failure it holds the bytes read so far
  // followed by zeros.
  out.resize(static_cast<std::size_t>(length));
  std::int64_t done = 0;
  while (done < length) {
    // pread reads at an explicit offset, so the descriptor's file position never matters.
    ssize_t count = ::pread(fd, out.data() + done, static_cast<std::size_t>(length - done),
                            static_cast<off_t>(offset + done));
    if (count < 0) {
      // A read interrupted by a signal is retried at the same place.
      if (errno == EINTR) continue;
      return Error::withDescription(kNFKSessionFetcherErrorDomain, NFKSessionFetcherErrorUploadChunkUnavailable,
                                    std::string("Reading the upload file failed: ") + std::strerror(errno));
    }
    // End of file before the range is covered, as when the file is now shorter than offset +
    // length.
    if (count == 0) {
      return Error::withDescription(kNFKSessionFetcherErrorDomain, NFKSessionFetcherErrorUploadChunkUnavailable,
                                    "The upload file ended before the range (offset " + std::to_string(offset) +
                                        ", length " + std::to_string(length) + ")");
    }
    // Short reads are allowed; the loop continues from where the last one stopped.
    done += count;
  }
  return std::nullopt;
}

}  // namespace

// ---- Creation

NFKSessionUploadFetcher::NFKSessionUploadFetcher(std::optional<UrlRequest> request,
                                                 std::optional<platform::UrlSessionConfiguration> configuration)
    : NFKSessionFetcher(std::move(request), std::move(configuration)) {}

// Removes the temporary chunk file only when a chunk fetcher was created, passing it the upload
// file URL as well.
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
  // The service creates the fetcher only when both a service and a request exist. Otherwise a
  // standalone fetcher is made with no configuration.
  std::shared_ptr<NFKSessionFetcher> made;
  if (fetcherService && request) {
    made = fetcherService->fetcherWithRequest(*request, &NFKSessionUploadFetcher::make);
  } else {
    made = make(std::move(request), std::nullopt);
  }
  // The static cast relies on the object coming from make, which the service is also given as its
  // creator.
  auto upload = std::static_pointer_cast<NFKSessionUploadFetcher>(made);
  upload->setUseBackgroundSession(true);
  return upload;
}

std::shared_ptr<NFKSessionUploadFetcher> NFKSessionUploadFetcher::uploadFetcherWithRequest(
    const UrlRequest& request, std::string uploadMIMEType, std::int64_t chunkSize,
    const std::shared_ptr<NFKSessionFetcherService>& fetcherService) {
  auto upload = uploadFetcherWithRequest(std::optional<UrlRequest>(request), fetcherService);
  // A null location marks the upload as new rather than restarted.
  upload->setLocationURL(std::nullopt, std::move(uploadMIMEType), chunkSize);
  return upload;
}

std::shared_ptr<NFKSessionUploadFetcher> NFKSessionUploadFetcher::uploadFetcherWithLocation(
    std::optional<Url> uploadLocationURL, std::string uploadMIMEType, std::int64_t chunkSize,
    const std::shared_ptr<NFKSessionFetcherService>& fetcherService) {
  // No request is passed; the location URL is where the upload continues.
  auto upload = uploadFetcherWithRequest(std::nullopt, fetcherService);
  upload->setLocationURL(std::move(uploadLocationURL), std::move(uploadMIMEType), chunkSize);
  return upload;
}

// Rebuilds an upload from stored metadata. _upFileLen must be an integer, _upFileURL must be a
// file URL inside the program folders, the offset must be within the length, and the location must
// use https. Otherwise the result is nullptr.
std::shared_ptr<NFKSessionUploadFetcher> NFKSessionUploadFetcher::uploadFetcherForSessionIdentifierMetadata(
    const platform::json::Object& metadata) {
  const auto* fileLength = metadata.find("_upFileLen");
  const auto* fileURLText = metadata.find("_upFileURL");
  if (!fileLength || !fileURLText || !fileLength->int64() || !fileURLText->string()) return nullptr;
  auto fileURL = Url::parse(*fileURLText->string());
  if (!fileURL || !fileURL->filePath()) return nullptr;
  if (!nfk_internal::isInsideProgramFolders(*fileURL->filePath())) {
    NFKSessionFetcherConsoleLog("Not rebuilding an upload of a file outside the program's folders: " +
                                fileURL->filePath()->string());
    return nullptr;
  }
  std::int64_t offset = 0;
  // A missing or non-integer offset counts as 0.
  if (const auto* value = metadata.find("_upOffset"); value && value->int64()) offset = *value->int64();
  // For example, a length of 1000 with offset 1200 is refused, while offset 1000 is accepted.
  if (offset > *fileLength->int64() || offset < 0) return nullptr;
  std::optional<Url> location;
  if (const auto* value = metadata.find("_upLocURL"); value && value->string()) location = Url::parse(*value->string());
  // Rebuilt uploads continue only over https: the stored location is outside data.
  if (!location || location->scheme() != "https") return nullptr;
  std::string mime;
  if (const auto* value = metadata.find("_uploadMIME"); value && value->string()) mime = *value->string();
  std::int64_t chunkSize = kNFKSessionUploadFetcherStandardChunkSize;
  // A missing chunk size, or one below 1, falls back to the standard size.
  if (const auto* value = metadata.find("_upChSize"); value && value->int64() && *value->int64() >= 1) {
    chunkSize = *value->int64();
  }
  auto upload = uploadFetcherWithLocation(location, mime, chunkSize, nullptr);
  // Set after creation because setLocationURL resets uploadFileLength_ to -1.
  upload->setUploadFileLength(*fileLength->int64());
  upload->setUploadFileURL(fileURL);
  // The whole metadata object becomes the session user info.
  upload->setSessionUserInfo(metadata);
  upload->setUseBackgroundSession(true);
  upload->setCurrentOffset(offset);
  return upload;
}

NFKUploadFetcherStatus NFKSessionUploadFetcher::uploadStatusFromResponseHeaders(
    const std::optional<HttpHeaderFields>& headers) {
  // Missing headers or a missing header give Unknown. The match is exact, so "Active" is also
  // Unknown.
  auto text = headers ? headers->value(kStatusHeader) : std::nullopt;
  if (text == "active") return NFKUploadFetcherStatus::Active;
  if (text == "final") return NFKUploadFetcherStatus::Final;
  if (text == "cancelled") return NFKUploadFetcherStatus::Cancelled;
  return NFKUploadFetcherStatus::Unknown;
}

// For example, with length 10000 and chunk size 4000, offset 0 gives 4000 bytes with "upload".
// Offset 4000 leaves 6000, which is less than 4000 + 2500, so it gives 6000 bytes with "upload,
// finalize". Offset 10000 gives 0 bytes with "finalize".
NFKSessionUploadChunk NFKSessionUploadFetcher::chunkForOffset(std::int64_t offset, std::int64_t chunkSize,
                                                              std::int64_t fullLength, std::int64_t granularity,
                                                              bool sourceIsFileURL) {
  std::int64_t size = std::max<std::int64_t>(chunkSize, 1);
  const std::int64_t cap = kNFKSessionUploadFetcherMaximumDemandBufferSize;
  // A whole file from offset 0 stays one streamed request of any size.
  if (size > cap && (!sourceIsFileURL || offset != 0 || size < fullLength)) size = cap;
  if (granularity >= 1) {
    // Rounds the size down to a multiple of the granularity, but never below one granularity, and
    // rounds the offset down too. For example, size 1000 with granularity 256 becomes 768, and
    // size 100 becomes 256.
    size = size < granularity ? granularity : size / granularity * granularity;
    offset = offset / granularity * granularity;
  }
  std::int64_t rest = fullLength - offset;
  NFKSessionUploadChunk chunk{offset, size, "upload"};
  if (size >= rest || rest - kSmallestChunkRest < size) {
    chunk.length = rest;
    // Nothing left to send gives a bare "finalize" with length 0.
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
    // Compares pointer identity, so equal bytes in a different buffer still count as a change and
    // refresh the headers.
    if (uploadData_ == data) return;
    uploadData_ = std::move(data);
  }
  // Called after the lock is released because setupRequestHeaders reads uploadLock_ fields through
  // the locking accessors.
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

// There is no change check: the provider and length are always replaced and the headers always
// recomputed.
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

// Unlike the setters above, this does not refresh the request headers.
void NFKSessionUploadFetcher::setUploadFileLength(std::int64_t length) {
  std::lock_guard lock(uploadLock_);
  uploadFileLength_ = length;
}

void NFKSessionUploadFetcher::setLocationURL(std::optional<Url> location, std::string uploadMIMEType,
                                             std::int64_t chunkSize) {
  std::lock_guard lock(uploadLock_);
  isRestartedUpload_ = location.has_value();
  // An upload continued from its URL holds bytes an earlier fetcher sent: the server may report
  // any size up to the whole length.
  confirmedOffset_ = 0;
  sentOffset_ = isRestartedUpload_ ? std::numeric_limits<std::int64_t>::max() : 0;
  uploadLocationURL_ = std::move(location);
  uploadMIMEType_ = std::move(uploadMIMEType);
  chunkSize_ = chunkSize;
  // -1 means the length is unknown. fullUploadLength then works it out from the body source.
  uploadFileLength_ = -1;
  lastChunkStatusCode_ = -1;
}

// Checks sources in order: in-memory data size, a stored length, -1 for a provider, then a file's
// size or a handle's end offset. Those last two are cached in uploadFileLength_. With no source
// the result is 0.
std::int64_t NFKSessionUploadFetcher::fullUploadLength() const {
  std::lock_guard lock(uploadLock_);
  if (uploadData_) return static_cast<std::int64_t>(uploadData_->size());
  if (uploadFileLength_ != -1) return uploadFileLength_;
  if (uploadDataProvider_) return -1;
  if (uploadFileURL_) {
    std::error_code ec;
    auto path = uploadFileURL_->filePath();
    // A missing file or a file URL with no path caches 0, and later changes to the file are not
    // seen.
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
  // Reads into a fresh buffer; readFileChunkInto lets callers supply their own.
  return readFileChunkInto(path, offset, length, std::make_shared<platform::Bytes>());
}

platform::Expected<NFKData> NFKSessionUploadFetcher::readFileChunkInto(const std::filesystem::path& path,
                                                                       std::int64_t offset, std::int64_t length,
                                                                       std::shared_ptr<platform::Bytes> buffer) {
  // A negative offset or length is refused before the file is opened.
  if (offset < 0 || length < 0) {
    return uploadChunkUnavailableErrorWithDescription("Range invalid for upload file.  offset: " +
                                                      std::to_string(offset) + "\tlength: " + std::to_string(length));
  }
  // O_CLOEXEC keeps the descriptor from passing into processes started through exec.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return platform::posixError(errno, "open", path);
  auto failure = preadRange(fd, offset, length, *buffer);
  ::close(fd);
  if (failure) return *failure;
  return NFKData(std::move(buffer));
}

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
  // With no chunk fetcher in flight, the upload fetcher itself is the active one.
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
  // Without a request there is nothing to update; the headers are set on a copy, which replaces
  // the request at the end.
  if (!current) return;
  UrlRequest req = *current;
  req.setValueForHttpHeaderField("resumable", kProtocolHeader);
  req.setValueForHttpHeaderField("start", kCommandHeader);
  req.setValueForHttpHeaderField(uploadMIMEType(), kContentTypeHeader);
  // The length comes from fullUploadLength. With only a provider and no stored length, the header
  // text is "-1".
  req.setValueForHttpHeaderField(std::to_string(fullUploadLength()), kContentLengthHeader);
  std::string method = req.httpMethod();
  // Upper-cased only for the comparison. An empty method, "GET" or "get" becomes POST, and other
  // methods are kept.
  std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return std::toupper(c); });
  if (method.empty() || method == "GET") req.setHttpMethod("POST");
  auto userAgent = req.valueForHttpHeaderField("User-Agent");
  // The check keeps repeated calls from appending the mark twice.
  if (!userAgent || userAgent->find(kUserAgentMark) == std::string::npos) {
    // A missing or empty User-Agent is replaced by the standard user agent before the mark is
    // added.
    std::string base = userAgent && !userAgent->empty() ? *userAgent : NFKFetcherStandardUserAgentString(nullptr);
    req.setValueForHttpHeaderField(base + " " + kUserAgentMark, "User-Agent");
  }
  setRequest(std::move(req));
}
