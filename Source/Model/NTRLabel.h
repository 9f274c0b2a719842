// A user label of an account. Labels merged into it keep their ids in `mergedLabelIds`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/date.h"
#include "platform/store/managed_object.h"

class NTRAccount;

class NTRLabel : public platform::ManagedObject {
 public:
  std::optional<std::string> labelId() const { return stringValue("labelId"); }
  void setLabelId(std::optional<std::string> v) { setValue("labelId", std::move(v)); }
  std::optional<std::string> name() const { return stringValue("name"); }
  void setName(std::optional<std::string> v) { setValue("name", std::move(v)); }
  // The server's revision of the label.
  std::optional<std::int64_t> baseVersion() const { return integerValue("baseVersion"); }
  void setBaseVersion(std::optional<std::int64_t> v) { setValue("baseVersion", v); }
  // Ids joined with kMergedIdsSeparator.
  std::optional<std::string> mergedLabelIds() const { return stringValue("mergedLabelIds"); }
  void setMergedLabelIds(std::optional<std::string> v) { setValue("mergedLabelIds", std::move(v)); }
  std::optional<platform::Date> timeCreated() const { return dateValue("timeCreated"); }
  void setTimeCreated(std::optional<platform::Date> v) { setValue("timeCreated", v); }
  std::optional<platform::Date> timeUserEdited() const { return dateValue("timeUserEdited"); }
  void setTimeUserEdited(std::optional<platform::Date> v) { setValue("timeUserEdited", v); }
  std::optional<platform::Date> timeLastUsed() const { return dateValue("timeLastUsed"); }
  void setTimeLastUsed(std::optional<platform::Date> v) { setValue("timeLastUsed", v); }
  // The empty date while the label exists.
  std::optional<platform::Date> timeDeleted() const { return dateValue("timeDeleted"); }
  void setTimeDeleted(std::optional<platform::Date> v) { setValue("timeDeleted", v); }
  // The empty date when never merged.
  std::optional<platform::Date> timeMerged() const { return dateValue("timeMerged"); }
  void setTimeMerged(std::optional<platform::Date> v) { setValue("timeMerged", v); }
  std::shared_ptr<NTRAccount> account() const;
  void setAccount(const std::shared_ptr<NTRAccount>& account);

  // A new random upper-case UUID as `labelId`; created, last used and edited now (three readings
  // of the clock); not deleted and never merged (the empty date).
  void initializeNewLabel();

  // `mergedLabelIds` split at the separator; nothing when the field is absent, one empty id for an
  // empty field.
  std::optional<std::vector<std::string>> mergedIdsArray() const;
};
