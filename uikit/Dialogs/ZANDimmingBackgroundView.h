// The black layer behind bottom sheets, counted so that a sheet presented from another sheet can
// share it: it leaves the screen when the last sheet using it lets go.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/view/view.h"

class ZANDimmingBackgroundView : public platform::ui::View {
 public:
  explicit ZANDimmingBackgroundView(platform::ui::Rect frame = {});

  std::uint64_t referenceCount() const { return referenceCount_; }
  void addReference() { ++referenceCount_; }
  // Lowers the count; at 0 the view leaves its superview. Never below 0.
  void removeReference();

 private:
  std::uint64_t referenceCount_ = 0;
};
