// Building the default message view: the box, the text with its bold runs, the buttons, and the
// view's size and accessibility. Its constraints are in ZANHUDMessageViewDefaultLayout.cpp.
#include "uikit/HUD/ZANHUDMessageViewDefault.h"

#include <algorithm>

#include "platform/ui/accessibility/accessible.h"
#include "platform/ui/geometry/path.h"
#include "platform/ui/text/text_measure.h"
#include "platform/ui/window/screen.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/HUD/ZANResourcesHUD.h"
#include "uikit/HUD/internal/ZANHUDMetrics.h"

using platform::ui::AttributedString;
using platform::ui::Control;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::TextAttributes;
using platform::ui::TextRange;
using platform::ui::View;

namespace {

// The message's text with exactly one font per run (bold where the run is marked bold, regular
// elsewhere; every other attribute dropped) and the HUD's text colour over the whole.
AttributedString styledText(const std::optional<AttributedString>& source) {
  // No text yields an empty attributed string, so the label shows nothing.
  if (!source) return AttributedString();
  const ZANResources& resources = *ZANResources::sharedInstance();
  AttributedString text = *source;
  // The run list is taken once, before the loop, so replacing attributes inside the loop does not
  // disturb the iteration.
  const std::vector<AttributedString::Run> runs = text.runs();
  for (const auto& run : runs) {
    auto marker = run.attributes.custom.find(ZANHUDMessageBoldAttributeName);
    // A run counts as bold only when the marker is present and non-zero; a run marked 0 stays
    // regular.
    const bool bold = marker != run.attributes.custom.end() && marker->second != 0;
    TextAttributes only;
    only.font = bold ? hudTextFontBold(resources) : hudTextFont(resources);
    // setAttributes replaces the run's whole attribute set, which is how its other attributes
    // disappear.
    text.setAttributes(only, run.range);
  }
  TextAttributes colour;
  colour.foregroundColor = hudTextColor(resources);
  // addAttributes merges, so the colour lands over the per-run fonts without removing them.
  text.addAttributes(colour, {0, text.length()});
  return text;
}

}  // namespace

ZANHUDMessageViewDefault::ZANHUDMessageViewDefault(std::shared_ptr<ZANHUDMessage> message,
                                                   ZANHUDDismissHandler dismissHandler)
    : ZANHUDMessageView(std::move(message), std::move(dismissHandler)) {}

