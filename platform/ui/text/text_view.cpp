// Text views over a text layer that draws the text inside the container inset and padding, scrolled
// by the scroll view's content offset.
#include "platform/ui/text/text_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/base/utf.h"
#include "platform/ui/keyboard/on_screen_keyboard.h"
#include "platform/ui/text/internal/text_input.h"

namespace platform::ui {

// Each default should-* answers nullopt, and the callers only refuse on `== false`, so a delegate
// that doesn't override one lets that step go ahead.
std::optional<bool> TextViewDelegate::textViewShouldBeginEditing(TextView&) { return std::nullopt; }
void TextViewDelegate::textViewDidBeginEditing(TextView&) {}
std::optional<bool> TextViewDelegate::textViewShouldEndEditing(TextView&) { return std::nullopt; }
void TextViewDelegate::textViewDidEndEditing(TextView&) {}
std::optional<bool> TextViewDelegate::textViewShouldChangeTextInRange(TextView&, TextRange, const std::string&) {
  return std::nullopt;
}
void TextViewDelegate::textViewDidChange(TextView&) {}

// The layer draws all lines, word-wrapped and from the top; the empty string carries the typing
// attributes, and the content size starts at one line's height for the current width.
TextView::TextView(Rect frame) : ScrollView(frame, std::make_shared<TextLayer>()) {
  TextLayer& layer = textLayer();
  layer.setNumberOfLines(0);
  layer.setLineBreakMode(LineBreakMode::WordWrap);
  layer.setCentersVertically(false);
  layer.setText(AttributedString("", typingAttributes()));
  updateTextLayout();
  setContentSize(sizeThatFits({bounds().width(), 0}));
}

// A view destroyed while it still holds the keyboard tells the shared keyboard that input ended.
TextView::~TextView() {
  if (showsKeyboard_) detail::endTextInput(true);
}

TextAttributes TextView::typingAttributes() const {
  return TextAttributes::plain(font_, textColor_, alignment_);
}

// The layer's side insets are the container inset plus the line-fragment padding; e.g. a left
// inset of 8 with padding 5 puts the text 13 points in.
void TextView::updateTextLayout() {
  TextLayer& layer = textLayer();
  layer.setTextInsets({inset_.top, inset_.left + padding_, inset_.bottom, inset_.right + padding_});
  // The text lies in the content's space, which the bounds' origin scrolls.
  layer.setTextOffset(bounds().origin);
}

// Runs after any change that can alter the text's height; the intrinsic size is invalidated
// because, with scrolling off, it is that height.
void TextView::textExtentDidChange() {
  setContentSize(sizeThatFits({bounds().width(), 0}));
  invalidateIntrinsicContentSize();
}

void TextView::contentOffsetDidChange() { updateTextLayout(); }

// Content size is recomputed here because a new bounds width rewraps the text.
void TextView::layoutSubviews() {
  ScrollView::layoutSubviews();
  setContentSize(sizeThatFits({bounds().width(), 0}));  // the width may have changed
}

// The delegate is kept weakly for the text callbacks and is also given to the scroll view for its
// own callbacks.
void TextView::setDelegate(const std::shared_ptr<TextViewDelegate>& delegate) {
  textDelegate_ = delegate;
  ScrollView::setDelegate(delegate);
}

// The length is taken before the move, and the caret goes to the end; e.g. "héllo" puts it at 5.
// Text set by code asks no delegate and posts no notification.
void TextView::setText(std::string text) {
  std::size_t length = utf16Length(text);
  textLayer().setText(AttributedString(std::move(text), typingAttributes()));
  selectedRange_ = {length, 0};
  textExtentDidChange();
}

// The string keeps its own attributes; the typing attributes are not applied to it.
void TextView::setAttributedText(AttributedString text) {
  selectedRange_ = {text.length(), 0};
  textLayer().setText(std::move(text));
  textExtentDidChange();
}

// The font replaces every run's font, and it changes line heights, so the extent is recomputed; a
// colour change below leaves the extent alone.
void TextView::setFont(Font font) {
  font_ = std::move(font);
  AttributedString text = attributedText();
  TextAttributes change;
  change.font = font_;
  text.addAttributes(change, {0, text.length()});
  textLayer().setText(std::move(text));
  textExtentDidChange();
}

void TextView::setTextColor(Color color) {
  textColor_ = color;
  AttributedString text = attributedText();
  TextAttributes change;
  change.foregroundColor = color;
  text.addAttributes(change, {0, text.length()});
  textLayer().setText(std::move(text));
}

// Each run keeps its own paragraph style with only its alignment replaced; runs without a style
// get a default one.
void TextView::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  AttributedString text = attributedText();
  text.enumerateRuns({0, text.length()}, [&](const TextAttributes& attributes, TextRange range, bool&) {
    TextAttributes change;
    change.paragraphStyle = attributes.paragraphStyle.value_or(ParagraphStyle{});
    change.paragraphStyle->alignment = alignment;
    text.addAttributes(change, range);
  });
  textLayer().setText(std::move(text));
}

