// The dialog card's actions: adding titled actions and ready-made buttons, styling them, one row
// or a stack, the hairlines, the buttons' sizes and colours, and taps that run an action once.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/image/image_view.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Dialogs/ZANDialogActionButton.h"
#include "uikit/Dialogs/ZANDialogView.h"
#include "uikit/Dialogs/internal/ZANDialogViewRelay.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Button;
using platform::ui::Color;
using platform::ui::EdgeInsets;
using platform::ui::Size;
using platform::ui::View;

namespace {

using Metric = ZANMultiLineViewMetric;
using Elements = std::vector<ZANMultiLineViewElement>;

// Inset at each side of a row or of a button that is not full width;
// shouldLayoutButtonsHorizontally also takes it twice off the card's width.
constexpr double kButtonMargin = 16;
// Height given to sizeThatFits so that a button is measured at its natural height for a fixed
// width.
constexpr double kUnbounded = std::numeric_limits<double>::max();
constexpr platform::ui::ControlState kNormal = platform::ui::kControlStateNormal;

}  // namespace

// Compares every input of a measurement but not `size`, the result, so a cached entry is reused
// only when nothing that could change the measured size has changed.
bool ZANDialogView::MeasuredButton::operator==(const MeasuredButton& o) const {
  return width == o.width && title == o.title && fontName == o.fontName && fontSize == o.fontSize &&
         numberOfLines == o.numberOfLines && contentInsets == o.contentInsets && imageSize == o.imageSize;
}

// --- Adding ---------------------------------------------------------------------------------------

void ZANDialogView::addTitle(const std::string& title, std::optional<platform::ui::UiImage> iconImage,
                             ZANDialogActionStyle style, const char* automationIdentifier,
                             platform::ui::AccessibilityTraits accessibilityTraits, const EdgeInsets& insets,
                             bool showHorizontalDivider, std::function<void()> action) {
  // Uppercase titles only in the dialog layout style; list and other styles keep the title as
  // given.
  auto button = ZANDialogActionButton::flatButton();
  button->setUppercaseTitle(actionLayoutStyle_ == ZANDialogActionLayoutStyleDialog);
  // Title colour: with colorizing, the card's title colour (an unset optional is passed through as
  // is); otherwise red for destructive and the body text colour on white for the button's font for
  // every other style.
  if (colorizeActionButtons_) {
    button->setCustomTitleColor(actionButtonTitleColor_);
  } else if (style == ZANDialogActionStyleDestructive) {
    button->setCustomTitleColor(KRVColorGroup::zantorRedColors()->regularColor());
  } else {
    button->setCustomTitleColor(KRVColorGroup::bodyTextColorOnColor(Color::white(1), button->titleLabel()->font()));
  }
  button->setTitle(title, kNormal);
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::Center);
  // A later setActionButtonOpacity is the only other place this alpha is set.
  button->setAlpha(actionButtonOpacity_);

  // A card shows icons on all its buttons or on none.
  if (showActionImages_) {
    // The first action without an icon turns icons off for good: it clears the images of all
    // earlier buttons, and later icons are skipped. Example: A with icon, B without, C with icon:
    // adding B clears A's image and C never gets one.
    if (!iconImage) {
      showActionImages_ = false;
      for (const auto& earlier : actions_) earlier.button->setImage(std::nullopt, kNormal);
    } else if (colorizeActionButtons_ && actionButtonIconColor_) {
      button->setImage(KRVIcon::tintImage(*iconImage, *actionButtonIconColor_), kNormal);
    } else {
      button->setImage(ZANUtilities::imageByApplyingAlpha(1.0, *iconImage), kNormal);
    }
  }
  // A null identifier leaves the button's identifier untouched.
  if (automationIdentifier) button->setAccessibilityIdentifier(std::string(automationIdentifier));
  // The given traits are added to the button's own, not put in their place.
  button->setAccessibilityTraits(button->accessibilityTraits() | accessibilityTraits);
  button->setIsAccessibilityElement(true);
  // Styled with the card's minimum height and layout style, the caller's insets and no background
  // colour, unlike the member overload, which passes the card's backgroundColor().
  applyDialogButtonStyle(style, *button, shouldWrapButtonsLabels_, insets, minimumActionButtonHeight_, std::nullopt,
                         actionLayoutStyle_);
  // addButton records the action and places the button.
  addButton(button, style, insets, showHorizontalDivider, std::move(action));
}

