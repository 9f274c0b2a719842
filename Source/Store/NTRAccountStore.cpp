/*
 * Reads and writes Account records through one managed object context that the caller supplies and
 * can replace. Both single-account lookups go through firstAccountWhere, which turns a predicate
 * format and one argument into a fetch and keeps the first match. Fetch and parse failures are
 * logged under the calling method's name and come back as nothing. Creation saves at once and
 * undoes its insert when the save fails. Deletion only marks the record, so it reaches the file
 * with the context's next save.
 */
#include "Source/Store/NTRAccountStore.h"

#include "fetcher/NFKLogger.h"
#include "platform/base/format.h"
#include "platform/base/utf.h"
#include "platform/base/vendor_identifier.h"
#include "Source/Store/NTRContextSave.h"
#include "Source/Util/NTRError.h"

namespace {

// The entity name shared by every fetch and insert here.
constexpr const char* kAccountEntity = "Account";

void logFetchFailure(const char* function, const platform::Error& error) {
  NFKLogger::sharedLogger()->logFuncError(function, "Failed to fetch account with error %@, %@.", error,
                                          NTRUserInfoDescription(error));
}

}  // namespace

NTRAccountStore::NTRAccountStore(std::shared_ptr<platform::ManagedObjectContext> context) : context_(std::move(context)) {}

std::optional<std::vector<std::shared_ptr<NTRAccount>>> NTRAccountStore::getAccounts() {
  // The request has no predicate, so it returns every Account.
  auto accounts = context_->executeFetchRequestAs<NTRAccount>(platform::FetchRequest(kAccountEntity));
  if (!accounts) {
    logFetchFailure("-[NTRAccountStore getAccounts]", accounts.error());
    return std::nullopt;
  }
  return std::move(*accounts);
}

std::shared_ptr<NTRAccount> NTRAccountStore::firstAccountWhere(const char* format, std::string_view argument,
                                                               const char* function) {
  platform::FetchRequest request(kAccountEntity);
  // The argument is passed as a value bound to %@, not pasted into the format text. A name holding
  // quotes or operators is still compared as plain text.
  auto predicate = platform::Predicate::parse(format, {platform::Value(argument)});
  if (!predicate) {
    // A bad format is reported through the same log line as a failed fetch.
    logFetchFailure(function, predicate.error());
    return nullptr;
  }
  request.predicate = std::move(*predicate);
  auto accounts = context_->executeFetchRequestAs<NTRAccount>(request);
  if (!accounts) {
    logFetchFailure(function, accounts.error());
    return nullptr;
  }
  // The request sets no sort order. When several rows match, the one that comes first from the
  // fetch is returned.
  return accounts->empty() ? nullptr : accounts->front();
}

std::shared_ptr<NTRAccount> NTRAccountStore::getAccountById(std::string_view accountId) {
  return firstAccountWhere("(accountId == %@)", accountId, "-[NTRAccountStore getAccountById:]");
}

std::shared_ptr<NTRAccount> NTRAccountStore::getAccountByName(std::string_view accountName) {
  return firstAccountWhere("(accountName == %@)", accountName, "-[NTRAccountStore getAccountByName:]");
}

platform::Expected<std::shared_ptr<NTRAccount>> NTRAccountStore::createAccountWithId(std::string_view accountId,
                                                                                    std::string_view accountName) {
  auto account = context_->insertNewObject<NTRAccount>(kAccountEntity);
  account->setAccountId(std::string(accountId));
  // The name is stored lower-cased, so "Ann" is stored as "ann". Lookups by name must pass the
  // lower-case form to match.
  account->setAccountName(platform::lowercased(accountName));
  // When formatting fails, the session id is set to an empty string rather than the account being
  // refused.
  account->setClientSessionId(
      platform::format("%@.%f", platform::vendorIdentifier(), platform::Date::now().secondsSince1970()).value_or(""));
  if (auto failure = NTRSaveContext(*context_)) {
    NFKLogger::sharedLogger()->logFuncError("-[NTRAccountStore createAccountWithId:withName:]",
                                            "Failed to create account with error %@, %@.", *failure,
                                            NTRUserInfoDescription(*failure));
    // Not created: the account must not reach the file with a later save either.
    context_->deleteObject(account);
    // The context's error is returned as it is, after the insert has been undone.
    return std::move(*failure);
  }
  return account;
}

void NTRAccountStore::deleteAccountWithId(std::string_view accountId) {
  // The deletion stays in the context until something saves it.
  if (auto account = getAccountById(accountId)) context_->deleteObject(account);
}
