// The chevron's image and its turn.
#include "uikit/Panel/SideView/ZANSideViewChevronButton.h"

#include <numbers>

#include "platform/ui/animation/layer_animations.h"
#include "uikit/Panel/ZANResourcesPanel.h"

std::shared_ptr<ZANSideViewChevronButton> ZANSideViewChevronButton::chevronButton() {
  // A zero frame and a null group; the caller places and sizes the button.
  auto button = std::make_shared<ZANSideViewChevronButton>(platform::ui::Rect{}, nullptr, KRVButtonShapeFloating);
  button->finishSetUp();
  return button;
}

ZANSideViewChevronButton::ZANSideViewChevronButton(platform::ui::Rect frame, Group group, KRVButtonShape shape)
    : KRVButton(frame, std::move(group), shape) {
  setImage(ZANResourcesPanel::panelCarouselChevron(), platform::ui::kControlStateNormal);
  setAdjustsImageWhenDisabled(false);
  setContentEdgeInsets({});
}

void ZANSideViewChevronButton::setSelected(bool selected) {
  KRVButton::setSelected(selected);
  // Disabled while it turns; animationDidStop enables it again.
  setEnabled(false);
  constexpr double pi = std::numbers::pi;
  platform::ui::KeyframeAnimation rotation("transform.rotation.z");
  rotation.setDuration(kZANChevronRotationDuration);
  rotation.setKeyTimes({0, 0.7, 1});
  rotation.setCalculationMode(platform::ui::CalculationMode::Cubic);
  // The arrow overshoots and settles: selecting goes from 0 to -1.1π at 0.7 of the run (0.14 s of
  // 0.2 s), then back to -π. Deselecting goes from -π past zero to 0.1π, then to 0.
  rotation.setValues(selected ? std::vector<platform::ui::AnimatableValue>{0.0, -1.1 * pi, -pi}
                              : std::vector<platform::ui::AnimatableValue>{-pi, 0.1 * pi, 0.0});
  rotation.setFillMode(platform::ui::FillMode::Forwards);
  // Forwards fill with no removal keeps the last angle on the layer after the run ends.
  rotation.setRemovedOnCompletion(false);
  if (auto self = std::dynamic_pointer_cast<ZANSideViewChevronButton>(weak_from_this().lock())) rotation.setDelegate(self);
  platform::ui::LayerAnimations::of(*imageView()->layer()).addAnimation(rotation, kZANChevronRotationAnimationKey);
}

// Enables the button whether the run finished or was cut short.
void ZANSideViewChevronButton::animationDidStop(const platform::ui::Animation&, bool) { setEnabled(true); }
