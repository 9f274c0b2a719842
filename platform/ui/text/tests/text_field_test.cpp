/*
 * Tests a text field placed in a window: typing and deletion that pass through a recording
 * delegate, the return key, when the clear button shows and how it narrows the text rectangle,
 * what the field's rendered picture contains, and secure entry. SetUp puts a 200 by 30 field in a
 * 200 by 100 window and gives it a FieldDelegate before each test, and TearDown ends editing
 * afterwards. The delegate logs every change it is asked about as "location+length:text" and
 * counts return-key questions, so tests can check the exact order and ranges the field asks for.
 */
#include "platform/ui/text/text_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/picture/picture.h"
#include "platform/ui/window/window.h"

namespace platform::ui {
namespace {

// Test delegate that answers return-key questions with returnAnswer, optionally running onReturn
// first, and allows or refuses changes by the byte length of the new text.
class FieldDelegate : public TextFieldDelegate {
 public:
  std::optional<bool> textFieldShouldReturn(TextField& field) override {
    ++returns;
    // The callback runs before the answer goes back, so it can end editing or detach the field
    // while the field is still inside pressReturnKey.
    if (onReturn) onReturn(field);
    return returnAnswer;
  }
  std::optional<bool> textFieldShouldChangeCharactersInRange(TextField&, TextRange range,
                                                             const std::string& text) override {
    asked.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) + ":" + text);
    // A negative limit allows every change; with a limit of 3, "abc" (3 bytes) passes and "defg"
    // (4 bytes) is refused. The size is counted in bytes, not characters.
    return allowedLength < 0 || text.size() <= static_cast<std::size_t>(allowedLength);
  }
  int returns = 0;
  std::optional<bool> returnAnswer = true;
  std::function<void(TextField&)> onReturn;
  std::vector<std::string> asked;
  // -1 means no limit.
  int allowedLength = -1;
};

class TextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_shared<Window>(Rect{0, 0, 200, 100});
    field = std::make_shared<TextField>(Rect{0, 0, 200, 30});
    window->addSubview(field);
    delegate = std::make_shared<FieldDelegate>();
    field->setDelegate(delegate);
  }
  void TearDown() override { field->resignFirstResponder(); }

  std::shared_ptr<Window> window;
  std::shared_ptr<TextField> field;
  std::shared_ptr<FieldDelegate> delegate;
};

TEST_F(TextFieldTest, EditsGoThroughTheDelegateAndOnlyWhileEditing) {
  // The field is not first responder yet, so typing is refused before the delegate is asked, and
  // the log gets no entry for it.
  EXPECT_FALSE(field->insertText("a"));
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(field->isEditing());
  delegate->allowedLength = 3;
  EXPECT_TRUE(field->insertText("abc"));
  // Refused by the delegate but still logged, at location 3 after "abc".
  EXPECT_FALSE(field->insertText("defg"));
  // The caret sits at 3 with nothing selected, so the backward deletion is asked as 2+1 and leaves
  // "ab".
  EXPECT_TRUE(field->deleteBackward());
  EXPECT_EQ(field->text(), "ab");
  EXPECT_EQ(delegate->asked, (std::vector<std::string>{"0+0:abc", "3+0:defg", "2+1:"}));
}

TEST_F(TextFieldTest, TheReturnKeyAsksTheDelegateAndInsertsNothing) {
  ASSERT_TRUE(field->becomeFirstResponder());
  field->insertText("name");
  // A lone newline is routed to pressReturnKey instead of being inserted; this is the delegate's
  // first return question.
  EXPECT_TRUE(field->insertText("\n"));
  EXPECT_EQ(field->text(), "name");
  delegate->returnAnswer = false;
  EXPECT_FALSE(field->pressReturnKey());
  delegate->returnAnswer = std::nullopt;  // not implemented: the default goes ahead
  EXPECT_TRUE(field->pressReturnKey());
  // Three questions: the newline and the two explicit presses.
  EXPECT_EQ(delegate->returns, 3);

  // The usual delegate ends editing and may take the field away while it is being asked.
  delegate->onReturn = [](TextField& f) {
    f.resignFirstResponder();
    f.removeFromSuperview();
  };
  // After the reset, only references held elsewhere keep the field alive; the press must still
  // finish when the delegate resigns it and removes it from its superview in the middle of the
  // call.
  std::weak_ptr<TextField> weak = field;
  field.reset();
  EXPECT_TRUE(weak.lock()->pressReturnKey());
  EXPECT_EQ(window->firstResponder(), nullptr);
  // A fresh field, so TearDown has something to call resignFirstResponder on.
  field = std::make_shared<TextField>();
}

