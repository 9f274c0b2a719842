// Switches: an on/off control drawn as a rounded track with a round thumb. A tap toggles it; a drag
// sets it to the side the finger ends on. Either sends value-changed when the value changed;
// setting the value by code sends nothing.
//
// Main thread only. The switch draws with layers of its own (track and thumb); its size is fixed
// at kSwitchSize, which sizeThatFits answers.
#pragma once

#include "platform/ui/control/control.h"

namespace platform::ui {

inline constexpr Size kSwitchSize{51, 31};

class Switch : public Control {
 public:
  explicit Switch(Rect frame = {});

  bool isOn() const { return on_; }
  // `animated` is accepted for callers; the thumb moves at once.
  void setOn(bool on, bool animated = false);

  // The track's colour when on (green by default); nullopt gives the default.
  std::optional<Color> onTintColor() const { return onTint_; }
  void setOnTintColor(std::optional<Color> color);
  std::optional<Color> thumbTintColor() const { return thumbTint_; }
  void setThumbTintColor(std::optional<Color> color);

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override { return kSwitchSize; }
  void layoutSubviews() override;

  bool beginTracking(const Touch& touch, const Event* event) override;
  void endTracking(const Touch* touch, const Event* event) override;
  std::optional<std::string> accessibilityValue() const override;

 protected:
  void controlStateDidChange() override;

 private:
  void applyLook();

  std::shared_ptr<Layer> thumb_;
  std::optional<Color> onTint_;
  std::optional<Color> thumbTint_;
  Point trackingStart_;
  bool on_ = false;
};

}  // namespace platform::ui
