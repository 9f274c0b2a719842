// The switch: its thumb track set up as a toggle, its themes, state, events and accessibility.
#include "uikit/Switch/KRVSwitch.h"

#include <algorithm>
#include <typeinfo>

#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Switch/ZANResourcesSwitch.h"

using platform::ui::Color;
using platform::ui::Rect;

// Ignores the offered size, so sizeThatFits and intrinsicContentSize both report the same fixed 36
// by 27.
platform::ui::Size KRVSwitchSizeThatFits(platform::ui::Size) { return {36, 27}; }

std::shared_ptr<KRVSwitch> KRVSwitch::switchControl() { return make({0, 0, 36, 27}); }

std::shared_ptr<KRVSwitch> KRVSwitch::switchControlWithColorGroup(std::shared_ptr<const KRVColorGroup> colorGroup) {
  return make({0, 0, 36, 27}, std::move(colorGroup));
}

std::shared_ptr<KRVSwitch> KRVSwitch::make(Rect frame, std::shared_ptr<const KRVColorGroup> colorGroup) {
  // The constructor is protected, so std::make_shared cannot reach it. The shared pointer must own
  // the object before commonInitWithColorGroup runs, because that method calls shared_from_this.
  std::shared_ptr<KRVSwitch> control(new KRVSwitch(frame));
  control->commonInitWithColorGroup(colorGroup ? std::move(colorGroup) : KRVColorGroup::zantorBlueColors());
  return control;
}

void KRVSwitch::commonInitWithColorGroup(std::shared_ptr<const KRVColorGroup> colorGroup) {
  thumbTrack_ = KRVThumbTrack::make(bounds(), colorGroup);
  addSubview(thumbTrack_);
  // The target is held as std::shared_ptr<void>, while the action lambda captures the raw this
  // pointer.
  std::shared_ptr<void> target = shared_from_this();
  thumbTrack_->addTarget(target, [this](platform::ui::Control&, const platform::ui::Event*) { thumbTrackValueChanged(); },
                         platform::ui::kControlEventValueChanged);

  auto& track = *thumbTrack_;
  // With continuous updates off, a drag does not report while it moves. Only the end of a move can
  // reach thumbTrackValueChanged.
  track.setContinuousUpdateEvents(false);
  track.setTrackHeight(14);
  track.setThumbRadius(10);
  track.setTrackEndsAreRounded(true);
  track.setInterpolateOnOffColors(true);
  // Two discrete values make every setValue snap to the minimum or the maximum.
  track.setNumDiscreteValues(2);
  track.thumbView()->setBorderWidth(0);
  track.thumbView()->setHasShadow(true);
  track.setPanningAllowedOnEntireControl(true);
  track.setTapsAllowedOnThumb(true);
  track.setShouldDisplayInk(false);
  // The delegate is stored as a weak pointer, so the switch and its owned track do not keep each
  // other alive.
  track.setDelegate(std::static_pointer_cast<KRVSwitch>(shared_from_this()));

  setTheme(KRVSwitchThemeLight);
  setOn(false);
  setIsAccessibilityElement(true);
  // Assigning replaces any NotEnabled bit that setOn set earlier, so the next line recomputes it.
  traits_ = Control::accessibilityTraits() | platform::ui::kAccessibilityTraitButton;
  updateAccessibilityValues();
}

void KRVSwitch::setOn(bool on, bool animated) {
  // on_ is set before setValue, so the thumbTrackWillJumpToValue callback already reads the new
  // state.
  on_ = on;
  // userGenerated is false, so the track records the value as dispatched and never reports it.
  // thumbTrackValueChanged is not reached from here.
  thumbTrack_->setValue(on ? thumbTrack_->maximumValue() : thumbTrack_->minimumValue(), animated, false, {});
  updateAccessibilityValues();
}

void KRVSwitch::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  // The guard lets this run while thumbTrack_ is still null, as it is before
  // commonInitWithColorGroup.
  if (thumbTrack_) thumbTrack_->setEnabled(enabled);
  updateAccessibilityValues();
}

