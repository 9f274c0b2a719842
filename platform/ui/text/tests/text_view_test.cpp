/*
 * Tests a text view that is also a scroll view: typing and deletion through a recording delegate,
 * editable versus selectable views, content size with insets, where text lands in the rendered
 * picture, scrolling the caret into view, the begin and end editing handshake with its
 * notifications, caret geometry, and the accessibility value. SetUp puts a 200 by 100 view in a
 * 200 by 200 window and gives it a RecordingTextViewDelegate. TextNotifications observes the
 * view's editing notifications for as long as it lives, so tests can compare the names posted
 * against what the delegate was told.
 */
#include "platform/ui/text/text_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/ui/picture/picture.h"
#include "platform/ui/window/window.h"

namespace platform::ui {
namespace {

// Records what a text view asks and tells; refuses edits while `refuse` is set.
class RecordingTextViewDelegate : public TextViewDelegate {
 public:
  // An unset beginAnswer plays a delegate that does not answer.
  std::optional<bool> textViewShouldBeginEditing(TextView&) override {
    calls.push_back("shouldBegin");
    return beginAnswer;
  }
  void textViewDidBeginEditing(TextView&) override { calls.push_back("didBegin"); }
  std::optional<bool> textViewShouldEndEditing(TextView&) override {
    calls.push_back("shouldEnd");
    return endAnswer;
  }
  void textViewDidEndEditing(TextView&) override { calls.push_back("didEnd"); }
  // Records only the vertical offset after each scroll.
  void scrollViewDidScroll(ScrollView& scrollView) override { scrolledTo.push_back(scrollView.contentOffset().y); }

  std::optional<bool> textViewShouldChangeTextInRange(TextView&, TextRange range, const std::string& text) override {
    asked.push_back({range, text});
    // Refuses every change while refuse is set and allows it otherwise.
    return !refuse;
  }
  void textViewDidChange(TextView& view) override { changes.push_back(view.text()); }

  struct Ask {
    TextRange range;
    std::string text;
    // Defaulted equality lets a whole vector of asks be compared in one expectation.
    bool operator==(const Ask&) const = default;
  };
  std::vector<Ask> asked;
  std::vector<std::string> changes;
  bool refuse = false;
  // Both start unset, so the view goes ahead as if the delegate had no opinion.
  std::optional<bool> beginAnswer, endAnswer;
  std::vector<std::string> calls;
  std::vector<double> scrolledTo;
};

// Names the text view notifications `sender` posts while alive, in the order posted.
class TextNotifications {
 public:
  // Observes only notifications whose sender is this pointer; the callbacks capture this object.
  explicit TextNotifications(const void* sender) {
    for (const char* name : {kTextViewTextDidBeginEditingNotification, kTextViewTextDidChangeNotification,
                             kTextViewTextDidEndEditingNotification})
      tokens_.push_back(NotificationCenter::defaultCenter().addObserver(
          name, sender, nullptr, [this](const Notification& n) { names.push_back(n.name); }));
  }
  // Removes every observer, so no callback can run against this object after it is gone.
  ~TextNotifications() {
    for (auto& token : tokens_) NotificationCenter::defaultCenter().removeObserver(token);
  }
  std::vector<std::string> names;

 private:
  std::vector<NotificationCenter::ObserverToken> tokens_;
};

class TextViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_shared<Window>(Rect{0, 0, 200, 200});
    view = std::make_shared<TextView>(Rect{0, 0, 200, 100});
    window->addSubview(view);
    delegate = std::make_shared<RecordingTextViewDelegate>();
    view->setDelegate(delegate);
  }
  void TearDown() override { view->resignFirstResponder(); }

  std::shared_ptr<Window> window;
  std::shared_ptr<TextView> view;
  std::shared_ptr<RecordingTextViewDelegate> delegate;
};

TEST_F(TextViewTest, TypingAsksTheDelegateThenReplacesTheSelectionAndTellsIt) {
  view->setText("Hello");
  EXPECT_TRUE(delegate->asked.empty());  // text set by code tells nothing
  EXPECT_FALSE(view->insertText("!"));   // not first responder: no typing
  ASSERT_TRUE(view->becomeFirstResponder());

  // setText left the caret at the end of "Hello", so the insertion is asked at 5+0.
  ASSERT_TRUE(view->insertText(" world"));
  EXPECT_EQ(view->text(), "Hello world");
  view->setSelectedRange({0, 5});
  // Replaces the selected "Hello" and leaves the caret after "Hi", at 2.
  ASSERT_TRUE(view->insertText("Hi"));
  EXPECT_EQ(view->text(), "Hi world");
  EXPECT_EQ(view->selectedRange(), (TextRange{2, 0}));
  EXPECT_EQ(delegate->asked, (std::vector<RecordingTextViewDelegate::Ask>{{{5, 0}, " world"}, {{0, 5}, "Hi"}}));
  // The delegate hears of each accepted change after it is made, with the new text.
  EXPECT_EQ(delegate->changes, (std::vector<std::string>{"Hello world", "Hi world"}));

  delegate->refuse = true;
  EXPECT_FALSE(view->insertText("x"));
  // Refused deletions likewise change nothing and report nothing.
  EXPECT_FALSE(view->deleteBackward());
  EXPECT_EQ(view->text(), "Hi world");
  EXPECT_EQ(delegate->changes.size(), 2u);
}

