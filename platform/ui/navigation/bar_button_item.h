// Bar button items: the buttons a navigation bar shows for a navigation item, described by a title,
// an image (with a landscape variant), or a custom view, with target-action, enabled state, tint,
// style, width, the titles it may show (for sizing), accessibility texts, and per control state the
// title's text attributes and a background image (per bar metrics), which the bar that shows the
// item applies to its button.
//
// Main thread only. Items are held by std::shared_ptr; an item holds its custom view strongly and its
// target weakly: the action runs only while the target lives (an item made without a target runs its
// action on its own).
//
// Observable (key-value observing), each announced once per change: "title", "image",
// "landscapeImagePhone", "customView", "enabled", "tintColor", "style", "width", "possibleTitles",
// "accessibilityLabel", "accessibilityValue", "accessibilityHint", and (read-only, announced whatever
// the state that changed) "titleTextAttributes" and "backgroundImage".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/ui/control/control.h"
#include "platform/ui/geometry/color.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/observe/observable_object.h"
#include "platform/ui/text/text_attributes.h"

namespace platform::ui {

class View;

// Numbered as the platform numbers them.
enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };
// The bar's height class an appearance is meant for.
enum class BarMetrics { Default = 0, Compact = 1, DefaultPrompt = 101, CompactPrompt = 102 };
enum class BarButtonSystemItem {
  Done = 0, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Compose, Reply, Action, Organize, Bookmarks,
  Search, Refresh, Stop, Camera, Trash, Play, Pause, Rewind, FastForward, Undo, Redo,
};

class BarButtonItem : public ObservableObject {
 public:
  using Action = std::function<void(const std::shared_ptr<BarButtonItem>& sender)>;

  BarButtonItem();
  // A titled or image item with its style and action; `target` (may be empty) guards the action.
  static std::shared_ptr<BarButtonItem> withTitle(std::optional<std::string> title, BarButtonItemStyle style,
                                                  std::weak_ptr<void> target = {}, Action action = {});
  static std::shared_ptr<BarButtonItem> withImage(std::optional<UiImage> image, BarButtonItemStyle style,
                                                  std::weak_ptr<void> target = {}, Action action = {});
  static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
  // A system item: its English title ("Done", "Cancel", ...; spaces have none), Done in the done style.
  static std::shared_ptr<BarButtonItem> withSystemItem(BarButtonSystemItem item, std::weak_ptr<void> target = {},
                                                       Action action = {});

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title);
  const std::optional<UiImage>& image() const { return image_; }
  void setImage(std::optional<UiImage> image);
  // The image of a phone in landscape; the plain image when unset.
  const std::optional<UiImage>& landscapeImagePhone() const { return landscapeImage_; }
  void setLandscapeImagePhone(std::optional<UiImage> image);
  const std::shared_ptr<View>& customView() const { return customView_; }
  void setCustomView(std::shared_ptr<View> view);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  const std::optional<Color>& tintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> color);
  BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle style);
  // 0: as wide as the content needs.
  double width() const { return width_; }
  void setWidth(double width);
  const std::set<std::string>& possibleTitles() const { return possibleTitles_; }
  void setPossibleTitles(std::set<std::string> titles);
  std::optional<BarButtonSystemItem> systemItem() const { return systemItem_; }

  // Per control state: what was set for exactly that state (no fallback to the normal state);
  // nullopt removes the state's value.
  std::optional<TextAttributes> titleTextAttributes(ControlState state) const;
  void setTitleTextAttributes(std::optional<TextAttributes> attributes, ControlState state);
  std::optional<UiImage> backgroundImage(ControlState state, BarMetrics metrics) const;
  void setBackgroundImage(std::optional<UiImage> image, ControlState state, BarMetrics metrics);
  // What key-value coding reads for "backgroundImage": every image set, by state and metrics.
  struct BackgroundImages {
    std::map<std::pair<ControlState, BarMetrics>, UiImage> images;
  };

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  const std::optional<std::string>& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::optional<std::string> label);
  const std::optional<std::string>& accessibilityValue() const { return accessibilityValue_; }
  void setAccessibilityValue(std::optional<std::string> value);
  const std::optional<std::string>& accessibilityHint() const { return accessibilityHint_; }
  void setAccessibilityHint(std::optional<std::string> hint);
  const std::optional<std::string>& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::optional<std::string> identifier) { accessibilityIdentifier_ = std::move(identifier); }

  // Target-action. An empty target means none (the action stands alone).
  void setTarget(std::weak_ptr<void> target);
  void setAction(Action action) { action_ = std::move(action); }
  bool hasAction() const { return static_cast<bool>(action_); }
  // Runs the action when the item is enabled and its target (if it has one) is alive; false when it
  // did not run.
  bool sendAction();

 private:
  std::optional<std::string> title_;
  std::optional<UiImage> image_;
  std::optional<UiImage> landscapeImage_;
  std::shared_ptr<View> customView_;
  bool enabled_ = true;
  std::optional<Color> tintColor_;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  double width_ = 0;
  std::set<std::string> possibleTitles_;
  std::optional<BarButtonSystemItem> systemItem_;
  std::map<ControlState, TextAttributes> titleTextAttributes_;
  BackgroundImages backgroundImages_;
  int tag_ = 0;
  std::optional<std::string> accessibilityLabel_;
  std::optional<std::string> accessibilityValue_;
  std::optional<std::string> accessibilityHint_;
  std::optional<std::string> accessibilityIdentifier_;
  std::weak_ptr<void> target_;
  bool hasTarget_ = false;
  Action action_;
};

}  // namespace platform::ui
