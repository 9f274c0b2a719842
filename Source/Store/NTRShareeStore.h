// Creates and deletes the Sharee rows of one context (the people a note is shared with, and its
// owner), makes sharees that belong to no context, and lists every distinct sharee address in the
// store. Nothing here saves; the caller does. Used on its context's queue only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/managed_object_context.h"
#include "Source/Model/NTRSharee.h"

class NTRShareeStore {
 public:
  explicit NTRShareeStore(std::shared_ptr<platform::ManagedObjectContext> context);

  const std::shared_ptr<platform::ManagedObjectContext>& context() const { return context_; }
  void setContext(std::shared_ptr<platform::ManagedObjectContext> context) { context_ = std::move(context); }

  // A new blank sharee inserted into the context; the caller sets its fields and its node.
  std::shared_ptr<NTRSharee> createNewSharee();
  // A sharee of the context's model that belongs to no context: it is never saved.
  std::shared_ptr<NTRSharee> createTemporarySharee();
  void deleteSharee(const std::shared_ptr<NTRSharee>& sharee);

  // Every distinct non-empty e-mail address of all sharees in the store (all accounts and notes),
  // sorted ignoring case in the user's locale. Addresses that differ only in letter case are both
  // listed. Nothing when the fetch fails (logged).
  std::optional<std::vector<std::string>> distinctShareeEmails();

 private:
  std::shared_ptr<platform::ManagedObjectContext> context_;
};
