// Authentication challenges of a URL load and the credentials that answer them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/error.h"
#include "platform/net/server_trust.h"
#include "platform/net/url_response.h"

namespace platform {

// Each constant is the text a protection space carries as its authentication method, and
// challenges are told apart by comparing it as a string. The connection's session delegate, for
// one, hands every challenge whose method equals kAuthenticationMethodServerTrust to default
// handling before its own delegate sees it.
inline constexpr const char* kAuthenticationMethodDefault = "NSURLAuthenticationMethodDefault";
inline constexpr const char* kAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodHTTPBasic";
inline constexpr const char* kAuthenticationMethodHTTPDigest = "NSURLAuthenticationMethodHTTPDigest";
inline constexpr const char* kAuthenticationMethodNTLM = "NSURLAuthenticationMethodNTLM";
inline constexpr const char* kAuthenticationMethodNegotiate = "NSURLAuthenticationMethodNegotiate";
inline constexpr const char* kAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";

// How long a credential is kept: None, for the session only, or permanently.
enum class UrlCredentialPersistence { None, ForSession, Permanent };

// A user name and password, or the decision to trust a server.
class UrlCredential {
 public:
  // A password credential; unless told otherwise it is kept for the session, not permanently.
  static UrlCredential withUser(std::string user, std::string password,
                                UrlCredentialPersistence persistence = UrlCredentialPersistence::ForSession);
  // A credential that answers a server-trust challenge with the given trust, rather than with a
  // user name and password.
  static UrlCredential forTrust(std::shared_ptr<ServerTrust> trust);

  const std::optional<std::string>& user() const { return user_; }
  const std::optional<std::string>& password() const { return password_; }
  // Tells a set password from an absent one, so an empty password still counts as set.
  bool hasPassword() const { return password_.has_value(); }
  UrlCredentialPersistence persistence() const { return persistence_; }
  const std::shared_ptr<ServerTrust>& serverTrust() const { return trust_; }

  // The user and whether a password is set, never the password.
  std::string description() const;

 private:
  std::optional<std::string> user_, password_;
  // Starts as None, so a credential keeps nothing unless a factory gives it a persistence.
  UrlCredentialPersistence persistence_ = UrlCredentialPersistence::None;
  std::shared_ptr<ServerTrust> trust_;
};

// Where a challenge comes from: host, port, protocol, optional realm and authentication method,
// plus whether the server is a proxy.
class UrlProtectionSpace {
 public:
  // Every string and pointer is moved in; a space made without a trust has a null serverTrust().
  UrlProtectionSpace(std::string host, int port, std::string protocol, std::optional<std::string> realm,
                     std::string authenticationMethod, bool isProxy = false,
                     std::shared_ptr<ServerTrust> serverTrust = nullptr)
      : host_(std::move(host)),
        port_(port),
        protocol_(std::move(protocol)),
        realm_(std::move(realm)),
        method_(std::move(authenticationMethod)),
        isProxy_(isProxy),
        trust_(std::move(serverTrust)) {}

  const std::string& host() const { return host_; }
  int port() const { return port_; }
  const std::string& protocol() const { return protocol_; }
  const std::optional<std::string>& realm() const { return realm_; }
  const std::string& authenticationMethod() const { return method_; }
  bool isProxy() const { return isProxy_; }
  // Present for server-trust challenges.
  const std::shared_ptr<ServerTrust>& serverTrust() const { return trust_; }

 private:
  std::string host_;
  int port_;
  std::string protocol_;
  std::optional<std::string> realm_;
  std::string method_;
  bool isProxy_;
  std::shared_ptr<ServerTrust> trust_;
};

class UrlAuthenticationChallenge {
 public:
  // Holds, as given, the protection space, the credential proposed for it, how many earlier
  // attempts failed, the response that failed and the error, if any.
  UrlAuthenticationChallenge(UrlProtectionSpace space, std::optional<UrlCredential> proposedCredential,
                             std::int64_t previousFailureCount, std::shared_ptr<const UrlResponse> failureResponse,
                             std::optional<Error> error)
      : space_(std::move(space)),
        proposed_(std::move(proposedCredential)),
        previousFailureCount_(previousFailureCount),
        failureResponse_(std::move(failureResponse)),
        error_(std::move(error)) {}

  const UrlProtectionSpace& protectionSpace() const { return space_; }
  const std::optional<UrlCredential>& proposedCredential() const { return proposed_; }
  // Zero on a first attempt; a larger count means earlier credentials for this space were already
  // refused.
  std::int64_t previousFailureCount() const { return previousFailureCount_; }
  const std::shared_ptr<const UrlResponse>& failureResponse() const { return failureResponse_; }
  const std::optional<Error>& error() const { return error_; }

 private:
  UrlProtectionSpace space_;
  std::optional<UrlCredential> proposed_;
  std::int64_t previousFailureCount_;
  std::shared_ptr<const UrlResponse> failureResponse_;
  std::optional<Error> error_;
};

// The four answers to a challenge; their numbers are fixed explicitly, from 0 to 3.
enum class UrlSessionAuthChallengeDisposition {
  UseCredential = 0,
  PerformDefaultHandling = 1,
  CancelAuthenticationChallenge = 2,
  RejectProtectionSpace = 3,
};

}  // namespace platform
