// One item of a list; a note's body is its single item.
#pragma once

#include <optional>
#include <string>

#include "Source/Model/NTRNode.h"

class NTRListItem : public NTRNode {
 public:
  std::optional<std::string> text() const { return stringValue("text"); }
  void setText(std::optional<std::string> v) { setValue("text", std::move(v)); }
  std::optional<bool> checked() const { return boolValue("checked"); }
  void setChecked(std::optional<bool> v) { setValue("checked", v); }
  // The server's competing text while the item is in a merge conflict.
  std::optional<std::string> mergeConflictText() const { return stringValue("mergeConflictText"); }
  void setMergeConflictText(std::optional<std::string> v) { setValue("mergeConflictText", std::move(v)); }
};
