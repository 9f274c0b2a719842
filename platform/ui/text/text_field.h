// Text fields: one line of editable text with a placeholder shown while it is empty, a clear button,
// secure entry that shows bullets, and a delegate that may refuse an edit and decides what the
// return key does.
//
// Main thread only, as every view. The delegate is held weakly. A field that becomes first
// responder is editing: it shows the on-screen keyboard, and hides it when it resigns. Typing
// reaches it only while it is editing; text set by code tells the delegate nothing. Ranges count
// UTF-16 code units and never split a surrogate pair.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/text/text_layer.h"
#include "platform/ui/view/view.h"

namespace platform::ui {

class TextField;
class ShapeLayer;

// Both methods are optional: the defaults stand for "not implemented".
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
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

class TextField : public View {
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

  bool canBecomeFirstResponder() const override { return true; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // One line of the font (at least), as wide as the text or placeholder and the clear button.
  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void layoutSubviews() override;

  // The accessibility value set, else the text (bullets when secure).
  std::optional<std::string> accessibilityValue() const override;

 private:
  TextLayer& textLayer() const { return layerAs<TextLayer>(); }
  TextAttributes attributes(const Color& color) const;
  // What the field shows: the text (or bullets), else the placeholder; and the clear button.
  void refresh();
  bool replaceByUser(TextRange range, std::string_view text);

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
