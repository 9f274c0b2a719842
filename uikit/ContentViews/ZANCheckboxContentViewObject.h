// The object of a checkbox row: a text row's title and subtitle with a checked state, the caller's
// id of the row, the box's colour and side. The object is the source of truth: a change of state
// sets its accessibility hint and selected trait and tells its delegate (the view that shows it,
// while one does), which animates the box or shows it at once.
//
// Main thread only. The delegate is held weakly; the colour group is owned.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "uikit/ContentViews/ZANTextContentViewObject.h"
#include "uikit/Core/KRVColorGroup.h"

class ZANCheckboxContentViewObject;

class ZANCheckboxContentViewDelegate {
 public:
  virtual ~ZANCheckboxContentViewDelegate() = default;
  // The object's state changed to `checked`; show it, animated or not.
  virtual void checkboxObjectDidUpdateChecked(ZANCheckboxContentViewObject& object, bool checked, bool animated) = 0;
};

class ZANCheckboxContentViewObject : public ZANTextContentViewObject {
 public:
  using Delegate = ZANCheckboxContentViewDelegate;

  // The text row's defaults, then no right-to-left mirroring and the button trait.
  void initWithTitle(std::optional<std::string> title, std::optional<std::string> subtitle,
                     std::optional<Image> image) override;
  using ZANTextContentViewObject::initWithTitle;

  // New objects of class T (this class or a subclass) with the text as title and the detail text
  // as subtitle, then the state (unanimated) and the id.
  template <class T = ZANCheckboxContentViewObject>
  static std::shared_ptr<T> objectWithTextDetailText(std::optional<std::string> text,
                                                     std::optional<std::string> detailText, bool checked,
                                                     std::int64_t elementID) {
    auto object = SubtitleCellObject::objectWithTitle<T>(std::move(text), std::move(detailText));
    object->setChecked(checked);
    object->setElementID(elementID);
    return object;
  }
  template <class T = ZANCheckboxContentViewObject>
  static std::shared_ptr<T> objectWithText(std::optional<std::string> text, bool checked, std::int64_t elementID) {
    return objectWithTextDetailText<T>(std::move(text), std::nullopt, checked, elementID);
  }
  // The same; position 0 puts the box at the leading side, any other at the trailing side.
  template <class T = ZANCheckboxContentViewObject>
  static std::shared_ptr<T> objectWithTextDetailTextPosition(std::optional<std::string> text,
                                                             std::optional<std::string> detailText, bool checked,
                                                             std::int64_t elementID, std::uint64_t position) {
    auto object = objectWithTextDetailText<T>(std::move(text), std::move(detailText), checked, elementID);
    object->setCheckboxIsLeading(position == 0);
    return object;
  }
  template <class T = ZANCheckboxContentViewObject>
  static std::shared_ptr<T> objectWithTextPosition(std::optional<std::string> text, bool checked,
                                                   std::int64_t elementID, std::uint64_t position) {
    return objectWithTextDetailTextPosition<T>(std::move(text), std::nullopt, checked, elementID, position);
  }

  // The checkbox view.
  const ZANContentViewClass& contentViewClass() const override;

  bool isChecked() const { return checked_; }
  // Unanimated.
  void setChecked(bool checked) { setChecked(checked, false); }
  // Nothing when the state does not change. Otherwise: checked, the deselect hint and the selected
  // trait; unchecked, the select hint and no selected trait; then the delegate is told.
  void setChecked(bool checked, bool animated);

  std::int64_t elementID() const { return elementID_; }
  void setElementID(std::int64_t elementID) { elementID_ = elementID; }
  // The box's tint: the brand blue group's regular colour at first.
  const std::optional<Color>& checkboxColor() const { return checkboxColor_; }
  void setCheckboxColor(std::optional<Color> color) { checkboxColor_ = std::move(color); }
  // Setting a group also sets the box's tint to its regular colour.
  const std::shared_ptr<const KRVColorGroup>& colorGroup() const { return colorGroup_; }
  void setColorGroup(std::shared_ptr<const KRVColorGroup> group);
  std::shared_ptr<Delegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<Delegate> delegate) { delegate_ = std::move(delegate); }
  // The box at the leading side (true) or the trailing side (false).
  bool checkboxIsLeading() const { return checkboxIsLeading_; }
  void setCheckboxIsLeading(bool leading) { checkboxIsLeading_ = leading; }
  // 24 by 24 points.
  platform::ui::Size checkboxSize() const { return {24, 24}; }

 private:
  bool checked_ = false;
  std::int64_t elementID_ = 0;
  std::shared_ptr<const KRVColorGroup> colorGroup_ = KRVColorGroup::zantorBlueColors();
  std::optional<Color> checkboxColor_ = colorGroup_ ? colorGroup_->regularColor() : std::nullopt;
  std::weak_ptr<Delegate> delegate_;
  bool checkboxIsLeading_ = false;
};