TEST_F(TextViewTest, DeletingBackwardsRemovesWholeCharactersAndStopsAtTheStart) {
  ASSERT_TRUE(view->becomeFirstResponder());
  struct Case {
    const char* text;
    TextRange selection;
    const char* after;
    TextRange asked;
  } cases[] = {
      {"ab", {2, 0}, "a", {1, 1}},
      {"a\xF0\x9F\x98\x80", {3, 0}, "a", {1, 2}},           // a surrogate pair goes as one
      {"a\xF0\x9F\x98\x80" "b", {2, 0}, "\xF0\x9F\x98\x80" "b", {0, 1}},  // a caret inside the pair moves before it
      {"hello", {1, 3}, "ho", {1, 3}},                        // a selection goes whole
  };
  // Ranges are in UTF-16 units: the emoji takes two units after "a", so "a" plus the emoji is
  // three long.
  for (const auto& c : cases) {
    view->setText(c.text);
    view->setSelectedRange(c.selection);
    delegate->asked.clear();
    ASSERT_TRUE(view->deleteBackward()) << c.text;
    EXPECT_EQ(view->text(), c.after) << c.text;
    ASSERT_EQ(delegate->asked.size(), 1u);
    EXPECT_EQ(delegate->asked[0].range, c.asked) << c.text;
  }
  view->setText("x");
  view->setSelectedRange({0, 0});
  // A caret at 0 with nothing selected leaves nothing to delete, so the call fails and the text is
  // unchanged.
  EXPECT_FALSE(view->deleteBackward());
  EXPECT_EQ(view->text(), "x");
}

TEST_F(TextViewTest, ANonEditableViewTakesNoTyping) {
  view->setEditable(false);
  ASSERT_TRUE(view->becomeFirstResponder());  // still selectable
  EXPECT_FALSE(view->insertText("x"));
  view->resignFirstResponder();
  view->setSelectable(false);
  // A view that is neither editable nor selectable cannot become first responder.
  EXPECT_FALSE(view->becomeFirstResponder());
}

TEST_F(TextViewTest, ContentSizeCountsTheLinesAndTheInsets) {
  view->setFont(Font::systemFont(14));
  double line = Font::systemFont(14).lineHeight();
  // The 16 is the default top and bottom insets of 8 each; the content height is rounded up.
  EXPECT_EQ(view->contentSize().height, std::ceil(line + 16));  // one empty line and the insets
  view->setText("one\ntwo\nthree");
  EXPECT_EQ(view->contentSize().height, std::ceil(3 * line + 16));
  // The inset reads top, left, bottom, right: a top of 30 and a bottom of 0 make 30 in all.
  view->setTextContainerInset({30, 0, 0, 0});
  EXPECT_EQ(view->contentSize().height, std::ceil(3 * line + 30));

  // A scrolling view has no intrinsic height; with scrolling off, it reports its content height so
  // layout can size it to its text.
  EXPECT_EQ(view->intrinsicContentSize().height, kNoIntrinsicMetric);
  view->setScrollEnabled(false);
  EXPECT_EQ(view->intrinsicContentSize().height, view->contentSize().height);
}

// The leftmost and topmost dark pixel of a picture, in points; (-1, -1) when none.
Point firstInk(const platform::Image& image, double scale) {
  // -1 marks that no ink has been found yet.
  int left = -1, top = -1;
  PixelSize size = image.pixelSize();
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      if (image.pixelAt(x, y)[3] > 128) {
        if (left < 0 || x < left) left = x;
        // Rows are scanned from the top, so the first hit fixes the top.
        if (top < 0) top = y;
      }
  // Pixel positions divided by the scale give points; when nothing is found the result is -1
  // divided by the scale.
  return {left / scale, top / scale};
}

