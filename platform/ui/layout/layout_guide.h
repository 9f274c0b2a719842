// Layout guides: rectangles that take part in a view's constraints like subviews, without being
// views (no layer, no drawing, no touches). Spacers and alignment boxes are made of them.
//
// Main thread only. A view owns the guides added to it (addLayoutGuide); a guide holds its view
// weakly. Its layoutFrame is in the owning view's bounds space, set by each layout pass.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/geometry/rect.h"

namespace platform::ui {

class View;

class LayoutGuide : public std::enable_shared_from_this<LayoutGuide> {
 public:
  LayoutGuide() = default;
  LayoutGuide(const LayoutGuide&) = delete;
  LayoutGuide& operator=(const LayoutGuide&) = delete;

  std::shared_ptr<View> owningView() const { return owningView_.lock(); }
  // Where the last layout pass put the guide; zero until then.
  Rect layoutFrame() const { return layoutFrame_; }
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

 private:
  friend class View;
  friend class LayoutEngine;

  std::weak_ptr<View> owningView_;
  Rect layoutFrame_;
  std::string identifier_;
};

}  // namespace platform::ui
