// Text views: scroll views of multi-line text that the user may edit and select, laid out inside a
// text-container inset and a line-fragment padding, with a delegate that may refuse an edit and is
// told of every edit the user makes. The content size follows the text; content offset, insets,
// indicators and dragging are the scroll view's.
//
// Main thread only, as every view. The delegate is held weakly; it is the scroll view's delegate
// too. An editable text view that becomes first responder is editing: it asks the delegate first,
// shows the on-screen keyboard, tells the delegate and posts
// kTextViewTextDidBeginEditingNotification; resigning asks, hides the keyboard, tells and posts
// kTextViewTextDidEndEditingNotification. Typing reaches it only while it is first responder; each
// edit of the user's tells the delegate, then posts kTextViewTextDidChangeNotification (the text
// view is the notification's object). Text set by code tells nobody, as on the platform. Ranges
// count UTF-16 code units and never split a surrogate pair.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/scroll/scroll_view.h"
#include "platform/ui/text/text_layer.h"

namespace platform::ui {

class TextView;

inline constexpr const char* kTextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* kTextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* kTextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

// Every method is optional: the defaults stand for "not implemented". The scroll view's calls come
// through the same delegate.
class TextViewDelegate : public ScrollViewDelegate {
 public:
  // Whether editing may begin (the view becomes first responder) or end (it resigns); nothing lets
  // it.
  virtual std::optional<bool> textViewShouldBeginEditing(TextView& textView);
  virtual void textViewDidBeginEditing(TextView& textView);
  virtual std::optional<bool> textViewShouldEndEditing(TextView& textView);
  virtual void textViewDidEndEditing(TextView& textView);
  // Whether the user's edit may replace `range` with `text`; nothing lets it go ahead.
  virtual std::optional<bool> textViewShouldChangeTextInRange(TextView& textView, TextRange range,
                                                              const std::string& text);
  // After an edit of the user's changed the text.
  virtual void textViewDidChange(TextView& textView);
};

inline constexpr double kTextViewDefaultFontSize = 12;
inline constexpr EdgeInsets kTextViewDefaultTextContainerInset{8, 0, 8, 0};
inline constexpr double kTextViewDefaultLineFragmentPadding = 5;

class TextView : public ScrollView {
 public:
  explicit TextView(Rect frame = {});
  ~TextView() override;

  // Never absent: empty until set.
  const std::string& text() const { return attributedText().string(); }
  // The text in the view's font, colour and alignment; the selection moves to its end.
  void setText(std::string text);
  const AttributedString& attributedText() const { return textLayer().text(); }
  void setAttributedText(AttributedString text);

  // Setting one applies it to the whole text and to what is typed next.
  const Font& font() const { return font_; }
  void setFont(Font font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(Color color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);

  // A view that is not editable takes no typing and shows no keyboard; one that is neither
  // editable nor selectable cannot become first responder.
  bool isEditable() const { return editable_; }
  void setEditable(bool editable);
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool selectable) { selectable_ = selectable; }

  // Space around the text container inside the bounds (8 points above and below by default).
  const EdgeInsets& textContainerInset() const { return inset_; }
  void setTextContainerInset(const EdgeInsets& inset);
  // Space at either end of each line inside the container (5 points by default).
  double lineFragmentPadding() const { return padding_; }
  void setLineFragmentPadding(double padding);

  // The selection, or the caret where it is empty; clamped to the text.
  TextRange selectedRange() const { return selectedRange_; }
  void setSelectedRange(TextRange range);

  // --- Scrolling -----------------------------------------------------------------------------
  // The content size is the text's whole extent: the view's width by the text's height plus the
  // vertical text-container insets, kept current as text, font, insets and width change. While
  // scrolling is enabled, each edit of the user's scrolls the caret's line into sight
  // (scrollRectToVisible: the least needed, within the content and its inset).
  // Also changes whether the view has an intrinsic height.
  void setScrollEnabled(bool enabled);
  // The caret's rectangle in content coordinates, its line's insets included.
  Rect caretRectInContent() const;

  std::shared_ptr<TextViewDelegate> delegate() const { return textDelegate_.lock(); }
  void setDelegate(const std::shared_ptr<TextViewDelegate>& delegate);

  // --- Typing (what the keyboard delivers to the first responder) ----------------------------
  // Replaces the selection with `text` once the delegate agrees; false when refused or when the
  // view does not take typing now.
  bool insertText(std::string_view text);
  // Removes the selection, or the character before the caret.
  bool deleteBackward();

  bool canBecomeFirstResponder() const override { return editable_ || selectable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // The content's height at the given width (the current width when 0), rounded up.
  Size sizeThatFits(Size size) const override;
  // Without scrolling the view grows with its text: its content height, no intrinsic width.
  Size intrinsicContentSize() const override;
  void layoutSubviews() override;

  // The accessibility value set, else the text.
  std::optional<std::string> accessibilityValue() const override;

 protected:
  void contentOffsetDidChange() override;

 private:
  TextLayer& textLayer() const { return layerAs<TextLayer>(); }
  TextAttributes typingAttributes() const;
  void updateTextLayout();
  // The text's extent changed (or may have): a new content size and intrinsic size.
  void textExtentDidChange();
  void scrollCaretIntoView();
  // An edit of the user's: asks the delegate, replaces, moves the caret, tells the delegate.
  bool replaceByUser(TextRange range, std::string_view text);

  Font font_ = Font::systemFont(kTextViewDefaultFontSize);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Natural;
  bool editable_ = true;
  bool selectable_ = true;
  bool showsKeyboard_ = false;
  bool editing_ = false;
  EdgeInsets inset_ = kTextViewDefaultTextContainerInset;
  double padding_ = kTextViewDefaultLineFragmentPadding;
  TextRange selectedRange_;
  std::weak_ptr<TextViewDelegate> textDelegate_;
};

}  // namespace platform::ui
