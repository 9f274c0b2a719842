// The account carousel's chevron: a small circular kit button with a white drop-down arrow that
// turns half a turn when selected (the profile list is open) and back when deselected. It stays
// disabled while it turns.
//
// Main thread only. Make it with chevronButton().
#pragma once

#include <memory>

#include "platform/ui/animation/animation.h"
#include "uikit/Core/Buttons/KRVButton.h"

inline constexpr const char* kZANChevronRotationAnimationKey = "ZANChevronRotationAnimationKey";
// How long the chevron turns, in seconds.
inline constexpr double kZANChevronRotationDuration = 0.2;

class ZANSideViewChevronButton : public KRVButton, public platform::ui::AnimationDelegate {
 public:
  // The floating shape in the default grey group, showing the panel's chevron image.
  static std::shared_ptr<ZANSideViewChevronButton> chevronButton();
  ZANSideViewChevronButton(platform::ui::Rect frame, Group group, KRVButtonShape shape);

  // Every call turns the arrow, also when the state does not change.
  void setSelected(bool selected) override;
  void animationDidStop(const platform::ui::Animation& animation, bool finished) override;
};
