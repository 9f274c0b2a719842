// The stand-in account provider's memory: clients, accounts, sessions and the grants it issued.
// Internal to the provider; every field is guarded by `mutex`.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/accountprovider/account_provider.h"
#include "tools/accountprovider/provider_text.h"

namespace accountprovider {

// One issued grant: a code, a refresh token, an access token or an account token.
struct AccountProvider::Grant {
  std::string clientID;
  std::string userID;
  std::string scope;
  std::string redirectURI;                   // codes
  std::optional<std::string> codeChallenge;  // codes (S256)
  std::string refreshToken;                  // access tokens: the refresh token they came from
  bool used = false;                         // codes
  bool revoked = false;

  static Grant make(std::string clientID, std::string userID, std::string scope = "", std::string redirectURI = "",
                    std::optional<std::string> codeChallenge = std::nullopt, std::string refreshToken = "") {
    Grant grant;
    grant.clientID = std::move(clientID);
    grant.userID = std::move(userID);
    grant.scope = std::move(scope);
    grant.redirectURI = std::move(redirectURI);
    grant.codeChallenge = std::move(codeChallenge);
    grant.refreshToken = std::move(refreshToken);
    return grant;
  }
};

struct AccountProvider::State {
  mutable std::mutex mutex;
  std::map<std::string, Client> clients;
  std::map<std::string, Account> accounts;
  std::map<std::string, std::pair<std::string, std::string>> sessions;  // user id -> (SID, LSID)
  std::optional<std::string> approvingAccount;
  Behaviour behaviour;
  std::map<std::string, Grant> codes, refreshTokens, accessTokens, accountTokens;
  std::vector<std::string> issuedAccessTokens, issuedRefreshTokens;
  std::size_t tokenRequests = 0;
  std::size_t adviceStates = 0;  // client states handed out by "authadvice"
  std::optional<std::string> picture;

  std::string newAccessToken(const std::string& clientID, const std::string& userID, const std::string& refresh) {
    std::string token = "at-" + detail::randomHex(16);
    accessTokens[token] = Grant::make(clientID, userID, "", "", std::nullopt, refresh);
    issuedAccessTokens.push_back(token);
    return token;
  }
  std::string newRefreshToken(const std::string& clientID, const std::string& userID, const std::string& scope) {
    std::string token = "rt-" + detail::randomHex(16);
    refreshTokens[token] = Grant::make(clientID, userID, scope);
    issuedRefreshTokens.push_back(token);
    return token;
  }
  const Account* validAccessToken(const std::optional<std::string>& token) const {
    if (!token) return nullptr;
    auto it = accessTokens.find(*token);
    if (it == accessTokens.end() || it->second.revoked) return nullptr;
    auto account = accounts.find(it->second.userID);
    return account == accounts.end() ? nullptr : &account->second;
  }
};

}  // namespace accountprovider
