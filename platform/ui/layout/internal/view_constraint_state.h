// What a view keeps for constraint-based layout, made the first time it is needed: the
// constraints installed on it, its layout guides, its hugging and compression-resistance
// priorities, and, on the root of a tree that has constraints, the tree's layout engine.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/layout/internal/layout_engine.h"
#include "platform/ui/layout/layout_constraint.h"

namespace platform::ui {

struct ViewConstraintState {
  std::vector<std::shared_ptr<LayoutConstraint>> constraints;
  std::vector<std::shared_ptr<LayoutGuide>> guides;
  LayoutPriority hugging[2] = {kLayoutPriorityDefaultLow, kLayoutPriorityDefaultLow};
  LayoutPriority compression[2] = {kLayoutPriorityDefaultHigh, kLayoutPriorityDefaultHigh};
  std::unique_ptr<LayoutEngine> engine;
};

}  // namespace platform::ui