void ZANDialogView::addTitle(const std::string& title, std::optional<platform::ui::UiImage> iconImage,
                             ZANDialogActionStyle style, const char* automationIdentifier, const EdgeInsets& insets,
                             bool showHorizontalDivider, std::function<void()> action) {
  // Forwards with no extra accessibility traits.
  addTitle(title, std::move(iconImage), style, automationIdentifier, platform::ui::kAccessibilityTraitNone, insets,
           showHorizontalDivider, std::move(action));
}

void ZANDialogView::addTitle(const std::string& title, ZANDialogActionStyle style, const char* automationIdentifier,
                             std::function<void()> action) {
  // Passing no icon turns icons off for the whole card, clearing them on earlier buttons too.
  addTitle(title, std::nullopt, style, automationIdentifier, EdgeInsets{}, style == ZANDialogActionStyleCancel,
           std::move(action));
}

void ZANDialogView::addButton(const std::shared_ptr<Button>& button, ZANDialogActionStyle style,
                              const EdgeInsets& insets, bool showHorizontalDivider, std::function<void()> action) {
  // A null button is ignored: no action is recorded and `action` is dropped.
  if (!button) return;
  // The dividers start empty and are made below only when the card draws dividers.
  ZANDialogViewAction added{button, insets, nullptr, nullptr, std::move(action), style};
  // The image keeps its look when the button is highlighted or disabled.
  button->setAdjustsImageWhenHighlighted(false);
  button->setAdjustsImageWhenDisabled(false);
  button->setContentHorizontalAlignment(buttonsAlignment_);
  // Minimum content height is the minimum button height less the vertical content insets. Example:
  // dialog style, height 48, a line height of 17: applyDialogButtonStyle gave insets 15 and 16, so
  // the content keeps 48 − 31 = 17.
  if (auto* dialogButton = dynamic_cast<ZANDialogActionButton*>(button.get())) {
    const EdgeInsets content = button->contentEdgeInsets();
    dialogButton->setMinimumContentHeight(minimumActionButtonHeight_ - content.top - content.bottom);
    // Dialog-style buttons get a minimum width of 64; other styles get none here.
    if (actionLayoutStyle_ == ZANDialogActionLayoutStyleDialog) dialogButton->setMinimumWidth(64);
  }
  // The target is the relay; the handler reaches the card through the relay's owner().
  // actionButtonDidTap removes this target again after the first tap.
  button->addTarget(
      relay_, [relay = relay_.get()](platform::ui::Control& sender, const platform::ui::Event*) {
        relay->owner().actionButtonDidTap(sender);
      },
      platform::ui::kControlEventTouchUpInside);
  // Dividers are made only if the card draws dividers when the action is added; switching
  // shouldDrawButtonDividers on later gives existing actions none. A vertical divider is always
  // made, a horizontal one only on request, both in the card's background colour.
  if (shouldDrawButtonDividers_) {
    if (showHorizontalDivider) added.horizontalDivider = dividerWithDisposition(ZANDialogDividerDispositionHorizontal, backgroundColor());
    added.verticalDivider = dividerWithDisposition(ZANDialogDividerDispositionVertical, backgroundColor());
  }
  // Each addition moves every button into the scroll view or onto the card, depending on whether
  // all of them now fit in one row.
  actions_.push_back(std::move(added));
  rearrangeButtonsInViewHierarchyIfNeeded();
}

void ZANDialogView::addButton(const std::shared_ptr<Button>& button, ZANDialogActionStyle style,
                              std::function<void()> action) {
  // No insets, with a horizontal divider.
  addButton(button, style, EdgeInsets{}, true, std::move(action));
}

// --- Styling --------------------------------------------------------------------------------------

void ZANDialogView::applyDialogButtonStyle(ZANDialogActionStyle style, Button& button, bool shouldWrapButtonLabels) const {
  // Uses the card's minimum height, background colour and layout style, with no extra insets.
  applyDialogButtonStyle(style, button, shouldWrapButtonLabels, EdgeInsets{}, minimumActionButtonHeight_,
                         backgroundColor(), actionLayoutStyle_);
}