// Only a first responder's keyboard changes; otherwise the flag takes effect when editing next
// begins.
void TextView::setEditable(bool editable) {
  if (editable_ == editable) return;
  editable_ = editable;
  // A first responder that stops taking typing puts the keyboard away, and one that starts shows it.
  if (!isFirstResponder()) return;
  if (!editable && showsKeyboard_) {
    showsKeyboard_ = false;
    detail::endTextInput(true);
  } else if (editable && !showsKeyboard_) {
    showsKeyboard_ = true;
    OnScreenKeyboard::shared().inputBegan();
  }
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
  inset_ = inset;
  updateTextLayout();
  setContentSize(sizeThatFits({bounds().width(), 0}));
}

void TextView::setLineFragmentPadding(double padding) {
  // NaN, infinities and negatives all become 0.
  padding_ = std::isfinite(padding) ? std::max(0.0, padding) : 0;
  updateTextLayout();
  setContentSize(sizeThatFits({bounds().width(), 0}));
}

void TextView::setSelectedRange(TextRange range) { selectedRange_ = attributedText().clamped(range); }

// A width of 0 or less means the current bounds width. E.g. width 320, insets 8 on each side and
// padding 5: text wraps at 320 − 16 − 10 = 294, and the height adds the vertical insets before
// rounding up.
Size TextView::sizeThatFits(Size size) const {
  double width = size.width > 0 ? size.width : bounds().width();
  TextLayoutOptions options = textLayer().layoutOptions();
  options.width = std::max(0.0, width - inset_.horizontal() - 2 * padding_);
  Size text = measureText(attributedText(), options).size;
  // An empty view still holds one line: the caret's.
  double height = attributedText().length() == 0 ? font_.lineHeight() : text.height;
  return ceiled({width, height + inset_.vertical()});
}

// A scrolling view's height comes from its frame, not its text.
Size TextView::intrinsicContentSize() const {
  if (isScrollEnabled()) return {kNoIntrinsicMetric, kNoIntrinsicMetric};
  return {kNoIntrinsicMetric, sizeThatFits({bounds().width(), 0}).height};
}

void TextView::setScrollEnabled(bool enabled) {
  ScrollView::setScrollEnabled(enabled);
  invalidateIntrinsicContentSize();
}

bool TextView::insertText(std::string_view text) {
  if (!editable_ || !isFirstResponder()) return false;
  return replaceByUser(selectedRange_, text);
}

// A caret at 0 yields an empty range, so nothing is deleted and the delegate is not asked; a
// non-empty selection is deleted whole.
bool TextView::deleteBackward() {
  if (!editable_ || !isFirstResponder()) return false;
  TextRange range = detail::backwardDeletionRange(attributedText(), selectedRange_);
  if (range.length == 0) return false;
  return replaceByUser(range, {});
}

