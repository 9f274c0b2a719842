// Producing a chunk's bytes from the upload's data, file, file handle or data provider.
#include "fetcher/NFKSessionUploadFetcher.h"

#include <filesystem>

#include "fetcher/internal/NFKSessionUploadFetcherInternal.h"
#include "platform/base/file_io.h"
#include "platform/dispatch/dispatch_queue.h"

using platform::Url;

// ---- Producing chunk bytes

void NFKSessionUploadFetcher::generateChunkSubdataWithOffset(std::int64_t offset, std::int64_t length,
                                                             NFKSessionUploadFetcherDataProviderResponse response) {
  // The sources are copied under uploadLock_ so that the reading below runs without the lock.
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
  // The first source that is set wins, in this order: data provider, in-memory data, file URL,
  // file handle.
  if (provider) {
    provider(offset, length, std::move(response));
    return;
  }
  if (data) {
    auto size = static_cast<std::int64_t>(data->size());
    // A range covering the whole buffer passes that buffer on without copying; for example, offset
    // 0 and length 500 on 500 bytes.
    if (offset == 0 && length == size) {
      response(data, std::nullopt);
    } else if (offset < 0 || length < 0 || offset + length > size) {
      response(nullptr, uploadChunkUnavailableErrorWithDescription(
                            "Range invalid for upload data.  offset: " + std::to_string(offset) +
                            "\tlength: " + std::to_string(length) + "\tdataLength: " + std::to_string(size)));
    } else {
      // Any other range is copied into a new buffer; for example, offset 100 and length 50 copies
      // bytes 100 through 149.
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
  // With no source set, the response gets neither data nor error. The chunk callback in
  // uploadNextChunkWithOffset then ends the upload with "chunkData is nil".
  response(nullptr, std::nullopt);
}

// The read runs on a global dispatch queue, and response is called from that queue's thread, not
// from the caller's.
void NFKSessionUploadFetcher::readFileChunkInBackground(const Url& fileURL, std::int64_t offset, std::int64_t length,
                                                        NFKSessionUploadFetcherDataProviderResponse response) {
  NFKSessionUploadFetcherFileChunkReader reader;
  {
    std::lock_guard lock(uploadLock_);
    // A fileChunkReader_ that is set replaces the built-in reader; only without one is a pool
    // buffer taken.
    reader = fileChunkReader_;
    if (!reader) {
      // The pool is created on first use; releaseUploadAndBaseCallbacks drops it when the upload
      // ends.
      if (!chunkBuffers_) chunkBuffers_ = std::make_shared<ChunkBufferPool>();
      // The buffer's storage is allocated here, on the thread that asks for chunks (the main
      // thread), not on whichever background thread reads: the allocator keeps freed storage in
      // the arena of the thread that allocated it, so a buffer made on a new thread for each upload
      // would leave the last upload's buffer resident beside it.
      auto buffer = chunkBuffers_->take();
      // Capacity for the whole chunk is reserved in advance. A pool buffer that is already large
      // enough from an earlier chunk is reused as is, and a length of 0 or less reserves nothing.
      if (length > 0 && buffer->capacity() < static_cast<std::size_t>(length)) buffer->reserve(static_cast<std::size_t>(length));
      // The lambda is mutable so that the captured buffer can be moved into readFileChunkInto.
      reader = [buffer = std::move(buffer)](const std::filesystem::path& path, std::int64_t offset,
                                            std::int64_t length) mutable {
        return readFileChunkInto(path, offset, length, std::move(buffer));
      };
    }
  }
  platform::DispatchQueue::global()->async([fileURL, offset, length, reader, response] {
    // A URL without a file path fails with ENOENT, with the URL's text in the error.
    auto path = fileURL.filePath();
    if (!path) {
      response(nullptr, platform::posixError(ENOENT, "open", fileURL.absoluteString()));
      return;
    }
    // On failure, the reader's own error goes to response with no data.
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
    // The range is checked on the background thread, so even this error arrives asynchronously.
    if (offset < 0 || length < 0) {
      response(nullptr, uploadChunkUnavailableErrorWithDescription("Range invalid for upload file handle.  offset: " +
                                                                   std::to_string(offset) +
                                                                   "\tlength: " + std::to_string(length)));
      return;
    }
    auto bytes = handle->readDataAtOffset(offset, length);
    if (!bytes) {
      // A failed read becomes an UploadChunkUnavailable error that carries only the original
      // error's description.
      response(nullptr, uploadChunkUnavailableErrorWithDescription(bytes.error().localizedDescription()));
    } else if (static_cast<std::int64_t>(bytes->size()) != length) {
      // The file shrank since its length was taken: the range is no longer there.
      response(nullptr, uploadChunkUnavailableErrorWithDescription(
                            "The upload file ended before the range (offset " + std::to_string(offset) +
                            ", length " + std::to_string(length) + ")"));
    } else {
      // The read bytes are moved into a shared const buffer without copying.
      response(std::make_shared<const platform::Bytes>(std::move(*bytes)), std::nullopt);
    }
  });
}
