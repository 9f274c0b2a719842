// A person a top-level node is shared with, or its owner.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/store/managed_object.h"

class NTRTopLevelNode;

class NTRSharee : public platform::ManagedObject {
 public:
  std::optional<std::string> email() const { return stringValue("email"); }
  void setEmail(std::optional<std::string> v) { setValue("email", std::move(v)); }
  std::optional<std::string> fullName() const { return stringValue("fullName"); }
  void setFullName(std::optional<std::string> v) { setValue("fullName", std::move(v)); }
  std::optional<std::string> imagePath() const { return stringValue("imagePath"); }
  void setImagePath(std::optional<std::string> v) { setValue("imagePath", std::move(v)); }
  // kShareeRoleOwner or kShareeRoleWriter.
  std::optional<std::string> role() const { return stringValue("role"); }
  void setRole(std::optional<std::string> v) { setValue("role", std::move(v)); }
  // A pending change of the sharing ("WR", "RM", "WR_P", "RM_P"), or absent or empty for none.
  std::optional<std::string> requestType() const { return stringValue("requestType"); }
  void setRequestType(std::optional<std::string> v) { setValue("requestType", std::move(v)); }
  std::shared_ptr<NTRTopLevelNode> node() const;
  void setNode(const std::shared_ptr<NTRTopLevelNode>& node);

  // Whether `requestType` is "RM_P" or "RM".
  bool isRemoveRequested() const;
};
