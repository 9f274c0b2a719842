// The sheet's text view content: the bold title and underlined web address above the body, the
// placeholder, what the screen reader reads, and where the title and placeholder sit.
#include <limits>

#include "Extensions/Share/NTRComposeServiceViewController.h"
#include "Extensions/Share/NTRSendletConstants.h"
#include "platform/base/format.h"
#include "platform/ui/accessibility/accessibility_bus.h"

using platform::ui::AttributedString;
using platform::ui::TextAttributes;

void NTRComposeServiceViewController::viewDidLayoutSubviews() {
  platform::ComposeServiceViewController::viewDidLayoutSubviews();
  updateLayout();
}

void NTRComposeServiceViewController::textViewDidChange(platform::ui::TextView& textView) {
  platform::ComposeServiceViewController::textViewDidChange(textView);
  updatePlaceholder();
  if (platform::ui::isVoiceOverRunning()) updateAccessibilityContent();
}

void NTRComposeServiceViewController::updateNoteText() {
  AttributedString text;
  if (!noteTitle_.empty()) {
    TextAttributes title;
    title.font = NTRSendletConstants::titleFont();
    title.underlineStyle = platform::ui::UnderlineStyle::None;
    text.append(AttributedString(noteTitle_, title));
  }
  if (noteUrl_ && !noteUrl_->empty()) {
    TextAttributes url;
    url.font = NTRSendletConstants::urlFont();
    url.underlineStyle = platform::ui::UnderlineStyle::Single;
    if (!noteTitle_.empty()) text.append(AttributedString("\n", url));
    text.append(AttributedString(*noteUrl_, url));
  }
  if (titleView_) titleView_->setAttributedText(std::move(text));
  updateAccessibilityContent();
}

void NTRComposeServiceViewController::updatePlaceholder() {
  if (placeholderView_) placeholderView_->setHidden(!textView()->text().empty());
}

void NTRComposeServiceViewController::updateAccessibilityContent() {
  auto& text = *textView();
  text.setAccessibilityLabel(NTRSendletConstants::placeholderString());
  const std::string title = titleView_ ? titleView_->attributedText().string() : std::string();
  text.setAccessibilityValue(platform::format("%@.%@", title, text.text()).value_or(title + "." + text.text()));
}

void NTRComposeServiceViewController::updateLayout() {
  if (!titleView_ || !placeholderView_) return;
  auto& text = *textView();
  const double width = text.bounds().size.width;
  auto inset = text.textContainerInset();
  const double x = inset.left + text.lineFragmentPadding();
  // Tall enough for any title; the text layout takes no infinite height.
  constexpr double kUnbounded = 100000;
  const double titleHeight = titleView_->sizeThatFits({width, kUnbounded}).height;
  titleView_->setFrame(platform::ui::Rect(x, 0, width - x, titleHeight));
  titleView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  inset.top = titleHeight > 0 ? titleHeight + 10 : 0;
  text.setTextContainerInset(inset);
  const double placeholderHeight = placeholderView_->sizeThatFits({width, kUnbounded}).height;
  placeholderView_->setFrame(platform::ui::Rect(x, inset.top, width - x, placeholderHeight));
}
