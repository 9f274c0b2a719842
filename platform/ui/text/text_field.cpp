// Text fields over a text layer that shows the text, the bullets or the placeholder, with the
// clear button as a shape sublayer.
#include "platform/ui/text/text_field.h"

#include <algorithm>
#include <cmath>

#include "platform/base/utf.h"
#include "platform/ui/layer/shape_layer.h"
#include "platform/ui/text/internal/text_input.h"

namespace platform::ui {

// Every delegate method defaults to no answer or no action. Callers treat only an explicit false
// as a refusal, so an unanswered question lets the field go ahead.
std::optional<bool> TextFieldDelegate::textFieldShouldBeginEditing(TextField&) { return std::nullopt; }
void TextFieldDelegate::textFieldDidBeginEditing(TextField&) {}
std::optional<bool> TextFieldDelegate::textFieldShouldEndEditing(TextField&) { return std::nullopt; }
void TextFieldDelegate::textFieldDidEndEditing(TextField&) {}
std::optional<bool> TextFieldDelegate::textFieldShouldClear(TextField&) { return std::nullopt; }
std::optional<bool> TextFieldDelegate::textFieldShouldReturn(TextField&) { return std::nullopt; }
std::optional<bool> TextFieldDelegate::textFieldShouldChangeCharactersInRange(TextField&, TextRange,
                                                                              const std::string&) {
  return std::nullopt;
}

namespace {

// A grey disc with a white cross, drawn in a button-sized square at the origin.
std::shared_ptr<ShapeLayer> makeClearButton() {
  // The disc fills the whole square, and the cross is a child layer centred on it.
  const double side = kTextFieldClearButtonSize;
  auto disc = std::make_shared<ShapeLayer>();
  disc->setBounds({0, 0, side, side});
  disc->setPath(Path::ellipse({0, 0, side, side}));
  disc->setFillColor(Color::white(0.7));
  auto cross = std::make_shared<ShapeLayer>();
  cross->setBounds({0, 0, side, side});
  // The layer's position is its centre in the parent, so side/2 lines its bounds up with the disc.
  cross->setPosition({side / 2, side / 2});
  Path lines;
  // The arms run from 32% to 68% of the side, keeping the cross inside the disc.
  double a = side * 0.32, b = side * 0.68;
  lines.moveTo({a, a});
  lines.lineTo({b, b});
  lines.moveTo({b, a});
  lines.lineTo({a, b});
  cross->setPath(lines);
  // Stroke only with no fill, so the path draws as two lines.
  cross->setFillColor(std::nullopt);
  cross->setStrokeColor(Color::white(1));
  cross->setLineWidth(1.5);
  disc->addSublayer(cross);
  return disc;
}

}  // namespace

// A single clipped line, centred vertically. The button is a sublayer of the text layer, and
// refresh sets the first text, insets and button state.
TextField::TextField(Rect frame) : Control(frame, std::make_shared<TextLayer>()), clearButton_(makeClearButton()) {
  TextLayer& layer = textLayer();
  layer.setNumberOfLines(1);
  layer.setLineBreakMode(LineBreakMode::Clip);
  layer.setCentersVertically(true);
  layer.addSublayer(clearButton_);
  refresh();
}

TextField::~TextField() {
  // Ends text input only if this field started it.
  if (showsKeyboard_) detail::endTextInput(true);
}

Color TextField::placeholderColor() { return Color::white(0.7); }

TextAttributes TextField::attributes(const Color& color) const {
  return TextAttributes::plain(font_, color, alignment_);
}

// Rebuilds everything shown from the field's state; every setter that changes what is shown calls
// it.
void TextField::refresh() {
  TextLayer& layer = textLayer();
  // Shows the text, as bullets when secure; otherwise the placeholder in grey, or an empty string
  // when there is none.
  if (!text_.empty())
    layer.setText(AttributedString(secure_ ? detail::bulletsFor(text_) : text_, attributes(textColor_)));
  else
    layer.setText(AttributedString(placeholder_.value_or(""), attributes(placeholderColor())));
  Rect b = bounds();
  Rect textRect = textRectForBounds(b);
  // The insets are the gaps between the bounds and the text rectangle, in the order top, left,
  // bottom, right. When the button shows, the right inset is the button plus two margins and the
  // others are 0.
  layer.setTextInsets({textRect.minY() - b.minY(), textRect.minX() - b.minX(), b.maxY() - textRect.maxY(),
                       b.maxX() - textRect.maxX()});
  Rect button = clearButtonRectForBounds(b);
  clearButton_->setPosition({button.midX(), button.midY()});
  // Hidden rather than removed, so its position stays current.
  clearButton_->setHidden(!isClearButtonShown());
}

void TextField::setText(std::string text) {
  text_ = std::move(text);
  // The caret goes to the end, counted in UTF-16 units, so "pä" puts it at 2.
  selectedRange_ = {utf16Length(text_), 0};
  refresh();
  invalidateIntrinsicContentSize();
}

void TextField::setPlaceholder(std::optional<std::string> placeholder) {
  placeholder_ = std::move(placeholder);
  refresh();
  invalidateIntrinsicContentSize();
}

void TextField::setFont(Font font) {
  font_ = std::move(font);
  refresh();
  invalidateIntrinsicContentSize();
}

void TextField::setTextColor(Color color) {
  textColor_ = color;
  refresh();
}

void TextField::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  refresh();
}

