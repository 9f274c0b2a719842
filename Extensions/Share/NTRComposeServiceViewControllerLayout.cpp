// The sheet's text view content: the bold title and underlined web address above the body, the
// placeholder, what the screen reader reads, and where the title and placeholder sit.

#include "Extensions/Share/NTRComposeServiceViewController.h"
#include "Extensions/Share/NTRSendletConstants.h"
#include "platform/base/format.h"
#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/controller/transitioning.h"

using platform::ui::AttributedString;
using platform::ui::TextAttributes;

// Runs after the base class has laid out its views, so the title and placeholder frames follow the
// text view's current bounds.
void NTRComposeServiceViewController::viewDidLayoutSubviews() {
  platform::ComposeServiceViewController::viewDidLayoutSubviews();
  updateLayout();
}

void NTRComposeServiceViewController::viewWillTransitionToSize(
    platform::ui::Size size, const std::shared_ptr<platform::ui::TransitionCoordinator>& coordinator) {
  platform::ComposeServiceViewController::viewWillTransitionToSize(size, coordinator);
  if (!coordinator) return;
  // The weak pointer keeps the animation block from holding the sheet alive; if the sheet is gone
  // when the block runs, nothing is laid out.
  std::weak_ptr<NTRComposeServiceViewController> weak = self();
  (void)coordinator->animateAlongsideTransition(
      [weak](const auto&) {
        if (auto sheet = weak.lock()) sheet->updateLayout();
      },
      nullptr);
}

void NTRComposeServiceViewController::textViewDidChange(platform::ui::TextView& textView) {
  platform::ComposeServiceViewController::textViewDidChange(textView);
  updatePlaceholder();
  // The accessibility value is refreshed on each edit only while VoiceOver runs; updateNoteText
  // refreshes it every time.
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
    // The line break goes in only when there is a title, so a lone web address starts the block.
    // For example, title "A" and address "u" give "A\nu".
    if (!noteTitle_.empty()) text.append(AttributedString("\n", url));
    text.append(AttributedString(*noteUrl_, url));
  }
  if (titleView_) titleView_->setAttributedText(std::move(text));
  // Runs even without a title view, and then the screen reader reads an empty title.
  updateAccessibilityContent();
}

void NTRComposeServiceViewController::updatePlaceholder() {
  // The placeholder shows only while the typed text is empty.
  if (placeholderView_) placeholderView_->setHidden(!textView()->text().empty());
}

void NTRComposeServiceViewController::updateAccessibilityContent() {
  auto& text = *textView();
  text.setAccessibilityLabel(NTRSendletConstants::placeholderString());
  const std::string title = titleView_ ? titleView_->attributedText().string() : std::string();
  // The value joins the title and the typed text with a period, so title "T" and typed "hi" read
  // as "T.hi". Plain concatenation is used when formatting yields nothing.
  text.setAccessibilityValue(platform::format("%@.%@", title, text.text()).value_or(title + "." + text.text()));
}

void NTRComposeServiceViewController::updateLayout() {
  if (!titleView_ || !placeholderView_) return;
  auto& text = *textView();
  const double width = text.bounds().size.width;
  auto inset = text.textContainerInset();
  // Lines the views up with the first glyph of the text. For example, an inset of 8 plus a padding
  // of 5 gives x = 13.
  const double x = inset.left + text.lineFragmentPadding();
  // Tall enough for any title; the text layout takes no infinite height.
  constexpr double kUnbounded = 100000;
  const double titleHeight = titleView_->sizeThatFits({width, kUnbounded}).height;
  titleView_->setFrame(platform::ui::Rect(x, 0, width - x, titleHeight));
  titleView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  // Replaces the old top inset so the body starts 10 points below the title. A title 40 high gives
  // 50, and no title gives 0.
  inset.top = titleHeight > 0 ? titleHeight + 10 : 0;
  text.setTextContainerInset(inset);
  const double placeholderHeight = placeholderView_->sizeThatFits({width, kUnbounded}).height;
  // The placeholder sits where the body's first line starts.
  placeholderView_->setFrame(platform::ui::Rect(x, inset.top, width - x, placeholderHeight));
}
