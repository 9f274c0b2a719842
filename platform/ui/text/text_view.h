// Text views: scrollable, multi-line text that the user may edit and select, laid out inside a
// text-container inset and a line-fragment padding, with a delegate that may refuse an edit and is
// told of every edit the user makes.
//
// Main thread only, as every view. The delegate is held weakly. An editable text view that becomes
// first responder shows the on-screen keyboard and hides it when it resigns; typing reaches it only
// while it is first responder. Text set by code tells the delegate nothing, as on the platform.
// Ranges count UTF-16 code units and never split a surrogate pair.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/text/text_layer.h"
#include "platform/ui/view/view.h"

namespace platform::ui {

class TextView;

// Both methods are optional: the defaults stand for "not implemented".
class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  // Whether the user's edit may replace `range` with `text`; nothing lets it go ahead.
  virtual std::optional<bool> textViewShouldChangeTextInRange(TextView& textView, TextRange range,
                                                              const std::string& text);
  // After an edit of the user's changed the text.
  virtual void textViewDidChange(TextView& textView);
};

inline constexpr double kTextViewDefaultFontSize = 12;
inline constexpr EdgeInsets kTextViewDefaultTextContainerInset{8, 0, 8, 0};
inline constexpr double kTextViewDefaultLineFragmentPadding = 5;

class TextView : public View {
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
  // The text's whole extent: the view's width by the text's height plus the vertical insets.
  Size contentSize() const;
  // The point of the content at the bounds' top-left corner. While scrolling is enabled, each edit
  // of the user's scrolls as little as needed to keep the caret's line in sight.
  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point offset);
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);

  std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TextViewDelegate>& delegate) { delegate_ = delegate; }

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

  // The accessibility value set, else the text.
  std::optional<std::string> accessibilityValue() const override;

 private:
  TextLayer& textLayer() const { return layerAs<TextLayer>(); }
  TextAttributes typingAttributes() const;
  void updateTextLayout();
  void scrollCaretIntoView();
  // An edit of the user's: asks the delegate, replaces, moves the caret, tells the delegate.
  bool replaceByUser(TextRange range, std::string_view text);

  Font font_ = Font::systemFont(kTextViewDefaultFontSize);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Natural;
  bool editable_ = true;
  bool selectable_ = true;
  bool scrollEnabled_ = true;
  bool showsKeyboard_ = false;
  EdgeInsets inset_ = kTextViewDefaultTextContainerInset;
  double padding_ = kTextViewDefaultLineFragmentPadding;
  TextRange selectedRange_;
  std::weak_ptr<TextViewDelegate> delegate_;
};

}  // namespace platform::ui