TEST_F(TextFieldTest, ClearButtonShowsAsItsModeSaysAndOnlyWithText) {
  struct Case {
    TextFieldViewMode mode;
    bool editing;
    bool hasText;
    bool shown;
  } cases[] = {
      {TextFieldViewMode::Never, true, true, false},         {TextFieldViewMode::Always, false, true, true},
      {TextFieldViewMode::Always, true, false, false},       {TextFieldViewMode::WhileEditing, true, true, true},
      {TextFieldViewMode::WhileEditing, false, true, false}, {TextFieldViewMode::UnlessEditing, false, true, true},
      {TextFieldViewMode::UnlessEditing, true, true, false},
  };
  // Each case sets the mode, then the text, then the editing state, and each of these steps
  // refreshes the button before the check.
  for (const auto& c : cases) {
    field->setClearButtonMode(c.mode);
    field->setText(c.hasText ? "text" : "");
    if (c.editing)
      ASSERT_TRUE(field->becomeFirstResponder());
    else
      field->resignFirstResponder();
    EXPECT_EQ(field->isClearButtonShown(), c.shown) << int(c.mode) << c.editing << c.hasText;
    Rect text = field->textRectForBounds(field->bounds());
    // Space is reserved for the button only when it shows, so the text rectangle is narrower in
    // exactly those cases.
    EXPECT_EQ(text.width() < field->bounds().width(), c.shown);
  }
}

// Counts the pixels of a picture that are mostly ink of the given kind.
int countPixels(const platform::Image& image, const std::function<bool(const std::uint8_t*)>& is) {
  int count = 0;
  PixelSize size = image.pixelSize();
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) count += is(image.pixelAt(x, y).data());
  return count;
}

TEST_F(TextFieldTest, PictureShowsThePlaceholderInGreyUntilThereIsText) {
  field->setBackgroundColor(Color::white(1));
  field->setPlaceholder("Search");
  field->setTextColor(Color::rgba(0, 0, 1));
  // Grey means equal red, green and blue values below 230, which leaves out the white background.
  auto grey = [](const std::uint8_t* p) { return p[0] < 230 && p[0] == p[1] && p[1] == p[2]; };
  // The text colour, rgba(0, 0, 1), draws with a high blue channel and a low red one.
  auto blue = [](const std::uint8_t* p) { return p[2] > 200 && p[0] < 150; };
  auto empty = pictureOfView(*field, 1).value();
  EXPECT_GT(countPixels(empty, grey), 10);
  // With no text, nothing is drawn in the text colour.
  EXPECT_EQ(countPixels(empty, blue), 0);
  field->setText("Found");
  auto typed = pictureOfView(*field, 1).value();
  EXPECT_GT(countPixels(typed, blue), 10);
}

TEST_F(TextFieldTest, PictureShowsTheClearButtonOnlyWhenItIsShown) {
  field->setText("x");
  Rect button = field->clearButtonRectForBounds(field->bounds());
  auto greyInButton = [&](const platform::Image& picture) {
    int count = 0;
    // Only pixels inside the button's rectangle count; at scale 1, points map directly to pixels.
    for (int y = int(button.minY()); y < int(button.maxY()); ++y)
      for (int x = int(button.minX()); x < int(button.maxX()); ++x) {
        auto p = picture.pixelAt(x, y);
        // Nearly opaque mid grey, the range the button's 0.7 white disc falls in.
        count += p[3] > 200 && p[0] > 100 && p[0] < 230;
      }
    return count;
  };
  // The default mode shows no button even when there is text.
  EXPECT_EQ(greyInButton(pictureOfView(*field, 1).value()), 0);
  field->setClearButtonMode(TextFieldViewMode::Always);
  EXPECT_GT(greyInButton(pictureOfView(*field, 1).value()), 100);
}

TEST_F(TextFieldTest, SecureEntryShowsBulletsAndNeverTheText) {
  field->setSecureTextEntry(true);
  field->setText("p\xC3\xA4ss");  // four characters, five bytes
  EXPECT_EQ(field->text(), "p\xC3\xA4ss");
  EXPECT_EQ(field->accessibilityValue(), "\u2022\u2022\u2022\u2022");
  // The layer's string is what gets drawn: one bullet per character, not per byte.
  const auto& shown = static_cast<const TextLayer&>(*field->layer()).text().string();
  EXPECT_EQ(shown, "\u2022\u2022\u2022\u2022");
  field->setSecureTextEntry(false);
  EXPECT_EQ(field->accessibilityValue(), "p\xC3\xA4ss");
}

}  // namespace
}  // namespace platform::ui