void ZANDialogView::applyDialogButtonStyle(ZANDialogActionStyle, Button& button, bool shouldWrapButtonLabels,
                                           const EdgeInsets& insets, double minimumHeight,
                                           std::optional<Color> backgroundColor, ZANDialogActionLayoutStyle layoutStyle) {
  // Buttons of any other type keep their own look; the style argument is not read.
  if (button.buttonType() != platform::ui::ButtonType::Custom) return;
  // A kit button works its title colours out from its background.
  if (auto* kitButton = dynamic_cast<KRVButton*>(&button)) {
    kitButton->setBackgroundColor(backgroundColor);
  } else {
    button.setBackgroundColor(backgroundColor);
  }
  // List style uses the subhead font; dialog and every other style the dialog button font.
  const platform::ui::Font font =
      layoutStyle == ZANDialogActionLayoutStyleList ? ZANTypography::subheadFont() : dialogButtonFont();
  const auto& label = button.titleLabel();
  label->setFont(font);
  // Wrapping allows any number of word-wrapped lines; otherwise one line cut at the tail.
  if (shouldWrapButtonLabels) {
    label->setLineBreakMode(platform::ui::LineBreakMode::WordWrap);
    label->setNumberOfLines(0);
  } else {
    label->setLineBreakMode(platform::ui::LineBreakMode::TruncateTail);
    label->setNumberOfLines(1);
  }
  // Padding per style: dialog 0 vertical and 8 horizontal, list 8 and 16, every other value 10 and
  // 16.
  double vertical = 10, horizontal = 16;
  if (layoutStyle == ZANDialogActionLayoutStyleDialog) {
    vertical = 0;
    horizontal = 8;
  } else if (layoutStyle == ZANDialogActionLayoutStyleList) {
    vertical = 8;
  }
  // Only single-line titles are centred, and only when the spare height exceeds the two default
  // paddings. Example: list style, height 48, line height 21: spare 27 > 16, so top 13 and bottom
  // 14; with line height 40 the spare 8 keeps 8 and 8.
  double top = vertical, bottom = vertical;
  if (!shouldWrapButtonLabels) {
    // One line of text centred in the minimum height; the top takes the smaller half.
    const double spare = minimumHeight - font.lineHeight();
    if (spare > 2 * vertical) {
      top = std::floor(spare / 2);
      bottom = std::ceil(spare / 2);
    }
  }
  // The caller's insets are added on top of the style's padding.
  button.setContentEdgeInsets(
      {insets.top + top, insets.left + horizontal, insets.bottom + bottom, insets.right + horizontal});
  // The image gets a fixed right inset of 16 in every style.
  button.setImageEdgeInsets({0, 0, 0, 16});
}

void ZANDialogView::applyDefaultDialogButtonStyle(ZANDialogActionStyle style, Button& button, bool shouldWrapButtonLabels,
                                                  ZANDialogActionLayoutStyle layoutStyle) {
  // Defaults: minimum height 48 and a white background.
  applyDialogButtonStyle(style, button, shouldWrapButtonLabels, EdgeInsets{}, 48, Color::white(1), layoutStyle);
}

void ZANDialogView::applyDefaultDialogButtonStyle(ZANDialogActionStyle style, Button& button, bool shouldWrapButtonLabels) {
  // The default layout style here is the list.
  applyDefaultDialogButtonStyle(style, button, shouldWrapButtonLabels, ZANDialogActionLayoutStyleList);
}

std::shared_ptr<View> ZANDialogView::dividerWithDisposition(ZANDialogDividerDisposition disposition,
                                                            std::optional<Color> backgroundColor) {
  // The outer view carries the background colour; the inner one tiles the divider image.
  auto outer = std::make_shared<View>();
  outer->setBackgroundColor(backgroundColor);
  auto inner = std::make_shared<platform::ui::ImageView>();
  const auto image = ZANResources::sharedInstance()->cellDividerImage();
  // Without a divider image both views start at 1 × 1 and the inner one stays empty.
  const Size size = image ? image->size() : Size{1, 1};
  // The divider image repeated over the whole line.
  if (image) inner->setImage(image->resizable(EdgeInsets{}, platform::ui::ImageResizingMode::Tile));
  // The inner view grows with its line's length: width for a horizontal divider, height for a
  // vertical one. The outer view's size is left to the card's layout.
  inner->setAutoresizingMask(disposition == ZANDialogDividerDispositionHorizontal ? platform::ui::kAutoresizingFlexibleWidth
                                                                                   : platform::ui::kAutoresizingFlexibleHeight);
  inner->setFrame({0, 0, size.width, size.height});
  outer->setFrame({0, 0, size.width, size.height});
  outer->addSubview(inner);
  return outer;
}