void TextField::setClearButtonMode(TextFieldViewMode mode) {
  clearButtonMode_ = mode;
  refresh();
}

bool TextField::isClearButtonShown() const {
  // With no text, no mode shows the button.
  if (text_.empty()) return false;
  switch (clearButtonMode_) {
    case TextFieldViewMode::Never: return false;
    case TextFieldViewMode::WhileEditing: return isEditing();
    case TextFieldViewMode::UnlessEditing: return !isEditing();
    case TextFieldViewMode::Always: return true;
  }
  // Not reached for the four listed modes; it keeps every path returning a value.
  return false;
}

Rect TextField::clearButtonRectForBounds(const Rect& b) const {
  const double side = kTextFieldClearButtonSize;
  // Sits one margin in from the trailing edge, centred vertically.
  return {b.maxX() - kTextFieldClearButtonMargin - side, b.midY() - side / 2, side, side};
}

Rect TextField::textRectForBounds(const Rect& b) const {
  if (!isClearButtonShown()) return b;
  // Reserves the button plus a margin on each side; the width never goes below zero in a narrow
  // field.
  double trailing = kTextFieldClearButtonSize + 2 * kTextFieldClearButtonMargin;
  return {b.minX(), b.minY(), std::max(0.0, b.width() - trailing), b.height()};
}

void TextField::setSecureTextEntry(bool secure) {
  secure_ = secure;
  refresh();
}

void TextField::setSelectedRange(TextRange range) {
  // Clamped to the current text, so a range past the end becomes a valid one.
  selectedRange_ = AttributedString(text_).clamped(range);
}

bool TextField::insertText(std::string_view text) {
  if (!isEditing()) return false;
  // A lone newline acts as the return key and is never inserted.
  if (text == "\n") return pressReturnKey();
  return replaceByUser(selectedRange_, text);
}

bool TextField::deleteBackward() {
  if (!isEditing()) return false;
  TextRange range = detail::backwardDeletionRange(AttributedString(text_), selectedRange_);
  // An empty range, such as a caret at the start, leaves nothing to delete.
  if (range.length == 0) return false;
  return replaceByUser(range, {});
}

bool TextField::pressReturnKey() {
  if (!isEditing()) return false;
  // Keeps the field alive until this method returns, even if the delegate drops every other
  // reference.
  std::shared_ptr<View> self = shared_from_this();  // the delegate may take the field away
  auto delegate = delegate_.lock();
  // Only an explicit false refuses; true or no answer goes ahead.
  if (delegate && delegate->textFieldShouldReturn(*this) == false) return false;
  // The press still counts as handled, but no end-on-exit action is sent.
  if (!isEditing()) return true;  // the delegate ended editing itself
  sendActions(kControlEventEditingDidEndOnExit, nullptr);
  // A field whose return key has an action is done when it is pressed.
  if (allControlEvents() & kControlEventEditingDidEndOnExit) resignFirstResponder();
  return true;
}

bool TextField::tapClearButton() {
  if (!isClearButtonShown()) return false;
  std::shared_ptr<View> self = shared_from_this();  // the delegate may take the field away
  auto delegate = delegate_.lock();
  // As with the return key, only an explicit false stops the clear.
  if (delegate && delegate->textFieldShouldClear(*this) == false) return false;
  // Clearing a field that is not editing begins editing, as a tap on it would.
  if (!isEditing() && !becomeFirstResponder()) return false;
  text_.clear();
  selectedRange_ = {0, 0};
  refresh();
  invalidateIntrinsicContentSize();
  // Reported as a user change: the editing-changed action and the change notification.
  textDidChangeByUser();
  return true;
}

void TextField::textDidChangeByUser() {
  sendActions(kControlEventEditingChanged, nullptr);
  detail::postTextNotification(kTextFieldTextDidChangeNotification, *this);
}

