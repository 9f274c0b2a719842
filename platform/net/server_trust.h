// Server trust: the certificate chain a TLS server presented and the host name it must be valid
// for, and its evaluation with OpenSSL against the system's CA store and the CA file of the
// process's setting. The host name is always checked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/error.h"

namespace platform {

class ServerTrust {
 public:
  // A chain of DER certificates, the server's own first, for `host` (a name or an IP address).
  static std::shared_ptr<ServerTrust> make(std::vector<Bytes> derChain, std::string host);
  ~ServerTrust();
  ServerTrust(const ServerTrust&) = delete;
  ServerTrust& operator=(const ServerTrust&) = delete;

  const std::string& host() const { return host_; }
  std::size_t certificateCount() const;
  // The subject of certificate `index` in one-line form ("CN=localhost").
  std::string certificateSubject(std::size_t index) const;
  // The chain as OpenSSL's STACK_OF(X509)*, for the evaluation.
  void* opensslChain() const { return chain_; }

  // Builds a trust from OpenSSL's STACK_OF(X509)* (certificates are shared, not copied).
  static std::shared_ptr<ServerTrust> fromOpenSSLChain(void* stackOfX509, std::string host);

 private:
  ServerTrust(void* chain, std::string host) : chain_(chain), host_(std::move(host)) {}
  void* chain_;  // STACK_OF(X509)*, owned
  std::string host_;
};

// The outcome of an evaluation, with the platform's numbering.
enum class TrustResult : int {
  Invalid = 0,
  Proceed = 1,
  Deny = 3,
  Unspecified = 4,
  RecoverableTrustFailure = 5,
  FatalTrustFailure = 6,
  OtherError = 7,
};

struct TrustEvaluation {
  TrustResult result = TrustResult::Invalid;
  // Why the chain is not trusted: a URL-domain error (-1201 expired, -1202 untrusted or wrong host,
  // -1203 unknown root, -1204 not yet valid); nothing when trusted.
  std::optional<Error> error;
  bool isTrusted() const { return result == TrustResult::Proceed || result == TrustResult::Unspecified; }
};

// Verifies the chain up to a trusted CA (the system store plus the trusted CA file) and that the
// server's certificate names the trust's host. Safe to call from any thread.
TrustEvaluation evaluateServerTrust(const ServerTrust& trust);

// Builds the trusted store now unless it is built already. Loading the system's CA bundle takes
// tens of milliseconds; the network thread does it when the first session is made, so that the
// first certificate evaluation (often on the main thread, inside a handshake) does not wait for it.
void prepareTrustedStore();

// The CA file trusted in addition to the system's store. Its default comes from the environment
// variable VELL_CA_FILE; nothing means the system store alone.
std::optional<std::filesystem::path> trustedCAFile();
void setTrustedCAFile(std::optional<std::filesystem::path> path);
// Counts the changes of that setting: a connection or TLS session trusted under an earlier count is
// not used again.
std::uint64_t trustedStoreGeneration();

}  // namespace platform
