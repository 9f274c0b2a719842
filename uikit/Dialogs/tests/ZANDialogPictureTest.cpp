// Pictures of the dialog card as a person sees it over a grey backdrop: icon, title, subtitle,
// linked text, a checkbox and two actions in a row; and the same card with three long actions
// stacked. Compared with the references under tests/references (VELL_UPDATE_REFERENCES=1 writes
// them).
#include <gtest/gtest.h>

#include "platform/ui/picture/picture.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Dialogs/ZANDialogView.h"
#include "uikit/Dialogs/ZANResourcesDialogs.h"
#include "uikit/Dialogs/tests/DialogsTestSupport.h"

using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::View;

namespace {

// The space left around the card on every side of the backdrop, so that the shadow falls inside
// the picture.
constexpr double kMargin = 24;

class ZANDialogPictureTest : public dialogs_test::DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    // The light grey backdrop lets the white card and its 24-elevation shadow stand out. Its
    // height is replaced in picture() once the card's size is known.
    backdrop = std::make_shared<View>(Rect{0, 0, 288 + 2 * kMargin, 100});
    backdrop->setBackgroundColor(Color::white(0.88));
    window->addSubview(backdrop);
    card = ZANDialogView::make();
    card->setActionLayoutStyle(ZANDialogActionLayoutStyleDialog);
    card->layer()->setCornerRadius(2);
    card->shadowLayer().setElevation(24);
    backdrop->addSubview(card);

    card->imageView()->setImage(ZANResourcesDialogs::dialogShareToVellIconImage());
    card->titleLabel()->setText("Share to Vell");
    card->subtitleLabel()->setText("The page and its photos become a new note.");
    const std::string text = "Shared notes follow the terms of your account.";
    platform::ui::TextAttributes body;
    body.font = ZANDialogView::dialogBodyFont();
    body.foregroundColor = ZANDialogView::dialogBodyColor();
    card->attributedTextLabel()->setLabelAttributedText(platform::ui::AttributedString(text, body));
    // The range is a start index and a length: the five characters of "terms" as found in the body
    // text.
    card->applyLink("https://vell.example/terms", {text.find("terms"), 5});
    card->checkboxButton()->setTitle("Always save to this notebook", platform::ui::kControlStateNormal);
  }

  platform::Image picture() {
    // The card is sized to fit, and the backdrop then grows to the card plus 24 points on each
    // side. For example, a card 288 wide gives a backdrop 336 wide.
    const Size size = card->sizeThatFits({});
    card->setFrame({kMargin, kMargin, size.width, size.height});
    backdrop->setFrame({0, 0, size.width + 2 * kMargin, size.height + 2 * kMargin});
    dialogs_test::wait(0.5);  // the shadow's elevation animation
    // Layout is forced after the wait so the picture shows final frames.
    window->layoutIfNeeded();
    return platform::ui::pictureOfView(*backdrop).value();
  }

  std::shared_ptr<View> backdrop;
  std::shared_ptr<ZANDialogView> card;
};

TEST_F(ZANDialogPictureTest, CardWithTwoActionsInARowMatchesItsReference) {
  // Two short actions fit in one row, with cancel on the left.
  card->addTitle("Cancel", ZANDialogActionStyleCancel, kZANDialogViewCancelButtonAutomationIdentifier, [] {});
  card->addTitle("Save", ZANDialogActionStyleDefault, nullptr, [] {});
  ASSERT_TRUE(card->shouldLayoutButtonsHorizontally());
  kit_test::checkAgainstReference(picture(), "dialog_card_row.png", "Dialogs/tests/references");
}

TEST_F(ZANDialogPictureTest, CardWithThreeLongActionsStackedMatchesItsReference) {
  // These long titles force the stack, so the same card appears with its actions one above
  // another.
  card->addTitle("Save to the shared family notebook", ZANDialogActionStyleDefault, nullptr, [] {});
  card->addTitle("Discard the page and its photos", ZANDialogActionStyleDestructive, nullptr, [] {});
  card->addTitle("Keep editing", ZANDialogActionStyleCancel, kZANDialogViewCancelButtonAutomationIdentifier, [] {});
  ASSERT_FALSE(card->shouldLayoutButtonsHorizontally());
  kit_test::checkAgainstReference(picture(), "dialog_card_stacked.png", "Dialogs/tests/references");
}

}  // namespace
