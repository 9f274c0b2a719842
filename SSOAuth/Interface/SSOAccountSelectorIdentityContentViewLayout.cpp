// The account selector row's layout: the accessory at the trailing edge, the texts beside it, and
// the three lines of a row with an annotation centred as one block.
#include <cmath>
#include <typeinfo>

#include "SSOAuth/Interface/SSOAccountSelectorIdentityContentView.h"
#include "uikit/Core/ZANRTLUtils.h"

using platform::ui::Rect;

namespace {

// The check mark sits closer to the edge than the switch and the remove button.
constexpr double kCheckmarkRightInsetReduction = 2;

}  // namespace

Rect SSOAccountSelectorIdentityContentView::frameForAccessoryView(const platform::ui::View& accessory) const {
  // With no padding, zero insets are used. Worked example: bounds 320 wide, right padding 16, a
  // switch 51 wide: the area ends at 304, so x = 253. The check mark's right padding becomes 14,
  // so its area ends at 306 and a 24-wide mark gets x = 282. In an area 56 high, a 24-high
  // accessory gets y = minY + 16.
  auto padding = textViewClass().padding().value_or(platform::ui::EdgeInsets{});
  if (&accessory == checkedView_.get()) padding.right -= kCheckmarkRightInsetReduction;
  const Rect area = bounds().insetBy(padding);
  const auto size = accessory.bounds().size;
  const double x = area.maxX() - size.width;
  const double y = area.minY() + std::floor((area.height() - size.height) / 2);
  return {x, y, size.width, size.height};
}

// Remove mode wins over the switch, and the switch wins over the check mark; a row that is not
// chosen in single selection frees the full width for its texts.
const platform::ui::View* SSOAccountSelectorIdentityContentView::shownAccessory() const {
  const auto& row = accountSelectorIdentityObject_;
  if (!row) return nullptr;
  if (row->isEditing()) return removeButton_.get();
  if (row->usesSwitchForSelection()) return selectedSwitch_.get();
  if (row->isSelected()) return checkedView_.get();
  return nullptr;
}

Rect SSOAccountSelectorIdentityContentView::boundsForText() const {
  Rect text = SSOIdentityContentView::boundsForText();
  const auto* accessory = shownAccessory();
  if (!accessory) return text;
  const double right = textViewClass().padding().value_or(platform::ui::EdgeInsets{}).right;
  // Example: text 200 wide, switch 51 wide, right padding 16 gives 133. A width that would fall
  // below zero is held at 0.
  return {text.minX(), text.minY(), std::max(0.0, text.width() - accessory->frame().width() - right), text.height()};
}

void SSOAccountSelectorIdentityContentView::layoutSubviews() {
  SSOIdentityContentView::layoutSubviews();
  const std::initializer_list<platform::ui::View*> accessories = {removeButton_.get(), checkedView_.get(),
                                                                  selectedSwitch_.get()};
  // All three accessories are placed, whether shown or not, so whichever one
  // updateAccessoryViewVisibility adds next already sits in the right place.
  for (platform::ui::View* accessory : accessories) accessory->setFrame(frameForAccessoryView(*accessory));

  const auto& subText = subDetailTextLabel_->text();
  if (!subText || subText->empty()) {
    subDetailTextLabel_->setFrame({});
  } else {
    const Rect text = boundsForText();
    const double t = textLabel()->frame().height();
    const double d = detailTextLabel()->frame().height();
    const double g = textViewClass().verticalDistanceBetweenLabelsFromObject(object().get());
    // The annotation line counts as tall as the e-mail line.
    const double block = d > 0 ? t + 2 * d + 2 * g : t + 2 * d;
    const double top = text.minY() + std::floor((text.height() - block) / 2);
    textLabel()->setFrame({text.minX(), top, text.width(), t});
    const double detailTop = top + t + (d > 0 ? g : 0);
    detailTextLabel()->setFrame({text.minX(), detailTop, text.width(), d});
    subDetailTextLabel_->setFrame({text.minX(), detailTop + d, text.width(), d > 0 ? d + 2 * g : d});
  }
  // The right-to-left relayout runs only when the object is exactly this class, not a subclass of
  // it.
  if (typeid(*this) == typeid(SSOAccountSelectorIdentityContentView)) zan_relayoutSubviewsForRTL(*this);
}
