// The accounts of the shared keychain as the "signin" command found them before its flow, and their
// return to that state when the command reports the flow as failed. The sign-in library stores an
// account it signed in (identity item, tokens, last use) before the flow's completion runs, so a
// flow that ends with another account than the one asked for has stored it already; the command
// takes that back rather than leave a sign-in in place that it reports as failed.
//
// Account by account (by user id; an account's items are its identity item and its optional data):
//   - one that the flow signed in and that was not there before is signed out: its items are
//     removed. No token is revoked: they are the flow's own, and no program holds them afterwards.
//   - one that was there gets back exactly the items it had (a sign-in again with new tokens, a new
//     last use, cached tokens or names are undone); its tokens are never revoked.
//   - one that was there and has gone stays gone: the library removes an account only once its
//     token was revoked or refused, so its old item would sign no one in.
// The device identifier and the advice state belong to no account and stay as they are. The notes
// store is not touched: the command signs accounts in to the keychain only.
//
// Main thread only; nothing here talks to the provider.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/error.h"

namespace mainapp_signin {

class KeychainAccounts {
 public:
  // The accounts' items now, or the keychain's error.
  static platform::Expected<KeychainAccounts> read();

  // What the restore did or could not do, one line per account ("signed out dan@zmail.com (1004),
  // whom the flow signed in"); failures name the keychain's status.
  struct Restored {
    std::vector<std::string> lines;
    std::vector<std::string> failures;
  };
  // Puts the keychain's accounts back as this snapshot holds them, as described above.
  Restored restore() const;

 private:
  // Service -> data, for one account.
  using Items = std::map<std::string, platform::Bytes>;

  std::map<std::string, Items> accounts_;  // by user id
};

}  // namespace mainapp_signin
