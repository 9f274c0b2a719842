/*
 * Evaluates a TLS server's certificate chain with OpenSSL against one process-wide trusted store.
 * A single TrustSettings, guarded by its mutex, holds the CA-file setting and a store built lazily
 * on first use. Setting a new CA file drops the store and bumps a generation counter, so the next
 * call builds a fresh store. Each evaluation takes the current store, verifies the chain with a
 * host or IP check, and maps OpenSSL's verify error to a URL error code.
 */
#include "platform/net/server_trust.h"

#include "platform/base/settings.h"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/net/url_error.h"
#include "platform/net/url_parts.h"

namespace platform {

namespace {

STACK_OF(X509)* stackOf(void* chain) { return static_cast<STACK_OF(X509)*>(chain); }

struct StoreDeleter {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};

// The trusted store, rebuilt when the CA-file setting changes.
struct TrustSettings {
  std::mutex mutex;
  bool initialised = false;
  std::optional<std::filesystem::path> caFile;
  std::shared_ptr<X509_STORE> store;
  std::atomic<std::uint64_t> generation{0};  // read without the mutex
};

TrustSettings& settings() {
  static TrustSettings* instance = new TrustSettings();  // used until the process ends
  return *instance;
}

// Reads the environment's setting only once; setTrustedCAFile also marks the settings initialised,
// so a later first read never overwrites an explicit choice.
void initialiseLocked(TrustSettings& s) {
  if (s.initialised) return;
  s.initialised = true;
  if (auto file = platform::caFileSetting()) s.caFile = std::filesystem::path(*file);
}

std::shared_ptr<X509_STORE> currentStore() {
  auto& s = settings();
  std::lock_guard lock(s.mutex);
  initialiseLocked(s);
  // A missing or unreadable CA file is not an error here: load failures are ignored and the error
  // queue cleared, so that later OpenSSL calls on this thread see no stale errors.
  if (!s.store) {
    X509_STORE* store = X509_STORE_new();
    X509_STORE_set_default_paths(store);
    if (s.caFile) X509_STORE_load_file(store, s.caFile->c_str());
    ERR_clear_error();
    s.store = std::shared_ptr<X509_STORE>(store, StoreDeleter());
  }
  return s.store;
}

// For example, X509_V_ERR_CERT_HAS_EXPIRED gives kServerCertificateHasBadDate; any unlisted
// result, including a host-name mismatch, gives kServerCertificateUntrusted.
std::int64_t urlErrorForVerifyResult(long result) {
  switch (result) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return url_error::kServerCertificateHasBadDate;
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return url_error::kServerCertificateNotYetValid;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
      return url_error::kServerCertificateHasUnknownRoot;
    default:
      return url_error::kServerCertificateUntrusted;
  }
}

}  // namespace

std::optional<std::filesystem::path> trustedCAFile() {
  auto& s = settings();
  std::lock_guard lock(s.mutex);
  initialiseLocked(s);
  return s.caFile;
}

void setTrustedCAFile(std::optional<std::filesystem::path> path) {
  auto& s = settings();
  std::lock_guard lock(s.mutex);
  s.initialised = true;
  s.caFile = std::move(path);
  // Evaluations still holding the old store's shared_ptr finish with it; the next currentStore()
  // builds one with the new file.
  s.store.reset();
  s.generation.fetch_add(1, std::memory_order_release);
}

std::uint64_t trustedStoreGeneration() { return settings().generation.load(std::memory_order_acquire); }

void prepareTrustedStore() { (void)currentStore(); }

std::shared_ptr<ServerTrust> ServerTrust::make(std::vector<Bytes> derChain, std::string host) {
  STACK_OF(X509)* chain = sk_X509_new_null();
  // A certificate that fails to parse is skipped, so the chain can be shorter than derChain; an
  // empty chain then fails evaluation.
  for (const auto& der : derChain) {
    const unsigned char* p = der.data();
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (cert) sk_X509_push(chain, cert);
  }
  return std::shared_ptr<ServerTrust>(new ServerTrust(chain, std::move(host)));
}

std::shared_ptr<ServerTrust> ServerTrust::fromOpenSSLChain(void* stackOfX509, std::string host) {
  STACK_OF(X509)* source = stackOf(stackOfX509);
  STACK_OF(X509)* chain = sk_X509_new_null();
  for (int i = 0; source && i < sk_X509_num(source); ++i) {
    X509* cert = sk_X509_value(source, i);
    // The new stack takes its own reference to each certificate, because the destructor frees
    // every entry with sk_X509_pop_free.
    X509_up_ref(cert);
    sk_X509_push(chain, cert);
  }
  return std::shared_ptr<ServerTrust>(new ServerTrust(chain, std::move(host)));
}

ServerTrust::~ServerTrust() { sk_X509_pop_free(stackOf(chain_), X509_free); }

std::size_t ServerTrust::certificateCount() const { return static_cast<std::size_t>(sk_X509_num(stackOf(chain_))); }

std::string ServerTrust::certificateSubject(std::size_t index) const {
  if (index >= certificateCount()) return {};
  X509* cert = sk_X509_value(stackOf(chain_), static_cast<int>(index));
  // X509_NAME_oneline cuts a longer subject to fit the buffer, at most 511 characters.
  char buffer[512];
  X509_NAME_oneline(X509_get_subject_name(cert), buffer, sizeof buffer);
  return buffer;
}

TrustEvaluation evaluateServerTrust(const ServerTrust& trust) {
  TrustEvaluation evaluation;
  auto fail = [&](std::int64_t code) {
    evaluation.result = TrustResult::RecoverableTrustFailure;
    evaluation.error = makeURLError(code, trust.host());
    return evaluation;
  };
  // Every failure is reported as recoverable, with an error that carries the host.
  if (trust.certificateCount() == 0 || trust.host().empty()) return fail(url_error::kServerCertificateUntrusted);

  auto store = currentStore();
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  if (!ctx) return fail(url_error::kServerCertificateUntrusted);
  X509* leaf = sk_X509_value(stackOf(trust.opensslChain()), 0);
  X509_STORE_CTX_init(ctx, store.get(), leaf, stackOf(trust.opensslChain()));
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
  X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
  // An IP address is matched against the certificate's IP entries; a name is matched with partial
  // wildcards such as "w*.example.com" refused.
  if (isIPAddress(trust.host())) {
    X509_VERIFY_PARAM_set1_ip_asc(param, trust.host().c_str());
  } else {
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    X509_VERIFY_PARAM_set1_host(param, trust.host().c_str(), trust.host().size());
  }
  int ok = X509_verify_cert(ctx);
  long result = X509_STORE_CTX_get_error(ctx);
  X509_STORE_CTX_free(ctx);
  ERR_clear_error();
  // Both the return value and the context's error must agree; success is Unspecified, which
  // isTrusted() counts as trusted.
  if (ok == 1 && result == X509_V_OK) {
    evaluation.result = TrustResult::Unspecified;
    return evaluation;
  }
  return fail(urlErrorForVerifyResult(result));
}

}  // namespace platform