TEST_F(TextViewTest, PictureDrawsTheTextInsideTheInsetAndPaddingAndFollowsTheScroll) {
  view->setText("Body");
  Point plain = firstInk(pictureOfView(*view, 1).value(), 1);
  view->setTextContainerInset({40, 30, 0, 0});
  Point inset = firstInk(pictureOfView(*view, 1).value(), 1);
  EXPECT_NEAR(inset.x - plain.x, 30, 1);
  EXPECT_NEAR(inset.y - plain.y, 32, 1);  // from the default 8 to 40
  view->setLineFragmentPadding(15);
  // A padding of 15 moves the text 10 further right, so the default padding is 5.
  EXPECT_NEAR(firstInk(pictureOfView(*view, 1).value(), 1).x - inset.x, 10, 1);
  view->setContentOffset({0, 20});
  // An offset of 20 draws the text 20 points higher.
  EXPECT_NEAR(firstInk(pictureOfView(*view, 1).value(), 1).y, inset.y - 20, 1);
}

TEST_F(TextViewTest, TypingKeepsTheCaretsLineInSightWhileScrollingIsOn) {
  view->setFont(Font::systemFont(14));
  ASSERT_TRUE(view->becomeFirstResponder());
  std::string lines;
  // Twelve lines plus "last" at 14 points overflow the 100-point view.
  for (int i = 0; i < 12; ++i) lines += "line " + std::to_string(i) + "\n";
  ASSERT_TRUE(view->insertText(lines + "last"));
  double bottom = view->contentOffset().y + view->bounds().height();
  EXPECT_GT(view->contentOffset().y, 0);
  // Scrolled just far enough that the last line sits at the bottom, within one leading.
  EXPECT_NEAR(bottom, view->contentSize().height, Font::systemFont(14).leading() + 1);

  view->setSelectedRange({0, 0});
  ASSERT_TRUE(view->insertText("A"));
  // With the caret at the start, the view scrolls back to the top.
  EXPECT_EQ(view->contentOffset().y, 0);

  view->setScrollEnabled(false);
  view->setSelectedRange({view->attributedText().length(), 0});
  ASSERT_TRUE(view->insertText("\nmore"));
  // With scrolling off, typing at the end does not move the offset.
  EXPECT_EQ(view->contentOffset().y, 0);
}

TEST_F(TextViewTest, ScrollsAsAScrollViewDoes) {
  view->setFont(Font::systemFont(14));
  ScrollView& scroll = *view;
  // A drag moves the content and the text drawn with it; the delegate hears of it. The bottom
  // inset gives a short text room to scroll.
  view->setText("Body");
  // The bottom inset of 200 lets a one-line text scroll at all.
  scroll.setContentInset({0, 0, 200, 0});
  Point resting = firstInk(pictureOfView(*view, 1).value(), 1);
  ASSERT_TRUE(scroll.beginDragging());
  // Dragging up by 6 points moves the content offset to 6, and ending the drag at zero leaves it
  // there.
  scroll.dragTo({0, -6});
  scroll.endDragging({0, 0});
  EXPECT_EQ(view->contentOffset().y, 6);
  ASSERT_FALSE(delegate->scrolledTo.empty());
  EXPECT_EQ(delegate->scrolledTo.back(), 6);
  EXPECT_NEAR(firstInk(pictureOfView(*view, 1).value(), 1).y, resting.y - 6, 1);

  std::string lines;
  for (int i = 0; i < 20; ++i) lines += "line " + std::to_string(i) + "\n";
  view->setText(lines);
  ASSERT_GT(scroll.contentSize().height, 3 * view->bounds().height());
  // The content width follows the view's width, so the text only grows downward.
  EXPECT_EQ(scroll.contentSize().width, view->bounds().width());

  // Insets widen the range it rests in; indicators flash; a width change reflows the content.
  scroll.setContentInset({0, 0, 30, 0});
  // The largest offset is the content height plus the bottom inset, minus the visible height.
  EXPECT_EQ(scroll.maximumContentOffset().y, scroll.contentSize().height + 30 - view->bounds().height());
  scroll.flashScrollIndicators();
  EXPECT_TRUE(scroll.areScrollIndicatorsVisible());
  double tall = scroll.contentSize().height;
  view->setText("a long line of words that wraps once the view is narrow");
  view->setFrame({0, 0, 60, 100});
  // Laying out applies the new frame before the sizes are read.
  view->layoutIfNeeded();
  EXPECT_EQ(scroll.contentSize().width, 60);
  EXPECT_LT(scroll.contentSize().height, tall);
  // In a 60-point view the sentence wraps onto more than two lines.
  EXPECT_GT(scroll.contentSize().height, std::ceil(Font::systemFont(14).lineHeight() * 2));
}

