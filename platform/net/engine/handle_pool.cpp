// The pool of idle libcurl handles.
#include "platform/net/internal/handle_pool.h"

namespace platform::detail {

// Destroying the pool cleans up each easy handle still idle in it; a handle taken out is no longer
// the pool's to clean up.
HandlePool::~HandlePool() {
  for (auto& handle : handles_) curl_easy_cleanup(handle.easy);
}

// Hands out the handle given back last, or nullopt when the pool is empty; the entry leaves the
// vector, so one handle is never held twice.
std::optional<PooledHandle> HandlePool::take() {
  if (handles_.empty()) return std::nullopt;
  std::optional<PooledHandle> handle(std::move(handles_.back()));
  handles_.pop_back();
  return handle;
}

void HandlePool::give(CURL* easy, HandleOptions&& options) {
  // A full pool keeps nothing more: the handle is cleaned up and its options forgotten instead.
  if (handles_.size() >= kCapacity) {
    curl_easy_cleanup(easy);
    options.forget();
    return;
  }
  auto& kept = handles_.emplace_back();  // made in place: one move of the options
  kept.easy = easy;
  kept.options = std::move(options);
}

void HandlePool::releaseShare(CURLSH* share) {
  // Unhooks idle handles from a share being released: one whose CURLOPT_SHARE clears stays pooled,
  // one where that setopt fails is cleaned up and erased.
  std::erase_if(handles_, [share](PooledHandle& idle) {
    if (idle.options.share != share) return false;
    idle.options.share = nullptr;
    if (curl_easy_setopt(idle.easy, CURLOPT_SHARE, static_cast<CURLSH*>(nullptr)) == CURLE_OK) return false;
    curl_easy_cleanup(idle.easy);
    return true;
  });
}

}  // namespace platform::detail