void ZANHUDMessageViewDefault::buildViews() {
  // The built_ flag makes a second call return early instead of adding every subview again.
  if (built_) return;
  built_ = true;
  const ZANResources& resources = *ZANResources::sharedInstance();
  const auto& msg = message();

  setBackgroundColor(platform::ui::Color::clear());
  layer()->setCornerRadius(0);
  layer()->setShadowColor(hudShadowColor(resources));
  layer()->setShadowOpacity(0.24);
  layer()->setShadowOffset({0, 1});
  layer()->setShadowRadius(1);

  // Callbacks capture only a weak pointer, so they hold no strong reference to the view;
  // shared_from_this requires that a shared_ptr already owns the view when this runs.
  std::weak_ptr<ZANHUDMessageViewDefault> weakSelf =
      std::static_pointer_cast<ZANHUDMessageViewDefault>(shared_from_this());

  containerView_ = std::make_shared<Control>();
  addSubview(containerView_);
  containerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  containerView_->setBackgroundColor(msg ? msg->backgroundColor() : std::nullopt);
  containerView_->layer()->setCornerRadius(0);
  containerView_->setClipsToBounds(true);
  // A tap on the container that no button takes dismisses the message as user-initiated with no
  // action.
  containerView_->addTarget(
      shared_from_this(),
      [weakSelf](Control&, const platform::ui::Event*) {
        if (auto self = weakSelf.lock()) self->handleBackgroundTapped();
      },
      platform::ui::kControlEventTouchUpInside);

  contentView_ = std::make_shared<View>();
  // The content view ignores touches, so taps on the label fall through to the container's
  // handling.
  contentView_->setUserInteractionEnabled(false);
  containerView_->addSubview(contentView_);
  buttonView_ = std::make_shared<View>();
  containerView_->addSubview(buttonView_);

  label_ = std::make_shared<Label>();
  contentView_->addSubview(label_);
  label_->setBackgroundColor(platform::ui::Color::clear());
  label_->setTextAlignment(platform::ui::TextAlignment::Left);
  // RTL adjustment is applied after the default left alignment, so it can override it.
  if (zan_shouldRelayoutSubviewsForRTL(*this)) ZANAlignTextForRTLInView(*label_);
  label_->setAttributedText(styledText(msg ? msg->attributedText() : std::nullopt));
  label_->setNumberOfLines(0);
  label_->setContentCompressionResistancePriority(750, platform::ui::LayoutAxis::Horizontal);
  label_->setContentHuggingPriority(250, platform::ui::LayoutAxis::Horizontal);
  label_->setAccessibilityTraits(platform::ui::kAccessibilityTraitButton);
  label_->setAccessibilityIdentifier(kZANHUDMessageTitleAutomationIdentifier);
  label_->setAccessibilityHint(hudMessageViewTitleA11yHint(resources));
  // As in voiceNotificationText, an empty message label leaves the label's own accessibility label
  // in place.
  if (msg && msg->accessibilityLabel() && !msg->accessibilityLabel()->empty())
    label_->setAccessibilityLabel(msg->accessibilityLabel());

  const auto& actions = msg ? msg->actions() : std::vector<std::shared_ptr<ZANHUDMessageAction>>{};
  // Width budget for the button layout: the widest view width minus 48, minus 8 when there are
  // actions, then each title's width plus 10; a phone with one 100-wide title leaves 320 − 48 − 8
  // − 110 = 154.
  double remainingWidth = (ZANIsPad() ? 568.0 : 320.0) - 48;
  if (!actions.empty()) remainingWidth -= 8;

  // Colours set on the message win over the resource defaults, separately for the normal and
  // highlighted states.
  const auto normalColor = msg && msg->buttonTextColor() ? *msg->buttonTextColor() : hudButtonTextColor(resources);
  const auto highlightedColor = msg && msg->highlightedButtonTextColor() ? *msg->highlightedButtonTextColor()
                                                                         : hudButtonTextColorHighlighted(resources);
  TextAttributes normal;
  normal.font = hudButtonFont(resources);
  normal.foregroundColor = normalColor;
  TextAttributes highlighted;
  highlighted.font = hudButtonFont(resources);
  highlighted.foregroundColor = highlightedColor;

  std::vector<std::shared_ptr<View>> holders;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const auto& action = actions[i];
    auto holder = std::make_shared<View>();
    holder->setTranslatesAutoresizingMaskIntoConstraints(false);
    buttonView_->addSubview(holder);
    auto button = ZANHUDMessageViewButton::make();
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Tag equals base plus index; handleButtonTapped maps the tag back to the action, so the tag
    // is the only link between them.
    button->setTag(kButtonTagBase + static_cast<int>(i));
    holder->addSubview(button);
    const std::string title = action && action->title() ? *action->title() : std::string();
    AttributedString normalTitle(title, normal);
    button->setAttributedTitle(normalTitle, platform::ui::kControlStateNormal);
    button->setAttributedTitle(AttributedString(title, highlighted), platform::ui::kControlStateHighlighted);
    button->titleLabel()->setNumberOfLines(1);
    button->setContentHorizontalAlignment(platform::ui::ContentHorizontalAlignment::Right);
    button->setContentVerticalAlignment(platform::ui::ContentVerticalAlignment::Center);
    button->setContentEdgeInsets({0, 5, 0, 5});
    // An explicit identifier is used unless it is empty; otherwise the prefix, an underscore and
    // the index, so the second button ends in "_1".
    if (action && action->accessibilityIdentifier() && !action->accessibilityIdentifier()->empty())
      button->setAccessibilityIdentifier(action->accessibilityIdentifier());
    else
      button->setAccessibilityIdentifier(std::string(kZANHUDMessageButtonPrefix) + "_" + std::to_string(i));
    if (msg && msg->buttonTextColor()) button->setTitleColor(msg->buttonTextColor(), platform::ui::kControlStateNormal);
    // Buttons resist compression and hug more strongly than the label (1000/750 against 750/250),
    // so the label wraps before a button title is squeezed.
    button->setContentCompressionResistancePriority(1000, platform::ui::LayoutAxis::Horizontal);
    button->setContentHuggingPriority(750, platform::ui::LayoutAxis::Horizontal);
    button->addTarget(
        shared_from_this(),
        [weakSelf](Control& sender, const platform::ui::Event*) {
          if (auto self = weakSelf.lock()) self->handleButtonTapped(sender);
        },
        platform::ui::kControlEventTouchUpInside);
    // Each button adds 10 on top of its measured title, matching the 5-point left and right
    // content insets.
    remainingWidth -= platform::ui::measureText(normalTitle).size.width + 10;
    holders.push_back(holder);
  }

  if (usesVerticalButtonLayout()) {
    for (std::size_t i = holders.size(); i-- > 0;) {
      // The button is found by tag inside its holder; if the cast fails, alignment is skipped but
      // the separator is still added.
      if (auto* button = dynamic_cast<platform::ui::Button*>(holders[i]->viewWithTag(kButtonTagBase + static_cast<int>(i)).get()))
        button->setContentHorizontalAlignment(platform::ui::ContentHorizontalAlignment::Center);
      auto separator = std::make_shared<View>();
      separator->setTranslatesAutoresizingMaskIntoConstraints(false);
      separator->setTag(kSeparatorTag);
      separator->setBackgroundColor(hudSeparatorColor(resources));
      holders[i]->addSubview(separator);
    }
    // A width budget that went negative is clamped to 0 before it becomes the label's preferred
    // width.
    label_->setPreferredMaxLayoutWidth(std::max(0.0, remainingWidth));
  }
  // buttons_ keeps the holder views, not the buttons, and these holders are what the accessibility
  // methods return.
  buttons_ = std::move(holders);
  setNeedsUpdateConstraints();
}

