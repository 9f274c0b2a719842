// Controls: views that turn touches into actions. A control has a state (normal, highlighted,
// disabled, selected), sends control events (touch down, drags inside and outside, touch up
// inside and outside, cancel, value changed, ...) to the actions of its targets with itself and
// the event, and tracks one touch at a time through begin/continue/end/cancel hooks that
// subclasses override.
//
// While tracking, a touch counts as inside when it is within the control's hit area or within
// kControlTrackingMargin of its bounds, so a finger that slips a little off a small control still
// ends "inside". A disabled control takes no touches; they go to the view beneath it.
//
// Main thread only. Targets are held weakly (an action runs only while its target lives); an
// action added without a target is held by the control.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/touch/event.h"
#include "platform/ui/view/view.h"

namespace platform::ui {

// Control states, combined with |; numbered as the platform numbers them.
using ControlState = unsigned;
inline constexpr ControlState kControlStateNormal = 0;
inline constexpr ControlState kControlStateHighlighted = 1 << 0;
inline constexpr ControlState kControlStateDisabled = 1 << 1;
inline constexpr ControlState kControlStateSelected = 1 << 2;

// Control events, combined with |; numbered as the platform numbers them.
using ControlEvents = std::uint64_t;
inline constexpr ControlEvents kControlEventTouchDown = 1 << 0;
inline constexpr ControlEvents kControlEventTouchDownRepeat = 1 << 1;
inline constexpr ControlEvents kControlEventTouchDragInside = 1 << 2;
inline constexpr ControlEvents kControlEventTouchDragOutside = 1 << 3;
inline constexpr ControlEvents kControlEventTouchDragEnter = 1 << 4;
inline constexpr ControlEvents kControlEventTouchDragExit = 1 << 5;
inline constexpr ControlEvents kControlEventTouchUpInside = 1 << 6;
inline constexpr ControlEvents kControlEventTouchUpOutside = 1 << 7;
inline constexpr ControlEvents kControlEventTouchCancel = 1 << 8;
inline constexpr ControlEvents kControlEventValueChanged = 1 << 12;
inline constexpr ControlEvents kControlEventPrimaryActionTriggered = 1 << 13;
// Editing events of text fields.
inline constexpr ControlEvents kControlEventEditingDidBegin = 1 << 16;
inline constexpr ControlEvents kControlEventEditingChanged = 1 << 17;
inline constexpr ControlEvents kControlEventEditingDidEnd = 1 << 18;
inline constexpr ControlEvents kControlEventEditingDidEndOnExit = 1 << 19;
inline constexpr ControlEvents kControlEventAllTouchEvents = 0x0FFF;
inline constexpr ControlEvents kControlEventAllEditingEvents = 0x000F0000;
inline constexpr ControlEvents kControlEventAllEvents = 0xFFFFFFFF;

inline constexpr double kControlTrackingMargin = 70;  // points around the bounds

// Numbered as the platform numbers them.
enum class ContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class ContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

class Control : public View {
 public:
  // `event` is the touch event that caused the action, or nullptr when code sent it.
  using Action = std::function<void(Control& sender, const Event* event)>;

  explicit Control(Rect frame = {});
  // A control backed by `layer` instead of a plain Layer.
  Control(Rect frame, std::shared_ptr<Layer> layer);

  // --- State ---------------------------------------------------------------------------------
  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  ControlState state() const;

  ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment alignment);
  ContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
  void setContentVerticalAlignment(ContentVerticalAlignment alignment);

  // --- Targets and actions ---------------------------------------------------------------------
  // Adds `action` for `target` on every event in `events`, after the actions already there.
  void addTarget(const std::shared_ptr<void>& target, Action action, ControlEvents events);
  // Takes `events` away from the actions of `target` (nullptr: of every target and of the actions
  // without one); an action left with no event goes.
  void removeTarget(const void* target, ControlEvents events);
  // The events that at least one action listens to.
  ControlEvents allControlEvents() const;
  // Runs the actions of `events` now, as code (no touch event).
  void sendActionsForControlEvents(ControlEvents events);
  // Every action goes through here; a subclass may look at, change or drop it.
  virtual void sendAction(const Action& action, const Event* event);

  // --- Tracking ----------------------------------------------------------------------------------
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }
  // Touch down: whether to go on tracking the touch (yes by default).
  virtual bool beginTracking(const Touch& touch, const Event* event);
  // Each move while tracking: whether to go on (yes by default).
  virtual bool continueTracking(const Touch& touch, const Event* event);
  // The touch lifted while tracking.
  virtual void endTracking(const Touch* touch, const Event* event);
  // The touch was cancelled while tracking.
  virtual void cancelTracking(const Event* event);

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

  std::shared_ptr<View> hitTest(Point point) override;
  AccessibilityTraits accessibilityTraits() const override;

 protected:
  // Runs the actions of `events` for `event`, lowest event bit first, targets in the order added.
  void sendActions(ControlEvents events, const Event* event);
  // Called after enabled, selected or highlighted changed; the default asks for layout.
  virtual void controlStateDidChange();
  // The events sent when a tracked touch lifts inside; a subclass may add the primary action.
  virtual ControlEvents touchUpInsideEvents() const { return kControlEventTouchUpInside; }

 private:
  struct Registration {
    std::weak_ptr<void> target;
    bool ownsAction;
    Action action;
    ControlEvents events;
  };
  bool trackingInside(const Touch& touch) const;
  std::shared_ptr<Touch> trackedIn(const TouchSet& touches) const;

  std::vector<Registration> registrations_;
  std::weak_ptr<Touch> trackedTouch_;
  ContentHorizontalAlignment horizontalAlignment_ = ContentHorizontalAlignment::Center;
  ContentVerticalAlignment verticalAlignment_ = ContentVerticalAlignment::Center;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
};

}  // namespace platform::ui
