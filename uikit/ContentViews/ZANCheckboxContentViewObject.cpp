// The checkbox row object: its defaults and its state changes.
#include "uikit/ContentViews/ZANCheckboxContentViewObject.h"

#include "uikit/ContentViews/ZANCheckboxContentView.h"
#include "uikit/ContentViews/ZANResourcesContentViews.h"

void ZANCheckboxContentViewObject::initWithTitle(std::optional<std::string> title, std::optional<std::string> subtitle,
                                                 std::optional<Image> image) {
  ZANTextContentViewObject::initWithTitle(std::move(title), std::move(subtitle), std::move(image));
  setShouldLayoutForRTL(false);
  // OR-ing keeps the traits the text row's set-up gave, so setChecked later adds or clears only
  // the selected bit on top of them.
  setAccessibilityTraits(accessibilityTraits() | platform::ui::kAccessibilityTraitButton);
}

const ZANContentViewClass& ZANCheckboxContentViewObject::contentViewClass() const {
  return ZANCheckboxContentView::viewClass();
}

void ZANCheckboxContentViewObject::setChecked(bool checked, bool animated) {
  // Repeating the current state returns here, so the hint, traits and delegate are left alone and
  // an animated repeat does not run the box's animation again.
  if (checked == checked_) return;
  checked_ = checked;
  if (checked) {
    setAccessibilityHint(ZANResourcesContentViews::contentViewsCheckBoxDeselectAccessibilityHint());
    setAccessibilityTraits(accessibilityTraits() | platform::ui::kAccessibilityTraitSelected);
  } else {
    setAccessibilityHint(ZANResourcesContentViews::contentViewsCheckBoxSelectAccessibilityHint());
    setAccessibilityTraits(accessibilityTraits() & ~platform::ui::kAccessibilityTraitSelected);
  }
  // The state and traits are stored before the delegate hears, so a view that reads isChecked sees
  // the new state. A delegate that is gone is skipped.
  if (auto delegate = this->delegate()) delegate->checkboxObjectDidUpdateChecked(*this, checked, animated);
}

void ZANCheckboxContentViewObject::setColorGroup(std::shared_ptr<const KRVColorGroup> group) {
  // A null group is stored but leaves the box's tint as it was.
  colorGroup_ = std::move(group);
  if (colorGroup_) checkboxColor_ = colorGroup_->regularColor();
}
