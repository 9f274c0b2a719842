// Pieces shared by the upload fetcher's source files: the upload protocol's header names, reading
// a numeric header, the chunk fetchers' parent reference, chunk body files and the chunk buffer pool.
// Internal to the fetcher library. The buffer pool is thread-safe; the rest holds no state.
#pragma once

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "fetcher/NFKSessionUploadFetcher.h"

namespace nfk_upload_internal {

inline constexpr const char* kProtocolHeader = "X-Zant-Upload-Protocol";
inline constexpr const char* kCommandHeader = "X-Zant-Upload-Command";
inline constexpr const char* kContentTypeHeader = "X-Zant-Upload-Content-Type";
inline constexpr const char* kContentLengthHeader = "X-Zant-Upload-Content-Length";
inline constexpr const char* kURLHeader = "X-Zant-Upload-URL";
inline constexpr const char* kStatusHeader = "X-Zant-Upload-Status";
inline constexpr const char* kGranularityHeader = "X-Zant-Upload-Chunk-Granularity";
inline constexpr const char* kOffsetHeader = "X-Zant-Upload-Offset";
inline constexpr const char* kSizeReceivedHeader = "X-Zant-Upload-Size-Received";

// A decimal integer field; nothing when absent or not a number.
inline std::optional<std::int64_t> integerField(const std::optional<platform::HttpHeaderFields>& headers,
                                                std::string_view name) {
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

// Deletes a chunk's body file unless it is the upload's own file.
inline void removeTemporaryChunkFile(const std::optional<platform::Url>& body,
                                     const std::optional<platform::Url>& uploadFile) {
  if (!body || body == uploadFile) return;
  if (auto path = body->filePath()) {
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
  }
}

}  // namespace nfk_upload_internal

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
