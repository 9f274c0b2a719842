/*
 * Serves as the button bar's default source of views. For each item it either hands back the
 * item's custom view, which it first moves into an associated slot on the item while leaving a
 * ZANButtonBarSandbagView in the item's place, or it builds a ZANButtonBarButton from the item's
 * title, image, tint, tag, colours and per-state attributes. The content insets of a built button
 * depend on whether it shows a title or an image, on its first or last place in the bar, on the
 * layout direction and on a kit item's own insets. Taps reach the bar through a weak reference.
 * The static updateButton overloads let the bar apply an item's per-state appearance again after
 * its title changes.
 */
#include "uikit/NavigationBar/ZANBarButtonItemBuilder.h"

#include "platform/base/assert.h"
#include "uikit/Core/ZANUIBarButtonItem.h"
#include "uikit/Core/ZANUtils.h"

using platform::ui::BarButtonItem;
using platform::ui::EdgeInsets;
using platform::ui::View;

namespace {

// Only the address of this constant is used, as the association key; its value plays no part.
const char kZanheaderCustomViewKey = 0;

}  // namespace

std::shared_ptr<View> zanheader_customView(const BarButtonItem& item) {
  return item.associatedObject<View>(&kZanheaderCustomViewKey);
}

void zanheader_setCustomView(BarButtonItem& item, std::shared_ptr<View> view) {
  // The item retains the view it keeps, so the taken view lives as long as the item does.
  item.setAssociatedObject(&kZanheaderCustomViewKey, std::move(view), platform::ui::AssociationPolicy::Retain);
}

void ZANBarButtonItemBuilder::transferCustomViewOwnershipForBarButtonItem(BarButtonItem& item) {
  auto view = item.customView();
  // Returning early on a placeholder makes a second call harmless. Worked case: the first call
  // moves view V into the slot and installs a placeholder; the second call sees the placeholder
  // and leaves V in the slot.
  if (!view || dynamic_cast<ZANButtonBarSandbagView*>(view.get())) return;
  zanheader_setCustomView(item, view);
  item.setCustomView(std::make_shared<ZANButtonBarSandbagView>());
}

std::shared_ptr<View> ZANBarButtonItemBuilder::buttonBar(ZANButtonBar& buttonBar, const std::shared_ptr<BarButtonItem>& item,
                                                         ZANButtonBarLayoutHints layoutHints) {
  using namespace platform::ui;
  if (!item) return nullptr;
  transferCustomViewOwnershipForBarButtonItem(*item);
  // Once a view has been taken, it is the one returned on every later call.
  if (auto taken = zanheader_customView(*item)) return taken;
  // Reached only when the item's custom view is a placeholder and nothing is kept in the slot, so
  // the placeholder itself is returned.
  if (item->customView()) return item->customView();

  auto button = ZANButtonBarButton::make();
  button->setDisabledAlpha(0.7);
  button->setShouldRaiseOnTouch(false);
  button->inkView()->setFillsBackgroundOnSpread(false);
  button->inkView()->setClipsRippleToBounds(false);
  button->setExclusiveTouch(true);
  if (item->title()) button->setTitle(item->title(), kControlStateNormal);
  if (item->image()) button->setImage(item->image(), kControlStateNormal);
  if (item->tintColor()) button->setTintColor(item->tintColor());
  button->setTag(item->tag());
  updateTextColorForButton(*button);
  updateUnderlyingColorForButton(*button);
  updateButton(*button, *item, BarMetrics::Default);
  // The bar must be owned by a shared_ptr (ZANButtonBar::make does this) for shared_from_this to
  // work. The weak capture means a tap after the bar is gone does nothing.
  std::weak_ptr<ZANButtonBar> bar = std::static_pointer_cast<ZANButtonBar>(buttonBar.shared_from_this());
  button->addTarget(buttonBar.shared_from_this(),
                    [bar](Control& sender, const Event* event) {
                      if (auto owner = bar.lock()) owner->didTapButton(sender, event);
                    },
                    kControlEventTouchUpInside);

  const bool rightToLeft = buttonBar.layoutDirection() == ZANLayoutDirection::RightToLeft;
  EdgeInsets insets;
  const auto title = button->currentTitle();
  if (title && !title->empty()) {
    insets = kTextOnlyButtonInset;
  } else if (button->currentImage()) {
    insets = kImageOnlyButtonInset;
    // Example: on a phone, the first image button in left-to-right gets left 12 + 4 = 16 and right
    // 12. A sole button gets 16 on both sides. In right-to-left, the first button's extra goes on
    // the right instead.
    const double extra = ZANIsPad() ? 12 : 4;
    if (layoutHints & ZANButtonBarLayoutHintsIsFirstButton) (rightToLeft ? insets.right : insets.left) += extra;
    if (layoutHints & ZANButtonBarLayoutHintsIsLastButton) (rightToLeft ? insets.left : insets.right) += extra;
  } else {
    PLATFORM_ASSERT(false, "No button title or image");
  }
  // A kit item's layout insets are added on top; its left and right swap in right-to-left so they
  // keep their meaning on screen.
  if (const auto* kitItem = dynamic_cast<const ZANUIBarButtonItem*>(item.get())) {
    const EdgeInsets& extra = kitItem->layoutInsets();
    insets.top += extra.top;
    insets.bottom += extra.bottom;
    insets.left += rightToLeft ? extra.right : extra.left;
    insets.right += rightToLeft ? extra.left : extra.right;
  }
  button->setContentEdgeInsets(insets);

  button->setEnabled(item->isEnabled());
  button->setAccessibilityLabel(item->accessibilityLabel());
  button->setAccessibilityHint(item->accessibilityHint());
  button->setAccessibilityValue(item->accessibilityValue());
  button->setAccessibilityIdentifier(item->accessibilityIdentifier());
  return button;
}

void ZANBarButtonItemBuilder::updateTextColorForButton(KRVButton& button) const {
  button.setCustomTitleColor(buttonTitleColor_);
  // The highlighted title is always half-white, whatever custom title colour is set.
  button.setTitleColor(platform::ui::Color::white(0.5), platform::ui::kControlStateHighlighted);
}

void ZANBarButtonItemBuilder::updateUnderlyingColorForButton(KRVButton& button) const {
  button.setUnderlyingColor(buttonUnderlyingColor_);
}

void ZANBarButtonItemBuilder::updateButton(KRVButton& button, const BarButtonItem& item,
                                           platform::ui::BarMetrics barMetrics) {
  using namespace platform::ui;
  // The three states in turn; a state without attributes or a background image leaves the button's
  // existing settings as they are.
  for (ControlState state : {kControlStateNormal, kControlStateHighlighted, kControlStateDisabled})
    updateButton(button, item, state, barMetrics);
}

void ZANBarButtonItemBuilder::updateButton(KRVButton& button, const BarButtonItem& item, platform::ui::ControlState state,
                                           platform::ui::BarMetrics barMetrics) {
  // The platform's buttons take attributed titles; empty attributes change nothing.
  const auto attributes = item.titleTextAttributes(state);
  if (attributes && *attributes != platform::ui::TextAttributes{})
    button.setAttributedTitle(platform::ui::AttributedString(item.title().value_or(""), *attributes), state);
  if (auto background = item.backgroundImage(state, barMetrics)) button.setBackgroundImage(std::move(background), state);
}
