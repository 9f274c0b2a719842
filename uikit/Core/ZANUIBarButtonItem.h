// A bar button item of the kit: the platform's bar button item with layout insets, which the
// navigation header and the button bar add to the content insets of the button they make for it
// (the icon items set them where an icon must sit closer to the edge).
//
// Main thread only, like the platform's item: the target is held weakly and the action runs with
// the item as sender.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/navigation/bar_button_item.h"

class ZANUIBarButtonItem : public platform::ui::BarButtonItem {
 public:
  // An image item of `style`; an empty `target` lets the action run on its own.
  static std::shared_ptr<ZANUIBarButtonItem> withImage(std::optional<platform::ui::UiImage> image,
                                                       platform::ui::BarButtonItemStyle style,
                                                       std::weak_ptr<void> target, Action action);

  // Zero by default.
  const platform::ui::EdgeInsets& layoutInsets() const { return layoutInsets_; }
  void setLayoutInsets(const platform::ui::EdgeInsets& insets) { layoutInsets_ = insets; }

 private:
  platform::ui::EdgeInsets layoutInsets_;
};
