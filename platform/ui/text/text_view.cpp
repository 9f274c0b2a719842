// Text views over a text layer that draws the text inside the container inset and padding.
#include "platform/ui/text/text_view.h"

#include <algorithm>
#include <cmath>

#include "platform/base/utf.h"
#include "platform/ui/keyboard/on_screen_keyboard.h"
#include "platform/ui/text/internal/text_input.h"

namespace platform::ui {

std::optional<bool> TextViewDelegate::textViewShouldChangeTextInRange(TextView&, TextRange, const std::string&) {
  return std::nullopt;
}
void TextViewDelegate::textViewDidChange(TextView&) {}

TextView::TextView(Rect frame) : View(frame, std::make_shared<TextLayer>()) {
  TextLayer& layer = textLayer();
  layer.setNumberOfLines(0);
  layer.setLineBreakMode(LineBreakMode::WordWrap);
  layer.setCentersVertically(false);
  layer.setText(AttributedString("", typingAttributes()));
  updateTextLayout();
}

TextView::~TextView() {
  if (showsKeyboard_) detail::endTextInput(true);
}

TextAttributes TextView::typingAttributes() const {
  return TextAttributes::plain(font_, textColor_, alignment_);
}

void TextView::updateTextLayout() {
  TextLayer& layer = textLayer();
  layer.setTextInsets({inset_.top, inset_.left + padding_, inset_.bottom, inset_.right + padding_});
  // The text lies in the content's space, which the bounds' origin scrolls.
  layer.setTextOffset(bounds().origin);
}

void TextView::setText(std::string text) {
  std::size_t length = utf16Length(text);
  textLayer().setText(AttributedString(std::move(text), typingAttributes()));
  selectedRange_ = {length, 0};
  invalidateIntrinsicContentSize();
}

void TextView::setAttributedText(AttributedString text) {
  selectedRange_ = {text.length(), 0};
  textLayer().setText(std::move(text));
  invalidateIntrinsicContentSize();
}

void TextView::setFont(Font font) {
  font_ = std::move(font);
  AttributedString text = attributedText();
  TextAttributes change;
  change.font = font_;
  text.addAttributes(change, {0, text.length()});
  textLayer().setText(std::move(text));
  invalidateIntrinsicContentSize();
}

void TextView::setTextColor(Color color) {
  textColor_ = color;
  AttributedString text = attributedText();
  TextAttributes change;
  change.foregroundColor = color;
  text.addAttributes(change, {0, text.length()});
  textLayer().setText(std::move(text));
}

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
  invalidateIntrinsicContentSize();
}

void TextView::setLineFragmentPadding(double padding) {
  padding_ = std::isfinite(padding) ? std::max(0.0, padding) : 0;
  updateTextLayout();
  invalidateIntrinsicContentSize();
}

void TextView::setSelectedRange(TextRange range) { selectedRange_ = attributedText().clamped(range); }

Size TextView::sizeThatFits(Size size) const {
  double width = size.width > 0 ? size.width : bounds().width();
  TextLayoutOptions options = textLayer().layoutOptions();
  options.width = std::max(0.0, width - inset_.horizontal() - 2 * padding_);
  Size text = measureText(attributedText(), options).size;
  // An empty view still holds one line: the caret's.
  double height = attributedText().length() == 0 ? font_.lineHeight() : text.height;
  return ceiled({width, height + inset_.vertical()});
}

Size TextView::contentSize() const { return sizeThatFits({bounds().width(), 0}); }

Size TextView::intrinsicContentSize() const {
  if (scrollEnabled_) return {kNoIntrinsicMetric, kNoIntrinsicMetric};
  return {kNoIntrinsicMetric, contentSize().height};
}

void TextView::setContentOffset(Point offset) {
  Rect b = bounds();
  b.origin = offset;
  setBounds(b);
  updateTextLayout();
}

void TextView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  invalidateIntrinsicContentSize();
}

bool TextView::insertText(std::string_view text) {
  if (!editable_ || !isFirstResponder()) return false;
  return replaceByUser(selectedRange_, text);
}

bool TextView::deleteBackward() {
  if (!editable_ || !isFirstResponder()) return false;
  TextRange range = detail::backwardDeletionRange(attributedText(), selectedRange_);
  if (range.length == 0) return false;
  return replaceByUser(range, {});
}

bool TextView::replaceByUser(TextRange range, std::string_view text) {
  range = attributedText().clamped(range);
  std::shared_ptr<View> self = shared_from_this();  // the delegate may take the view away
  auto delegate = delegate_.lock();
  if (delegate && delegate->textViewShouldChangeTextInRange(*this, range, std::string(text)) == false) return false;
  AttributedString edited = attributedText();
  if (edited.length() == 0) {
    edited = AttributedString(std::string(text), typingAttributes());
  } else {
    edited.replaceCharacters(range, text);
  }
  textLayer().setText(std::move(edited));
  selectedRange_ = attributedText().clamped({range.location + utf16Length(text), 0});
  invalidateIntrinsicContentSize();
  if (scrollEnabled_) scrollCaretIntoView();
  if (delegate) delegate->textViewDidChange(*this);
  return true;
}

void TextView::scrollCaretIntoView() {
  Rect caret = caretRect(attributedText(), textLayer().layoutOptions(), selectedRange_.location);
  double top = inset_.top + caret.minY(), bottom = inset_.top + caret.maxY() + inset_.bottom;
  Point offset = contentOffset();
  double height = bounds().height();
  if (bottom > offset.y + height)
    offset.y = bottom - height;
  else if (top < offset.y)
    offset.y = std::max(0.0, top - inset_.top);
  if (offset != contentOffset()) setContentOffset(offset);
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  bool became = detail::becomeTextInput(editable_, [this] { return View::becomeFirstResponder(); });
  showsKeyboard_ = became && editable_;
  return became;
}

bool TextView::resignFirstResponder() {
  if (!View::resignFirstResponder()) return false;
  if (showsKeyboard_) {
    showsKeyboard_ = false;
    detail::endTextInput(true);
  }
  return true;
}

std::optional<std::string> TextView::accessibilityValue() const {
  if (auto value = View::accessibilityValue()) return value;
  return text();
}

}  // namespace platform::ui
