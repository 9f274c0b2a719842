// The object of a switch row: a title, an optional subtitle and the state of the trailing switch,
// with the caller's id of the row. The user's toggles reach the caller through the delegate, or
// through the block when the delegate does not take them; the object's state follows every toggle
// either way. Switch rows do not mirror for right-to-left layout.
//
// Main thread only. The delegate and the view that shows the object are held weakly; the block
// and the colour group are owned.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "uikit/ContentViews/ZANTextContentViewObject.h"
#include "uikit/Core/KRVColorGroup.h"

class ZANSwitchContentView;
class ZANSwitchContentViewObject;

class ZANSwitchContentViewDelegate {
 public:
  virtual ~ZANSwitchContentViewDelegate() = default;
  // Told the switch's new state after the user toggled it; false when not implemented (the
  // object's block is called instead).
  virtual bool switchObjectDidUpdateSwitch(ZANSwitchContentViewObject&, bool) { return false; }
};

class ZANSwitchContentViewObject : public ZANTextContentViewObject {
 public:
  // Called with the object, its element id and its new state.
  using SwitchBlock = std::function<void(ZANSwitchContentViewObject& object, std::int64_t elementID, bool on)>;
  using Delegate = ZANSwitchContentViewDelegate;

  // The text row's defaults, the switch enabled, no right-to-left mirroring.
  void initWithTitle(std::optional<std::string> title, std::optional<std::string> subtitle,
                     std::optional<Image> image) override;
  using ZANTextContentViewObject::initWithTitle;

  // New objects of class T (this class or a subclass) with the text as title, the detail text as
  // subtitle and no image; then the delegate or block, the state and the element id (and the
  // colour group).
  template <class T = ZANSwitchContentViewObject>
  static std::shared_ptr<T> switchObjectWithText(std::optional<std::string> text, std::optional<std::string> detailText,
                                                 bool on, std::int64_t elementID, std::weak_ptr<Delegate> delegate) {
    auto object = make<T>(std::move(text), std::move(detailText), on, elementID);
    object->setDelegate(std::move(delegate));
    return object;
  }
  template <class T = ZANSwitchContentViewObject>
  static std::shared_ptr<T> switchObjectWithText(std::optional<std::string> text, bool on, std::int64_t elementID,
                                                 std::weak_ptr<Delegate> delegate) {
    return switchObjectWithText<T>(std::move(text), std::nullopt, on, elementID, std::move(delegate));
  }
  template <class T = ZANSwitchContentViewObject>
  static std::shared_ptr<T> switchObjectWithText(std::optional<std::string> text, std::optional<std::string> detailText,
                                                 bool on, std::int64_t elementID, SwitchBlock switchBlock) {
    auto object = make<T>(std::move(text), std::move(detailText), on, elementID);
    object->setSwitchBlock(std::move(switchBlock));
    return object;
  }
  template <class T = ZANSwitchContentViewObject>
  static std::shared_ptr<T> switchObjectWithText(std::optional<std::string> text, bool on, std::int64_t elementID,
                                                 SwitchBlock switchBlock) {
    return switchObjectWithText<T>(std::move(text), std::nullopt, on, elementID, std::move(switchBlock));
  }
  // The same with a colour group for the switch.
  template <class T = ZANSwitchContentViewObject, class Receiver>
  static std::shared_ptr<T> switchObjectWithTextColorGroup(std::optional<std::string> text,
                                                           std::optional<std::string> detailText,
                                                           std::shared_ptr<const KRVColorGroup> colorGroup, bool on,
                                                           std::int64_t elementID, Receiver receiver) {
    auto object = switchObjectWithText<T>(std::move(text), std::move(detailText), on, elementID, std::move(receiver));
    object->setColorGroup(std::move(colorGroup));
    return object;
  }
  template <class T = ZANSwitchContentViewObject, class Receiver>
  static std::shared_ptr<T> switchObjectWithTextColorGroup(std::optional<std::string> text,
                                                           std::shared_ptr<const KRVColorGroup> colorGroup, bool on,
                                                           std::int64_t elementID, Receiver receiver) {
    return switchObjectWithTextColorGroup<T>(std::move(text), std::nullopt, std::move(colorGroup), on, elementID,
                                             std::move(receiver));
  }

  // The switch row view.
  const ZANContentViewClass& contentViewClass() const override;
  // The row's enabled state and the switch's together.
  void setEnabled(bool enabled) override;

  bool isOn() const { return on_; }
  void setOn(bool on) { on_ = on; }
  bool isSwitchEnabled() const { return switchEnabled_; }
  void setSwitchEnabled(bool enabled) { switchEnabled_ = enabled; }
  std::int64_t elementID() const { return elementID_; }
  void setElementID(std::int64_t elementID) { elementID_ = elementID; }
  std::shared_ptr<Delegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<Delegate> delegate) { delegate_ = std::move(delegate); }
  const SwitchBlock& switchBlock() const { return switchBlock_; }
  void setSwitchBlock(SwitchBlock block) { switchBlock_ = std::move(block); }
  // The view that shows the object now, if any.
  std::shared_ptr<ZANSwitchContentView> switchContentView() const { return switchContentView_.lock(); }
  void setSwitchContentView(const std::shared_ptr<ZANSwitchContentView>& view) { switchContentView_ = view; }
  // Nothing lets the switch take the blue group.
  const std::shared_ptr<const KRVColorGroup>& colorGroup() const { return colorGroup_; }
  void setColorGroup(std::shared_ptr<const KRVColorGroup> group) { colorGroup_ = std::move(group); }

 private:
  template <class T>
  static std::shared_ptr<T> make(std::optional<std::string> text, std::optional<std::string> detailText, bool on,
                                 std::int64_t elementID) {
    auto object = SubtitleCellObject::objectWithTitle<T>(std::move(text), std::move(detailText));
    object->setOn(on);
    object->setElementID(elementID);
    return object;
  }

  bool on_ = false;
  bool switchEnabled_ = true;
  std::int64_t elementID_ = 0;
  std::weak_ptr<Delegate> delegate_;
  SwitchBlock switchBlock_;
  std::weak_ptr<ZANSwitchContentView> switchContentView_;
  std::shared_ptr<const KRVColorGroup> colorGroup_;
};