void ZANHUDMessageViewDefault::setImageView(std::shared_ptr<platform::ui::ImageView> imageView) {
  imageView_ = std::move(imageView);
  // Passing null clears the image view; either way, constraints are rebuilt.
  if (imageView_) imageView_->setAccessibilityIdentifier(kZANHUDMessageImageAutomationIdentifier);
  setNeedsUpdateConstraints();
}

// On a tablet the width may range from 288 to 568; elsewhere it is fixed at 320.
double ZANHUDMessageViewDefault::minimumWidth() const { return ZANIsPad() ? 288 : 320; }
double ZANHUDMessageViewDefault::maximumWidth() const { return ZANIsPad() ? 568 : 320; }

bool ZANHUDMessageViewDefault::shouldWaitForDismissalDuringVoiceover() const {
  // Only messages with actions wait under VoiceOver, which keeps their buttons reachable.
  return message() && !message()->actions().empty();
}

void ZANHUDMessageViewDefault::handleBackgroundTapped() { dismissWithAction(nullptr, true); }

void ZANHUDMessageViewDefault::handleButtonTapped(const Control& sender) {
  // A tag outside the action range, for example after the message was replaced by one with fewer
  // actions, yields a null action; the dismissal still counts as user-initiated.
  const int index = sender.tag() - kButtonTagBase;
  std::shared_ptr<ZANHUDMessageAction> action;
  if (message() && index >= 0 && static_cast<std::size_t>(index) < message()->actions().size())
    action = message()->actions()[static_cast<std::size_t>(index)];
  dismissWithAction(action, true);
}

void ZANHUDMessageViewDefault::layoutSubviews() {
  ZANHUDMessageView::layoutSubviews();
  // The shadow path is reset on every layout so the shadow follows the current bounds after a
  // resize.
  layer()->setShadowPath(platform::ui::Path::rect(bounds()));
}

Size ZANHUDMessageViewDefault::intrinsicContentSize() const {
  double imageHeight = 0;
  // Image height is clamped to between 0 and kMaximumImageSize.
  if (imageView_) imageHeight = std::clamp(imageView_->intrinsicContentSize().height, 0.0, hud_metrics::kMaximumImageSize);
  const double labelHeight = label_ ? std::max(0.0, label_->intrinsicContentSize().height) : 0;
  double stacked = 0;
  if (usesVerticalButtonLayout() && !buttons_.empty())
    stacked = static_cast<double>(buttons_.size()) * (platform::ui::Screen::main().scale() > 1 ? 48.5 : 49.0);
  // The taller of image and label, plus both margins and any stacked buttons, with a floor of 48.
  const double height = std::max(48.0, hud_metrics::kTopMargin + hud_metrics::kBottomMargin +
                                           std::max(imageHeight, labelHeight) + stacked);
  // No intrinsic width: the overlay sets the width within minimumWidth and maximumWidth.
  return {platform::ui::kNoIntrinsicMetric, height};
}

// The label is always counted, so before buildViews index 0 answers a null label.
std::size_t ZANHUDMessageViewDefault::accessibilityElementCount() const { return 1 + buttons_.size(); }

std::shared_ptr<platform::ui::Accessible> ZANHUDMessageViewDefault::accessibilityElement(std::size_t index) const {
  if (index == 0) return label_;
  // Index 0 has already been handled, so index − 1 cannot wrap around.
  if (index - 1 < buttons_.size()) return buttons_[index - 1];
  return nullptr;
}

std::optional<std::size_t> ZANHUDMessageViewDefault::indexOfAccessibilityElement(
    const platform::ui::Accessible& element) const {
  // Elements are matched by address, not by value.
  if (label_ && &element == static_cast<const platform::ui::Accessible*>(label_.get())) return 0;
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (&element == static_cast<const platform::ui::Accessible*>(buttons_[i].get())) return i + 1;
  return std::nullopt;
}