void KRVSwitch::setColorGroup(std::shared_ptr<const KRVColorGroup> group) {
  colorGroup_ = group ? std::move(group) : KRVColorGroup::zantorBlueColors();
  thumbTrack_->setColorGroup(colorGroup_);
}

// Only the off and disabled colours change here; the on colours stay those of the colour group.
void KRVSwitch::setTheme(KRVSwitchTheme theme) {
  theme_ = theme;
  const auto grey = KRVColorGroup::greyColors();
  if (theme == KRVSwitchThemeLight) {
    thumbTrack_->setThumbOffColor(grey->colorWithTone(0));
    thumbTrack_->setTrackOffColor(Color{0, 0, 0, 0.26});
    thumbTrack_->setThumbDisabledColor(grey->colorWithTone(4));
    thumbTrack_->setTrackDisabledColor(Color{0, 0, 0, 0.12});
  } else if (theme == KRVSwitchThemeDark) {
    thumbTrack_->setThumbOffColor(grey->colorWithTone(4));
    thumbTrack_->setTrackOffColor(Color::white(1, 0.30));
    thumbTrack_->setThumbDisabledColor(grey->colorWithTone(8));
    thumbTrack_->setTrackDisabledColor(Color::white(1, 0.10));
  }
}

bool KRVSwitch::toggleStateFromThumbTrack(double value) const {
  // The state is on from the midpoint of the range upward. With 0 to 1, a value of 0.5 is on and
  // 0.49 is off.
  return (thumbTrack_->minimumValue() + thumbTrack_->maximumValue()) / 2 <= value;
}

void KRVSwitch::thumbTrackValueChanged() {
  const bool state = toggleStateFromThumbTrack(thumbTrack_->value());
  // A drag that ends in the state it began in sends no value changed event.
  if (state != on_) {
    on_ = state;
    sendActions(platform::ui::kControlEventValueChanged, nullptr);
  }
  updateAccessibilityValues();
}

// The accessibility value is refreshed before the move. For code changes, on_ already holds the
// new state at this point.
void KRVSwitch::thumbTrackWillJumpToValue(KRVThumbTrack&, double) { updateAccessibilityValues(); }

// The UpdatesFrequently trait is set only while the thumb is animating and is cleared again when
// the animation ends.
void KRVSwitch::thumbTrackWillAnimateToValue(KRVThumbTrack&, double) {
  traits_ |= platform::ui::kAccessibilityTraitUpdatesFrequently;
}

void KRVSwitch::thumbTrackDidAnimateToValue(KRVThumbTrack&, double) {
  traits_ &= ~platform::ui::kAccessibilityTraitUpdatesFrequently;
}

void KRVSwitch::updateAccessibilityValues() {
  setAccessibilityValue(on_ ? ZANResourcesSwitch::switchA11yLabelOnString() : ZANResourcesSwitch::switchA11yLabelOffString());
  // When disabled, the switch drops its hint and adds the NotEnabled trait. Enabling reverses
  // both.
  if (!isEnabled()) {
    traits_ |= platform::ui::kAccessibilityTraitNotEnabled;
    setAccessibilityHint(std::nullopt);
  } else {
    traits_ &= ~platform::ui::kAccessibilityTraitNotEnabled;
    setAccessibilityHint(ZANResourcesSwitch::switchA11yHintString());
  }
}

// With the 27-point height, the touch area grows by 10.5 points on every side, giving 57 by 48.
bool KRVSwitch::pointInside(platform::ui::Point point) const { return KRVTouchAreaForBounds(bounds()).contains(point); }

void KRVSwitch::layoutSubviews() {
  // Mirroring is skipped for subclasses, since typeid matches only the exact KRVSwitch type.
  Control::layoutSubviews();
  // A subclass mirrors itself as it sees fit.
  if (typeid(*this) == typeid(KRVSwitch)) zan_flipViewForRTL(*this);
}