// --- Arrangement ----------------------------------------------------------------------------------

Size ZANDialogView::measuredButtonSize(Button& button, double width) const {
  // The key holds everything that changes the size: width, title, font, line count, content insets
  // and image size.
  const auto& label = button.titleLabel();
  const auto image = button.currentImage();
  MeasuredButton key{width,
                     button.currentTitle().value_or(""),
                     label->font().fontName(),
                     label->font().pointSize(),
                     label->numberOfLines(),
                     button.contentEdgeInsets(),
                     image ? image->size() : Size{0, 0},
                     {}};
  // One entry per button address; a hit needs equal inputs, a miss measures again and replaces the
  // entry.
  auto found = measured_.find(&button);
  if (found != measured_.end() && found->second == key) return found->second.size;
  key.size = button.sizeThatFits({width, kUnbounded});
  measured_.insert_or_assign(&button, key);
  return key.size;
}

// One row only when preferred and the measured widths fit in the card's width less both margins.
// Example: width 288 leaves 256; buttons of 80, 90 and 100 need 270, so they stack. With no
// actions and the preference set it returns true.
bool ZANDialogView::shouldLayoutButtonsHorizontally() const {
  if (!preferHorizontallyAlignedButtons_) return false;
  const double width = dialogWidth();
  double room = width - 2 * kButtonMargin;
  for (const auto& action : actions_) {
    room -= measuredButtonSize(*action.button, width).width;
    if (room < 0) return false;
  }
  return true;
}

std::vector<ZANMultiLineViewItem> ZANDialogView::actionButtonLines(bool horizontal) const {
  // A cancel action ends a stack and starts a row.
  if (!actions_.empty()) {
    if (!horizontal && actions_.front().style == ZANDialogActionStyleCancel) {
      std::rotate(actions_.begin(), actions_.begin() + 1, actions_.end());
    } else if (horizontal && actions_.back().style == ZANDialogActionStyleCancel) {
      std::rotate(actions_.rbegin(), actions_.rbegin() + 1, actions_.rend());
    }
  }
  // Frames are set before the lines are built, so the lines carry the current button sizes.
  updateActionButtonSizes();

  const bool dialogButtons = actionLayoutStyle_ == ZANDialogActionLayoutStyleDialog;
  std::vector<ZANMultiLineViewItem> lines;
  Elements row;
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    const auto& action = actions_[i];
    // A horizontal divider goes above each stacked button, but only above the first in a row.
    if (shouldDrawButtonDividers_ && (i == 0 || !horizontal)) addStretchyView(lines, action.horizontalDivider);
    const auto& label = action.button->titleLabel();
    if (!horizontal) {
      // A button that is not full width is pushed against the right margin by the flexible space.
      if (useFullWidthButtons_) {
        addStretchyView(lines, action.button);
      } else {
        lines.emplace_back(Elements{Metric::metricWithSpace(kButtonMargin), Metric::metricWithFlexibleSpace(),
                                    action.button, Metric::metricWithSpace(kButtonMargin)});
      }
      // Stacked dialog-style titles align right, or left when the button is laid out right to
      // left; a dialog button is then told not to flip that alignment again.
      if (dialogButtons) {
        const bool mirrored = ::zan_shouldRelayoutSubviewsForRTL(*action.button);
        label->setTextAlignment(mirrored ? platform::ui::TextAlignment::Left : platform::ui::TextAlignment::Right);
        if (auto* dialogButton = dynamic_cast<ZANDialogActionButton*>(action.button.get()); dialogButton && mirrored)
          dialogButton->setDisableRTLTextAlignmentForTitle(true);
      }
    } else {
      // Vertical dividers go between buttons, never before the first one.
      if (shouldDrawButtonDividers_ && !row.empty() && action.verticalDivider) row.emplace_back(action.verticalDivider);
      row.emplace_back(action.button);
      if (dialogButtons) label->setTextAlignment(platform::ui::TextAlignment::Center);
    }
  }
  // The whole row is a single line of the card.
  if (!row.empty()) {
    // The buttons hug the right margin, first to last from left to right.
    Elements line{Metric::metricWithSpace(kButtonMargin), Metric::metricWithFlexibleSpace()};
    line.insert(line.end(), row.begin(), row.end());
    line.emplace_back(Metric::metricWithSpace(kButtonMargin));
    lines.emplace_back(std::move(line));
  }
  // Dialog style ends the buttons with 8 points of space.
  if (dialogButtons) lines.emplace_back(Metric::metricWithSpace(8));
  return lines;
}

