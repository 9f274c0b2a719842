// The link of one top-level node to one label.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/date.h"
#include "platform/store/managed_object.h"

class NTRTopLevelNode;

class NTRNodeLabel : public platform::ManagedObject {
 public:
  std::optional<std::string> labelId() const { return stringValue("labelId"); }
  void setLabelId(std::optional<std::string> v) { setValue("labelId", std::move(v)); }
  // The empty date while the link exists.
  std::optional<platform::Date> timeDeleted() const { return dateValue("timeDeleted"); }
  void setTimeDeleted(std::optional<platform::Date> v) { setValue("timeDeleted", v); }
  std::shared_ptr<NTRTopLevelNode> node() const;
  void setNode(const std::shared_ptr<NTRTopLevelNode>& node);
};
