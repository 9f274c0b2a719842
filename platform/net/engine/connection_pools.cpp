// Connection pools: which libcurl share a transfer's connections come from.
//
// A task whose server trust the platform's evaluation alone decides (its delegate answers the
// default way, or it has none) runs on its host's shared pool: a warm connection or TLS session to
// the same server serves every such task, whatever its session, and each of them was trusted by the
// same evaluation. A task whose delegate answers server trust its own way runs on its session's own
// pool, without TLS session reuse, so that a certificate that delegate accepted ("proceed anyway")
// never serves another session, and no connection made for another skips that delegate's answer.
#include <algorithm>

#include "platform/base/assert.h"
#include "platform/net/internal/engine_host.h"
#include "platform/net/server_trust.h"

namespace platform::detail {

namespace {

// A libcurl share of connections, host names and TLS sessions; null when libcurl could not make
// it (noted in `options`). Every pool holds a TLS session cache, used only where a transfer's
// handle enables it (the shared pool's): libcurl gives a handle without one a cache of its own,
// which it loses when the handle later joins a pool that has one.
CURLSH* makePool(CurlOptionSetter& options) {
  CURLSH* pool = curl_share_init();
  if (!pool) {
    options.noteFailure("libcurl could not make a connection pool", CURLE_OUT_OF_MEMORY);
    return nullptr;
  }
  for (auto data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
    if (CURLSHcode code = curl_share_setopt(pool, CURLSHOPT_SHARE, data); code != CURLSHE_OK) {
      curl_share_cleanup(pool);
      options.noteFailure(std::string("libcurl refused to share connections: ") + curl_share_strerror(code), code);
      return nullptr;
    }
  }
  return pool;
}

}  // namespace

CURLSH* Engine::Impl::connectionPoolFor(Transfer& t, CurlOptionSetter& options) {
  if (!t.trustByEvaluation) {
    void*& own = SessionAccess::share(*t.session);
    if (!own) own = makePool(options);
    return static_cast<CURLSH*>(own);
  }
  // Connections trusted under another trusted store are not reused: their pool retires.
  const std::uint64_t generation = trustedStoreGeneration();
  if (sharedPool && sharedPoolTrustGeneration != generation) {
    retiredSharedPools.push_back(sharedPool);
    sharedPool = nullptr;
  }
  if (!sharedPool) {
    sharedPool = makePool(options);
    sharedPoolTrustGeneration = generation;
  }
  if (sharedPool && !SessionAccess::usesSharedPool(*t.session).exchange(true, std::memory_order_acq_rel)) {
    ++sharedPoolSessions;
    sharedPoolsFreeAt.reset();
  }
  return sharedPool;
}

SteadyClock::duration Engine::Impl::checkSharedPools(SteadyClock::time_point now, SteadyClock::duration wait) {
  if (!sharedPoolsFreeAt) return wait;
  if (now < *sharedPoolsFreeAt) return std::min(wait, *sharedPoolsFreeAt - now);
  freeSharedPools();
  return wait;
}

void Engine::Impl::freeSharedPools() {
  sharedPoolsFreeAt.reset();
  if (sharedPool) retiredSharedPools.push_back(sharedPool);
  sharedPool = nullptr;
  for (CURLSH* pool : retiredSharedPools) {
    // Idle handles let go of it first; no transfer holds it (each one holds a session using it).
    idleHandles.releaseShare(pool);
    CURLSHcode freed = curl_share_cleanup(pool);
    PLATFORM_ASSERT(freed == CURLSHE_OK, "a shared connection pool is still in use when it is freed");
  }
  retiredSharedPools.clear();
}

// The connections stay a little while after the last session that used them: the next one (a
// program's next request often comes from a new session) finds them warm.
void Engine::releaseSharedPool(bool onMainLoop) {
  Impl& host = hostFor(onMainLoop);
  host.post([&host] {
    if (host.sharedPoolSessions > 0 && --host.sharedPoolSessions == 0)
      host.sharedPoolsFreeAt = SteadyClock::now() + Impl::kSharedPoolLinger;
  });
}

}  // namespace platform::detail