void ZANDialogView::updateActionButtonSizes() const {
  // Width is the card's bounds, less both margins when buttons are not full width, and never below
  // 0. Example: bounds 288, not full width: 256, and a button measuring 300 is cut to 256.
  const double width = std::max(0.0, bounds().width() - (useFullWidthButtons_ ? 0 : 2 * kButtonMargin));
  for (const auto& action : actions_) {
    const Size asked = measuredButtonSize(*action.button, width);
    auto frame = action.button->frame();
    frame.size = useFullWidthButtons_ ? Size{width, asked.height} : Size{std::min(width, asked.width), asked.height};
    action.button->setFrame(frame);
  }
}

// Order: title, the subtitle only when it sits in the fixed header, the scroll view, then the
// buttons of a row.
void ZANDialogView::rebuildAccessibilityOrder(bool horizontal) {
  accessibilityElementsInOrder_.clear();
  accessibilityElementsInOrder_.push_back(titleLabel_);
  if (!subtitleScrollable_) accessibilityElementsInOrder_.push_back(subtitleLabel_);
  accessibilityElementsInOrder_.push_back(scrollView_);
  // Stacked buttons live in the scroll view and are reached through it.
  if (horizontal)
    for (const auto& action : actions_) accessibilityElementsInOrder_.push_back(action.button);
}

// Stacked buttons go into the scroll view, aligned left in the list style and right otherwise; row
// buttons go onto the card itself, centred. A button is re-parented only when its superview
// differs.
void ZANDialogView::rearrangeButtonsInViewHierarchyIfNeeded() {
  const bool horizontal = shouldLayoutButtonsHorizontally();
  rebuildAccessibilityOrder(horizontal);
  for (const auto& action : actions_) {
    const auto parent = action.button->superview();
    if (!horizontal) {
      if (parent != scrollView_) scrollView_->addSubview(action.button);
      action.button->setContentHorizontalAlignment(actionLayoutStyle_ == ZANDialogActionLayoutStyleList
                                                       ? platform::ui::ContentHorizontalAlignment::Left
                                                       : platform::ui::ContentHorizontalAlignment::Right);
    } else {
      if (parent.get() != this) addSubview(action.button);
      action.button->setContentHorizontalAlignment(platform::ui::ContentHorizontalAlignment::Center);
    }
  }
}

// All dividers are taken down first, then put back in the scroll view as actionButtonLines uses
// them: every horizontal one in a stack; in a row the first action's horizontal one and the
// vertical ones of the rest.
void ZANDialogView::placeDividers(bool horizontal) {
  for (const auto& action : actions_) {
    if (action.horizontalDivider) action.horizontalDivider->removeFromSuperview();
    if (action.verticalDivider) action.verticalDivider->removeFromSuperview();
  }
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    const auto& divider = !horizontal || i == 0 ? actions_[i].horizontalDivider : actions_[i].verticalDivider;
    if (divider) scrollView_->addSubview(divider);
  }
}

// Only with colorizing, and only on the kit's dialog action buttons; unset colours are passed on
// unchanged.
void ZANDialogView::updateButtonColors() {
  if (!colorizeActionButtons_) return;
  for (const auto& action : actions_) {
    auto* button = dynamic_cast<ZANDialogActionButton*>(action.button.get());
    if (!button) continue;
    button->setCustomTitleColor(actionButtonTitleColor_);
    button->imageView()->setTintColor(actionButtonIconColor_);
  }
}

// The action is found by the identity of the tapped button; a button not in the list, or one with
// no block, does nothing.
void ZANDialogView::actionButtonDidTap(platform::ui::Control& sender) {
  auto found = std::find_if(actions_.begin(), actions_.end(),
                            [&](const ZANDialogViewAction& action) { return action.button.get() == &sender; });
  if (found == actions_.end() || !found->block) return;
  // The card lets go of the button before the block runs: the block may close the dialog and
  // release the card, and a second tap must find nothing to run.
  auto block = found->block;
  sender.removeTarget(relay_.get(), platform::ui::kControlEventAllEvents);
  // Only this button loses its target; the other buttons stay live, so each action can still run
  // once.
  block();
}
