// A bar button item of the kit: an image, a style, a target and action, an accessibility
// identifier and label, and layout insets that the navigation header and the icon items read to
// place the item's view.
//
// Main thread only. The target is held weakly; the action runs with the item as sender.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/image/ui_image.h"

enum class ZANBarButtonItemStyle { Plain, Bordered, Done };

class ZANUIBarButtonItem {
 public:
  using Action = std::function<void(const std::shared_ptr<void>& target, ZANUIBarButtonItem& sender)>;

  ZANUIBarButtonItem(std::optional<platform::ui::UiImage> image, ZANBarButtonItemStyle style,
                     std::weak_ptr<void> target, Action action);

  const std::optional<platform::ui::UiImage>& image() const { return image_; }
  ZANBarButtonItemStyle style() const { return style_; }
  // Runs the action on the target while the target lives; false when it is gone or there is none.
  bool sendAction();

  const std::optional<std::string>& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::optional<std::string> identifier) { accessibilityIdentifier_ = std::move(identifier); }
  const std::optional<std::string>& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::optional<std::string> label) { accessibilityLabel_ = std::move(label); }
  const platform::ui::EdgeInsets& layoutInsets() const { return layoutInsets_; }
  void setLayoutInsets(const platform::ui::EdgeInsets& insets) { layoutInsets_ = insets; }

 private:
  std::optional<platform::ui::UiImage> image_;
  ZANBarButtonItemStyle style_;
  std::weak_ptr<void> target_;
  Action action_;
  std::optional<std::string> accessibilityIdentifier_;
  std::optional<std::string> accessibilityLabel_;
  platform::ui::EdgeInsets layoutInsets_;
};
