// The switch row: the text row with a switch at its trailing edge, centred vertically, 13 points
// from the right. A toggle by the user updates the object and tells the object's delegate (or
// calls its block); setting the state by code tells no one. The switch takes the object's colour
// group, state and enabled flag at each update; the row reads as the switch to accessibility.
//
// Main thread only. Made by its class object's makeView() or make(); the view owns its switch and
// holds the object of its last update until prepareForReuse.
#pragma once

#include <memory>

#include "uikit/ContentViews/ZANTextContentView.h"
#include "uikit/Switch/KRVSwitch.h"
#include "uikit/Switch/ZANSwitchContentViewObject.h"

// The switch row's class side: its padding and height leave room for the switch.
class ZANSwitchContentViewClass : public ZANTextContentViewClass {
 public:
  // The switch of a new row; a subclass may supply its own (nothing: a plain switch).
  virtual std::shared_ptr<KRVSwitch> switchControl() const { return KRVSwitch::switchControl(); }
  // The text row's padding with the right inset 13.
  EdgeInsets paddingFromObject(const ZANContentViewObject* object) const override;
  // The text row's height at the width less the switch's 36 points.
  std::optional<double> heightForObject(const ZANContentViewObject& object, double width) const override;
};

class ZANSwitchContentView : public ZANTextContentView {
 public:
  static const ZANSwitchContentViewClass& viewClass();
  static std::shared_ptr<ZANSwitchContentView> make(platform::ui::Rect frame);

  explicit ZANSwitchContentView(platform::ui::Rect frame) : ZANTextContentView(frame) {}
  const ZANTextContentViewClass& textViewClass() const override { return viewClass(); }
  // The class object as the switch row's.
  virtual const ZANSwitchContentViewClass& switchViewClass() const { return viewClass(); }

  const std::shared_ptr<KRVSwitch>& switchControl() const { return switchControl_; }
  // The object of the last update when it is a switch object.
  std::shared_ptr<ZANSwitchContentViewObject> switchObject() const;

  void initWithFrame() override;
  void updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) override;
  // Forgets the object (which forgets the view), the identifiers and the switch's label; the
  // switch is enabled again.
  void prepareForReuse() override;
  void layoutSubviews() override;
  // The text bounds less the switch and its margin.
  platform::ui::Rect boundsForText() const override;

  // The switch (animated as asked) and the object's state; no one is told.
  void setOn(bool on, bool animated);
  void setSwitchEnabled(bool enabled);
  // The user toggled the switch.
  void switched();
  // Called with the state shown whenever it changes; does nothing here.
  virtual void updateSwitch(bool on);

  std::optional<std::string> accessibilityValue() const override;
  std::optional<std::string> accessibilityHint() const override;
  platform::ui::AccessibilityTraits accessibilityTraits() const override;
  platform::ui::Point accessibilityActivationPoint() const override;

 private:
  std::shared_ptr<KRVSwitch> switchControl_;
};
