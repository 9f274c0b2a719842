// Finds and creates the Account records of the notes store, one per signed-in account, keyed by the
// account's user id. Used on its context's queue only.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/store/managed_object_context.h"
#include "Source/Model/NTRAccount.h"

class NTRAccountStore {
 public:
  explicit NTRAccountStore(std::shared_ptr<platform::ManagedObjectContext> context);

  const std::shared_ptr<platform::ManagedObjectContext>& context() const { return context_; }
  void setContext(std::shared_ptr<platform::ManagedObjectContext> context) { context_ = std::move(context); }

  // Every account, in store order; nothing when the fetch fails (logged).
  std::optional<std::vector<std::shared_ptr<NTRAccount>>> getAccounts();
  // The first account whose id (or name) equals the argument exactly; nullptr when there is none or
  // the fetch fails (logged). Names are stored in lower case.
  std::shared_ptr<NTRAccount> getAccountById(std::string_view accountId);
  std::shared_ptr<NTRAccount> getAccountByName(std::string_view accountName);
  // Inserts an account with the id, the name in lower case and a new client session id (the vendor
  // identifier, ".", the seconds since 1970), and saves the context at once (NTRSaveContext). When
  // the save fails the error is logged and returned, and the account leaves the context again.
  platform::Expected<std::shared_ptr<NTRAccount>> createAccountWithId(std::string_view accountId,
                                                                      std::string_view accountName);
  // Deletes the account with that id from the context, when there is one; nothing is saved.
  void deleteAccountWithId(std::string_view accountId);

 private:
  std::shared_ptr<NTRAccount> firstAccountWhere(const char* format, std::string_view argument, const char* function);

  std::shared_ptr<platform::ManagedObjectContext> context_;
};
