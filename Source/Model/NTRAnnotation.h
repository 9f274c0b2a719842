// A web-link or topic annotation that the server attaches to a top-level node.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/date.h"
#include "platform/store/managed_object.h"

// Only declared here; node() and setNode() are defined in NTRModelObjects.cpp.
class NTRTopLevelNode;

// A store entity like the others, so every attribute below can be absent and reads back as nullopt
// when unset.
class NTRAnnotation : public platform::ManagedObject {
 public:
  std::optional<std::string> annotationId() const { return stringValue("annotationId"); }
  void setAnnotationId(std::optional<std::string> v) { setValue("annotationId", std::move(v)); }
  std::optional<std::string> topicCategory() const { return stringValue("topicCategory"); }
  void setTopicCategory(std::optional<std::string> v) { setValue("topicCategory", std::move(v)); }
  std::optional<std::string> webLinkTitle() const { return stringValue("webLinkTitle"); }
  void setWebLinkTitle(std::optional<std::string> v) { setValue("webLinkTitle", std::move(v)); }
  std::optional<std::string> webLinkDescription() const { return stringValue("webLinkDescription"); }
  void setWebLinkDescription(std::optional<std::string> v) { setValue("webLinkDescription", std::move(v)); }
  std::optional<std::string> webLinkURL() const { return stringValue("webLinkURL"); }
  void setWebLinkURL(std::optional<std::string> v) { setValue("webLinkURL", std::move(v)); }
  std::optional<std::string> webLinkImageURL() const { return stringValue("webLinkImageURL"); }
  void setWebLinkImageURL(std::optional<std::string> v) { setValue("webLinkImageURL", std::move(v)); }
  std::optional<std::string> webLinkProvenanceURL() const { return stringValue("webLinkProvenanceURL"); }
  void setWebLinkProvenanceURL(std::optional<std::string> v) { setValue("webLinkProvenanceURL", std::move(v)); }
  // No helper compares this with the empty date, as NTRNode::isNodeDeleted does, so callers read
  // and compare the raw value themselves.
  std::optional<platform::Date> timeDeleted() const { return dateValue("timeDeleted"); }
  void setTimeDeleted(std::optional<platform::Date> v) { setValue("timeDeleted", v); }
  // Reads the to-one "node" relationship and returns it as an NTRTopLevelNode.
  std::shared_ptr<NTRTopLevelNode> node() const;
  // Replaces the to-one "node" relationship; NTRSharee and NTRNodeLabel use the same key for their
  // own node.
  void setNode(const std::shared_ptr<NTRTopLevelNode>& node);
};