// Order: clamp the range, ask the delegate, replace, move the caret, resize, scroll, did-change,
// then the notification. An empty text is rebuilt so the inserted characters carry the typing
// attributes. The caret lands after the insertion: replacing {2, 3} with "ab" puts it at 4.
bool TextView::replaceByUser(TextRange range, std::string_view text) {
  range = attributedText().clamped(range);
  std::shared_ptr<View> self = shared_from_this();  // the delegate may take the view away
  auto delegate = textDelegate_.lock();
  if (delegate && delegate->textViewShouldChangeTextInRange(*this, range, std::string(text)) == false) return false;
  AttributedString edited = attributedText();
  if (edited.length() == 0) {
    edited = AttributedString(std::string(text), typingAttributes());
  } else {
    edited.replaceCharacters(range, text);
  }
  textLayer().setText(std::move(edited));
  selectedRange_ = attributedText().clamped({range.location + utf16Length(text), 0});
  textExtentDidChange();
  if (isScrollEnabled()) scrollCaretIntoView();
  if (delegate) delegate->textViewDidChange(*this);
  detail::postTextNotification(kTextViewTextDidChangeNotification, *this);
  return true;
}

// With the caret at y 40 and height 20 and insets 8 top and bottom, the rect runs from 40 to 8 +
// 60 + 8 = 76, 36 tall; x is shifted by the left inset and padding.
Rect TextView::caretRectInContent() const {
  Rect caret = caretRect(attributedText(), textLayer().layoutOptions(), selectedRange_.location);
  // From the caret's top to its line's bottom with the container's bottom inset below it, so that
  // the last line shows with its inset.
  double top = caret.minY(), bottom = inset_.top + caret.maxY() + inset_.bottom;
  return {inset_.left + padding_ + caret.minX(), top, caret.width(), bottom - top};
}

// x keeps the current offset; no animation.
void TextView::scrollCaretIntoView() {
  Rect caret = caretRectInContent();
  // Text wraps at the view's width: only the vertical position matters.
  scrollRectToVisible({contentOffset().x, caret.minY(), 0, caret.height()}, false);
}

// A non-editable view may become first responder without the begin callbacks or the keyboard;
// showsKeyboard_ records whether the keyboard was shown so resigning hides only that.
bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  auto delegate = textDelegate_.lock();
  bool edits = editable_ && canBecomeFirstResponder();
  if (edits && delegate && delegate->textViewShouldBeginEditing(*this) == false) return false;
  bool became = detail::becomeTextInput(editable_, [this] { return View::becomeFirstResponder(); });
  showsKeyboard_ = became && editable_;
  if (!became || !edits) return became;
  editing_ = true;
  std::shared_ptr<View> self = shared_from_this();  // the delegate may take the view away
  if (delegate) delegate->textViewDidBeginEditing(*this);
  detail::postTextNotification(kTextViewTextDidBeginEditingNotification, *this);
  return true;
}

// should-end is asked only while editing. The keyboard hides before did-end, and std::exchange
// clears editing_ while telling whether the end callbacks are due.
bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto delegate = textDelegate_.lock();
  if (editing_ && delegate && delegate->textViewShouldEndEditing(*this) == false) return false;
  if (!View::resignFirstResponder()) return false;
  if (showsKeyboard_) {
    showsKeyboard_ = false;
    detail::endTextInput(true);
  }
  if (!std::exchange(editing_, false)) return true;
  std::shared_ptr<View> self = shared_from_this();
  if (delegate) delegate->textViewDidEndEditing(*this);
  detail::postTextNotification(kTextViewTextDidEndEditingNotification, *this);
  return true;
}

// An accessibility value set on the view wins over the text.
std::optional<std::string> TextView::accessibilityValue() const {
  if (auto value = View::accessibilityValue()) return value;
  return text();
}

}  // namespace platform::ui
