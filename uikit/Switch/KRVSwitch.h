// The kit's on/off switch: a 36 by 27 point control holding a thumb track set up as a two-position
// toggle, with a shadowed thumb of radius 10 on a rounded 14-point track. Its colours come from a
// colour group (on) and a light or dark theme (off and disabled). It sends value changed at most
// once per tap or drag, when its state changed; setting the state by code sends nothing. It
// speaks its state to accessibility and answers touches 10.5 points beyond its edges.
//
// Main thread only. Made by switchControl() or make() (a view takes subviews only once a shared
// pointer holds it). The switch owns its thumb track and is the track's delegate.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/control/control.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Switch/KRVThumbTrack.h"

using KRVSwitchTheme = std::uint64_t;
inline constexpr KRVSwitchTheme KRVSwitchThemeLight = 0;
inline constexpr KRVSwitchTheme KRVSwitchThemeDark = 1;

// 36 by 27, whatever size is offered.
platform::ui::Size KRVSwitchSizeThatFits(platform::ui::Size size);

class KRVSwitch : public platform::ui::Control, public KRVThumbTrackDelegate {
 public:
  // A switch of frame (0, 0, 36, 27); with no colour group, the blue group.
  static std::shared_ptr<KRVSwitch> switchControl();
  static std::shared_ptr<KRVSwitch> switchControlWithColorGroup(std::shared_ptr<const KRVColorGroup> colorGroup);
  static std::shared_ptr<KRVSwitch> make(platform::ui::Rect frame, std::shared_ptr<const KRVColorGroup> colorGroup = nullptr);

  bool isOn() const { return on_; }
  void setOn(bool on) { setOn(on, false); }
  // Moves the thumb (animated as asked) without sending value changed.
  void setOn(bool on, bool animated);
  const std::shared_ptr<const KRVColorGroup>& colorGroup() const { return colorGroup_; }
  // Nothing gives the blue group.
  void setColorGroup(std::shared_ptr<const KRVColorGroup> group);
  KRVSwitchTheme theme() const { return theme_; }
  // Off and disabled colours of the light (0) or dark (1) theme; other values change no colour.
  void setTheme(KRVSwitchTheme theme);
  const std::shared_ptr<KRVThumbTrack>& thumbTrack() const { return thumbTrack_; }

  void setEnabled(bool enabled) override;
  platform::ui::Size sizeThatFits(platform::ui::Size size) const override { return KRVSwitchSizeThatFits(size); }
  platform::ui::Size intrinsicContentSize() const override { return KRVSwitchSizeThatFits({}); }
  bool pointInside(platform::ui::Point point) const override;
  void layoutSubviews() override;
  platform::ui::AccessibilityTraits accessibilityTraits() const override { return traits_; }

  // The thumb track's delegate answers.
  void thumbTrackWillJumpToValue(KRVThumbTrack&, double) override;
  void thumbTrackWillAnimateToValue(KRVThumbTrack&, double) override;
  void thumbTrackDidAnimateToValue(KRVThumbTrack&, double) override;

 protected:
  explicit KRVSwitch(platform::ui::Rect frame) : Control(frame) {}
  void commonInitWithColorGroup(std::shared_ptr<const KRVColorGroup> colorGroup);

 private:
  bool toggleStateFromThumbTrack(double value) const;
  void thumbTrackValueChanged();
  void updateAccessibilityValues();

  std::shared_ptr<KRVThumbTrack> thumbTrack_;
  std::shared_ptr<const KRVColorGroup> colorGroup_;
  KRVSwitchTheme theme_ = KRVSwitchThemeLight;
  platform::ui::AccessibilityTraits traits_ = 0;
  bool on_ = false;
};
