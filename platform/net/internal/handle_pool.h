// libcurl easy handles kept between transfers, each with the values it was last set to.
//
// What it buys: a transfer takes a handle that already carries the options every transfer sets
// and, after a plain GET, the per-transfer ones too, so a small request sets only the options that
// differ (see configure in engine/curl_options.cpp) and allocates no handle. A handle keeps no
// connection of its own (a session's connection pool does), so a reused handle changes nothing a
// peer sees.
//
// Threads: a pool belongs to one host of the engine and is used on its thread only.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::detail {

struct HeaderListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListFree>;

// The values a pooled handle was last given for options set per transfer, so that a transfer sets
// only those that differ: libcurl keeps every option for the handle's later transfers. Written only
// where the option is set, and forgotten when the handle is reset or made.
struct HandleOptions {
  // The request header lines the handle points to: they live as long as the handle holds them.
  HeaderList headers;
  CURLSH* share = nullptr;
  void* user = nullptr;  // the callbacks' user data and the private pointer: the transfer
  std::string url;
  std::string protocols;
  long noProgress = -1;
  long connectTimeoutMs = -1;
  long timeoutMs = -1;
  long sslVersion = -1;
  enum class AcceptEncoding { Unset, Default, Every } acceptEncoding = AcceptEncoding::Unset;
  // The proxy: libcurl's default (the environment's proxy variables) or none at all.
  enum class Proxy { Unset, FromEnvironment, None } proxy = Proxy::Unset;
  bool httpGet = false;

  // Forgets every value (the handle's options are libcurl's defaults again, or the handle is gone);
  // keeps the storage.
  void forget() {
    headers.reset();
    share = nullptr;
    user = nullptr;
    url.clear();
    protocols.clear();
    noProgress = connectTimeoutMs = timeoutMs = sslVersion = -1;
    acceptEncoding = AcceptEncoding::Unset;
    proxy = Proxy::Unset;
    httpGet = false;
  }
};

// A libcurl handle with what it was last set to.
struct PooledHandle {
  CURL* easy = nullptr;
  HandleOptions options;
};

class HandlePool {
 public:
  static constexpr std::size_t kCapacity = 16;

  HandlePool() = default;
  HandlePool(const HandlePool&) = delete;
  HandlePool& operator=(const HandlePool&) = delete;
  ~HandlePool();

  // The handle given back last, or nullopt when none is kept.
  std::optional<PooledHandle> take();
  // Keeps `easy` for a later transfer; a full pool cleans it up instead. `options` are what it
  // holds now.
  void give(CURL* easy, HandleOptions&& options);
  // Every kept handle lets go of `share`, a session's connection pool about to be freed; one that
  // libcurl does not let go of it is cleaned up.
  void releaseShare(CURLSH* share);

  std::size_t size() const { return handles_.size(); }

 private:
  std::vector<PooledHandle> handles_;
};

}  // namespace platform::detail
