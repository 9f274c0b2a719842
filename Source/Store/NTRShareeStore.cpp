/*
 * Wraps one managed object context to insert, delete and build detached Sharee objects, and to
 * list the store's distinct sharee e-mail addresses sorted for display. Each call uses whichever
 * context is held at that moment, which setContext can replace.
 */
#include "Source/Store/NTRShareeStore.h"

#include <algorithm>

#include "platform/base/assert.h"
#include "platform/base/collation.h"
#include "Source/Util/NTRError.h"

namespace {

constexpr const char* kShareeEntity = "Sharee";
constexpr const char* kEmailKey = "email";

}  // namespace

NTRShareeStore::NTRShareeStore(std::shared_ptr<platform::ManagedObjectContext> context) : context_(std::move(context)) {}

std::shared_ptr<NTRSharee> NTRShareeStore::createNewSharee() { return context_->insertNewObject<NTRSharee>(kShareeEntity); }

std::shared_ptr<NTRSharee> NTRShareeStore::createTemporarySharee() {
  // The object is built from the model without being inserted into the context. If the model maps
  // Sharee to another class, the cast yields null, which the assert reports.
  auto sharee = std::dynamic_pointer_cast<NTRSharee>(context_->model()->makeObject(kShareeEntity));
  PLATFORM_ASSERT(sharee != nullptr, "The model's Sharee entity is not of class NTRSharee.");
  return sharee;
}

void NTRShareeStore::deleteSharee(const std::shared_ptr<NTRSharee>& sharee) { context_->deleteObject(sharee); }

std::optional<std::vector<std::string>> NTRShareeStore::distinctShareeEmails() {
  platform::FetchRequest request(kShareeEntity);
  request.propertiesToFetch = {kEmailKey};
  request.returnsDistinctResults = true;
  // Rows hold only the email property. Distinctness is applied by the fetch, before the filter for
  // empty addresses and the sort.
  auto rows = context_->executeDictionaryFetchRequest(request);
  if (!rows) {
    NTRLogFetchFailure("-[NTRShareeStore distinctShareeEmails]", rows.error());
    return std::nullopt;
  }
  std::vector<std::string> emails;
  for (const auto& row : *rows) {
    auto it = row.find(kEmailKey);
    // Rows with no email entry, or with a non-string or empty value, are dropped.
    if (it == row.end()) continue;
    if (const std::string* email = it->second.string(); email && !email->empty()) emails.push_back(*email);
  }
  // A stable sort keeps the fetch order of addresses that compare equal ignoring case, such as
  // "A@x" and "a@x".
  std::stable_sort(emails.begin(), emails.end(), [](const std::string& a, const std::string& b) {
    return platform::localizedCaseInsensitiveCompare(a, b) < 0;
  });
  return emails;
}