void TextField::endTracking(const Touch* touch, const Event* event) {
  Control::endTracking(touch, event);
  // A touch that is missing, ends outside, or lands on a disabled field does nothing more.
  if (!touch || !isTouchInside() || !isEnabled()) return;
  Point at = touch->locationInView(this);
  // The button is small: a finger counts on it within a few points around it.
  Rect button = clearButtonRectForBounds(bounds());
  // The hit area is the button widened by one margin on each side, over the full height of the
  // field.
  Rect target{button.minX() - kTextFieldClearButtonMargin, bounds().minY(),
              button.width() + 2 * kTextFieldClearButtonMargin, bounds().height()};
  if (isClearButtonShown() && target.contains(at)) {
    tapClearButton();
    return;
  }
  // Any other tap inside the field begins editing.
  if (!isEditing()) becomeFirstResponder();
}

bool TextField::replaceByUser(TextRange range, std::string_view text) {
  AttributedString edited(text_);
  // Clamped first, so the delegate is asked about the range that will actually be replaced.
  range = edited.clamped(range);
  std::shared_ptr<View> self = shared_from_this();  // the delegate may take the field away
  auto delegate = delegate_.lock();
  if (delegate && delegate->textFieldShouldChangeCharactersInRange(*this, range, std::string(text)) == false)
    return false;
  edited.replaceCharacters(range, text);
  text_ = edited.string();
  // The caret goes after the inserted text: the location plus its UTF-16 length, clamped to the
  // end.
  selectedRange_ = edited.clamped({range.location + utf16Length(text), 0});
  refresh();
  invalidateIntrinsicContentSize();
  textDidChangeByUser();
  return true;
}

bool TextField::becomeFirstResponder() {
  // Already first responder: succeeds without asking the delegate again.
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  std::shared_ptr<View> self = shared_from_this();  // the delegate may take the field away
  auto delegate = delegate_.lock();
  if (delegate && delegate->textFieldShouldBeginEditing(*this) == false) return false;
  // The base becomeFirstResponder runs inside becomeTextInput. The result records whether this
  // field holds the keyboard, which resign and the destructor rely on.
  bool became = detail::becomeTextInput(true, [this] { return View::becomeFirstResponder(); });
  showsKeyboard_ = became;
  if (!became) return false;
  refresh();  // the clear button may show only while editing
  // The delegate is told first, then the action is sent, then the notification is posted.
  if (delegate) delegate->textFieldDidBeginEditing(*this);
  sendActions(kControlEventEditingDidBegin, nullptr);
  detail::postTextNotification(kTextFieldTextDidBeginEditingNotification, *this);
  return true;
}

bool TextField::resignFirstResponder() {
  // Not first responder: there is nothing to end, so the call succeeds.
  if (!isFirstResponder()) return true;
  std::shared_ptr<View> self = shared_from_this();  // the delegate may take the field away
  auto delegate = delegate_.lock();
  if (delegate && delegate->textFieldShouldEndEditing(*this) == false) return false;
  // If the base class refuses, nothing is torn down and the field keeps editing.
  if (!View::resignFirstResponder()) return false;
  if (showsKeyboard_) {
    showsKeyboard_ = false;
    detail::endTextInput(true);
  }
  // The clear button may hide once editing ends.
  refresh();
  if (delegate) delegate->textFieldDidEndEditing(*this);
  sendActions(kControlEventEditingDidEnd, nullptr);
  detail::postTextNotification(kTextFieldTextDidEndEditingNotification, *this);
  return true;
}

Size TextField::sizeThatFits(Size) const {
  // An empty field measures its placeholder; bullets are used only for real text in secure mode.
  const std::string& shown = text_.empty() ? placeholder_.value_or("") : text_;
  Size text = measureText(AttributedString(secure_ && !text_.empty() ? detail::bulletsFor(shown) : shown,
                                           attributes(textColor_)))
                  .size;
  double width = text.width;
  if (isClearButtonShown()) width += kTextFieldClearButtonSize + 2 * kTextFieldClearButtonMargin;
  // The height is at least one line of the font, so a field with no text and no placeholder still
  // has a line. Both sizes are rounded up.
  return ceiled({width, std::max(text.height, font_.lineHeight())});
}

// The available size plays no part, so this is the size the content asks for.
Size TextField::intrinsicContentSize() const { return sizeThatFits({0, 0}); }

void TextField::layoutSubviews() {
  Control::layoutSubviews();
  refresh();  // the clear button follows the bounds
}

std::optional<std::string> TextField::accessibilityValue() const {
  // A value set explicitly wins; otherwise the text, shown as bullets in secure mode so it is
  // never read out.
  if (auto value = Control::accessibilityValue()) return value;
  return secure_ ? detail::bulletsFor(text_) : text_;
}

}  // namespace platform::ui