TEST_F(TextViewTest, TypingScrollsTheCaretIntoViewThroughTheScrollView) {
  view->setFont(Font::systemFont(14));
  // The bottom inset widens the reachable range, so the offset is checked against
  // maximumContentOffset.
  view->setContentInset({0, 0, 20, 0});
  ASSERT_TRUE(view->becomeFirstResponder());
  std::string lines;
  for (int i = 0; i < 12; ++i) lines += "line " + std::to_string(i) + "\n";
  ASSERT_TRUE(view->insertText(lines));
  ASSERT_FALSE(delegate->scrolledTo.empty()) << "the delegate hears the scroll";
  double offset = view->contentOffset().y;
  EXPECT_LE(offset, view->maximumContentOffset().y);
  Rect caret = view->caretRectInContent();
  EXPECT_GE(caret.minY(), offset);
  // The 1e-9 allows for floating point error at the bottom edge.
  EXPECT_LE(caret.maxY(), offset + view->bounds().height() + 1e-9);
}

TEST_F(TextViewTest, EditingBeginsAndEndsThroughTheDelegateAndNotifications) {
  struct Case {
    const char* what;
    bool editable;
    std::optional<bool> beginAnswer, endAnswer;
    bool becomes;
    std::vector<std::string> calls, notes;
  } cases[] = {
      {"not implemented", true, std::nullopt, std::nullopt, true,
       {"shouldBegin", "didBegin", "shouldEnd", "didEnd"},
       {kTextViewTextDidBeginEditingNotification, kTextViewTextDidChangeNotification,
        kTextViewTextDidEndEditingNotification}},
      {"begin refused", true, false, std::nullopt, false, {"shouldBegin"}, {}},
      {"end refused keeps editing", true, true, false, true,
       {"shouldBegin", "didBegin", "shouldEnd"},
       {kTextViewTextDidBeginEditingNotification, kTextViewTextDidChangeNotification}},
      {"selectable only: no editing", false, std::nullopt, std::nullopt, true, {}, {}},
  };
  for (const auto& c : cases) {
    // SetUp runs again for each case, so every case starts with a new view and delegate, and the
    // notification recorder lives only for this iteration.
    SetUp();
    TextNotifications notes(view.get());
    view->setEditable(c.editable);
    delegate->beginAnswer = c.beginAnswer;
    delegate->endAnswer = c.endAnswer;
    EXPECT_EQ(view->becomeFirstResponder(), c.becomes) << c.what;
    // The result is ignored: the insertion succeeds only in cases where editing began, and then
    // posts a change notification.
    view->insertText("x");
    bool resigned = view->resignFirstResponder();
    // Resigning fails only when the delegate answers false to shouldEnd.
    EXPECT_EQ(resigned, c.endAnswer != false) << c.what;
    EXPECT_EQ(view->isFirstResponder(), c.becomes && !resigned) << c.what;
    EXPECT_EQ(delegate->calls, c.calls) << c.what;
    EXPECT_EQ(notes.names, c.notes) << c.what;
    // Cleared so that the second resign succeeds and the next case starts with no first responder.
    delegate->endAnswer = std::nullopt;
    view->resignFirstResponder();
  }
}

TEST(CaretRect, StandsAtTheInsertionPointOnItsLine) {
  TextAttributes attributes;
  attributes.font = Font::systemFont(20);
  AttributedString text("ab\ncd", attributes);
  // The carets are measured with default options at characters 0 and 1 of the first line and at 3,
  // just after the newline.
  Rect start = caretRect(text, {}, 0);
  Rect second = caretRect(text, {}, 1);
  Rect nextLine = caretRect(text, {}, 3);
  EXPECT_EQ(start.minX(), 0);
  EXPECT_GT(second.minX(), 0);
  EXPECT_EQ(start.width(), 0);
  EXPECT_GT(start.height(), 15);
  EXPECT_EQ(nextLine.minX(), 0);
  // Index 3 is the start of the second line, which begins below the first.
  EXPECT_GE(nextLine.minY(), start.maxY());
  EXPECT_EQ(caretRect(text, {}, 99), caretRect(text, {}, 5));  // past the end is the end
}

TEST_F(TextViewTest, AccessibilityValueIsTheTextUnlessSet) {
  view->setText("Body");
  EXPECT_EQ(view->accessibilityValue(), "Body");
  // A value set explicitly replaces the text.
  view->setAccessibilityValue("Title.Body");
  EXPECT_EQ(view->accessibilityValue(), "Title.Body");
}

}  // namespace
}  // namespace platform::ui
