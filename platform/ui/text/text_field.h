// Text fields: controls holding one line of editable text with a placeholder shown while it is
// empty, a clear button, secure entry that shows bullets, and a delegate that may refuse an edit and
// decides what the return key does.
//
// Main thread only, as every view. The delegate is held weakly. A field that becomes first
// responder is editing; a tap inside an enabled field begins editing. In order:
// - begin: the delegate's should-begin (false refuses), the keyboard shows, the delegate's
//   did-begin, the action of kControlEventEditingDidBegin, kTextFieldTextDidBeginEditingNotification;
// - each edit of the user's (typing, deleting, the clear button): the delegate's should-change (or
//   should-clear), the change, kControlEventEditingChanged, kTextFieldTextDidChangeNotification;
// - the return key: the delegate's should-return; unless it answers false,
//   kControlEventEditingDidEndOnExit, and editing ends when an action listens to that event;
// - end: the delegate's should-end (false keeps editing), the keyboard hides, the delegate's
//   did-end, kControlEventEditingDidEnd, kTextFieldTextDidEndEditingNotification.
// Notifications carry the field as their object. Text set by code tells nobody. Ranges count UTF-16
// code units and never split a surrogate pair.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/control/control.h"
#include "platform/ui/text/text_layer.h"

namespace platform::ui {

class TextField;
class ShapeLayer;

inline constexpr const char* kTextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* kTextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* kTextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

// Every method is optional: the defaults stand for "not implemented".
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  // Whether editing may begin or end; nothing lets it.
  virtual std::optional<bool> textFieldShouldBeginEditing(TextField& textField);
  virtual void textFieldDidBeginEditing(TextField& textField);
  virtual std::optional<bool> textFieldShouldEndEditing(TextField& textField);
  virtual void textFieldDidEndEditing(TextField& textField);
  // Whether the clear button may empty the field; nothing lets it.
  virtual std::optional<bool> textFieldShouldClear(TextField& textField);
  // The return key was pressed; the answer says whether the field should do its default (it inserts
  // nothing either way: a field holds one line).
  virtual std::optional<bool> textFieldShouldReturn(TextField& textField);
  // Whether the user's edit may replace `range` with `text`; nothing lets it go ahead.
  virtual std::optional<bool> textFieldShouldChangeCharactersInRange(TextField& textField, TextRange range,
                                                                     const std::string& text);
};

// When the clear button shows (always only while the field holds text).
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

inline constexpr double kTextFieldDefaultFontSize = 17;
// The clear button's square side and its margin from the field's trailing edge, in points.
inline constexpr double kTextFieldClearButtonSize = 19;
inline constexpr double kTextFieldClearButtonMargin = 5;

class TextField : public Control {
 public:
  explicit TextField(Rect frame = {});
  ~TextField() override;

  // Never absent: empty until set.
  const std::string& text() const { return text_; }
  void setText(std::string text);
  // Absent is not empty: a field without a placeholder shows nothing while empty.
  const std::optional<std::string>& placeholder() const { return placeholder_; }
  void setPlaceholder(std::optional<std::string> placeholder);

  const Font& font() const { return font_; }
  void setFont(Font font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(Color color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  // The placeholder's colour (a light grey).
  static Color placeholderColor();

  TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode mode);
  // Whether the clear button shows now: the mode allows it and there is text.
  bool isClearButtonShown() const;
  // The clear button's place in `bounds`, whether it shows or not.
  Rect clearButtonRectForBounds(const Rect& bounds) const;
  // Where text and placeholder lie in `bounds`: all of it, less the clear button while it shows.
  Rect textRectForBounds(const Rect& bounds) const;

  // Secure text shows one bullet per character, on screen and to accessibility.
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure);

  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TextFieldDelegate>& delegate) { delegate_ = delegate; }

  bool isEditing() const { return isFirstResponder(); }
  // The caret or selection; clamped to the text.
  TextRange selectedRange() const { return selectedRange_; }
  void setSelectedRange(TextRange range);

  // --- Typing (what the keyboard delivers while the field is editing) -------------------------
  // Replaces the selection with `text` once the delegate agrees; false when refused or when the
  // field is not editing.
  bool insertText(std::string_view text);
  bool deleteBackward();
  // The return key: asks the delegate; true when it did not object.
  bool pressReturnKey();
  // What a tap on the clear button does while it shows: asks the delegate's should-clear, empties
  // the field and sends the editing-changed event; a field not editing begins editing. False when
  // the button does not show or the delegate refused.
  bool tapClearButton();

  // A disabled field cannot begin editing.
  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // One line of the font (at least), as wide as the text or placeholder and the clear button.
  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void layoutSubviews() override;
  // A touch lifting inside: on the clear button it clears, elsewhere it begins editing.
  void endTracking(const Touch* touch, const Event* event) override;

  // The accessibility value set, else the text (bullets when secure).
  std::optional<std::string> accessibilityValue() const override;

 private:
  TextLayer& textLayer() const { return layerAs<TextLayer>(); }
  TextAttributes attributes(const Color& color) const;
  // What the field shows: the text (or bullets), else the placeholder; and the clear button.
  void refresh();
  bool replaceByUser(TextRange range, std::string_view text);
  // After an edit of the user's changed the text: the editing-changed event and the notification.
  void textDidChangeByUser();

  std::string text_;
  std::optional<std::string> placeholder_;
  Font font_ = Font::systemFont(kTextFieldDefaultFontSize);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Natural;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
  bool secure_ = false;
  bool showsKeyboard_ = false;
  TextRange selectedRange_;
  std::weak_ptr<TextFieldDelegate> delegate_;
  std::shared_ptr<ShapeLayer> clearButton_;
};

}  // namespace platform::ui
