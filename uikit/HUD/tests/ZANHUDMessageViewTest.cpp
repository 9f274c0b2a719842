// The default message view as a phone shows it: margins, gaps and heights, one and two buttons, their
// colours and names, the bold runs, taps, the one-shot dismissal and the accessibility container.
#include <gtest/gtest.h>

#include "platform/ui/touch/touch_injection.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/HUD/ZANHUDMessageViewDefault.h"
#include "uikit/HUD/ZANResourcesHUD.h"
#include "uikit/HUD/tests/HUDTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::AttributedString;
using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::TextAttributes;
using platform::ui::View;

namespace {

// Holds one call of the view's dismissal handler: whether the user caused it, and the tapped
// action. The action is null when the dismissal came from something other than a button.
struct Dismissal {
  bool userInitiated;
  std::shared_ptr<ZANHUDMessageAction> action;
};

// The view's handler appends to `dismissals`, so tests count handler calls by its size. Frames are
// compared after converting them into the message view's or the window's coordinates.
class ZANHUDMessageViewTest : public hud_test::HUDTest {
 protected:
  // Makes one action per title, in the given order. An empty list gives a message with no actions,
  // which is how the text-only layout is reached.
  std::shared_ptr<ZANHUDMessage> message(std::vector<std::string> titles, std::string text = "Note saved") {
    auto made = ZANHUDMessage::messageWithText(std::move(text));
    std::vector<std::shared_ptr<ZANHUDMessageAction>> actions;
    for (auto& title : titles) {
      auto action = std::make_shared<ZANHUDMessageAction>();
      action->setTitle(title);
      actions.push_back(action);
    }
    made->setActions(actions);
    return made;
  }

  // The view for `msg`, placed by an overlay of its own over the window and laid out.
  std::shared_ptr<ZANHUDMessageViewDefault> show(const std::shared_ptr<ZANHUDMessage>& msg) {
    // The handler captures `this`, so it must not be called after the fixture is gone. The action
    // pointer is moved into the record.
    auto view = ZANHUDMessageViewDefault::make(msg, [this](bool user, std::shared_ptr<ZANHUDMessageAction> action) {
      dismissals.push_back({user, std::move(action)});
    });
    // Each call makes a new overlay and stores it in `overlay`, so a test that shows twice reads
    // through the latest one.
    overlay = ZANHUDOverlayView::make(window->bounds(), ZANKeyboardWatcher::sharedKeyboardWatcher());
    window->addSubview(overlay);
    // No animation and an empty completion, so the layout pass that follows puts the view straight
    // into its final frame.
    overlay->showHUDView(view, false, {});
    window->layoutIfNeeded();
    return view;
  }

  // Expresses a view's bounds in the coordinates of `in`, so margins between the label, the button
  // area and the message box can be subtracted directly.
  static Rect frameIn(const View& view, const View& in) { return view.convertRect(view.bounds(), &in); }
  // `buttons()` yields holders, and the button itself is found inside holder i by tag
  // kButtonTagBase + i (index 1 looks for base + 1). An index out of range makes at() throw, and a
  // tagged view that is not a Button makes the reference cast throw; either one fails the test.
  static platform::ui::Button& button(const ZANHUDMessageViewDefault& view, std::size_t index) {
    return dynamic_cast<platform::ui::Button&>(
        *view.buttons().at(index)->viewWithTag(ZANHUDMessageViewDefault::kButtonTagBase + static_cast<int>(index)));
  }

  std::shared_ptr<ZANHUDOverlayView> overlay;
  std::vector<Dismissal> dismissals;
};

// The label is inset 24 on each side and 18 on top and bottom, so the height is the label's height
// plus 36, and never below 48. With no buttons the view does not ask VoiceOver to wait, and it
// sits on the window's bottom edge at 667.
TEST_F(ZANHUDMessageViewTest, TextAloneSitsBetweenTheMarginsAndTheViewIsAtLeast48High) {
  auto view = show(message({}, "Saved"));
  const Rect box = view->bounds();
  const Rect label = frameIn(*view->label(), *view);
  EXPECT_DOUBLE_EQ(box.width(), 375);
  EXPECT_DOUBLE_EQ(label.minX(), 24);
  EXPECT_DOUBLE_EQ(label.minY(), 18);
  EXPECT_DOUBLE_EQ(box.maxX() - label.maxX(), 24);
  EXPECT_DOUBLE_EQ(box.maxY() - label.maxY(), 18);
  EXPECT_GE(box.height(), 48);
  EXPECT_TRUE(view->buttons().empty());
  EXPECT_FALSE(view->shouldWaitForDismissalDuringVoiceover());
  // The message sits on the bottom edge of the screen.
  EXPECT_DOUBLE_EQ(frameIn(*view, *window).maxY(), 667);
}

// With a button, the right-hand 24 points are measured from the button area, and the label ends 8
// points before that area. The button runs from y 0 across the view's full height. Having a button
// is what makes the view wait for dismissal under VoiceOver.
TEST_F(ZANHUDMessageViewTest, OneButtonSitsRightOfTheTextAndFillsTheHeight) {
  auto view = show(message({"View"}));
  const Rect box = view->bounds();
  const Rect label = frameIn(*view->label(), *view);
  const Rect buttons = frameIn(*view->buttonView(), *view);
  const Rect first = frameIn(button(*view, 0), *view);
  EXPECT_DOUBLE_EQ(buttons.minX() - label.maxX(), 8);
  EXPECT_DOUBLE_EQ(box.maxX() - buttons.maxX(), 24);
  EXPECT_DOUBLE_EQ(first.minY(), 0);
  EXPECT_DOUBLE_EQ(first.height(), box.height());
  EXPECT_TRUE(view->shouldWaitForDismissalDuringVoiceover());

  // The normal title is upper-cased and white at 60% alpha, the highlighted title is full white,
  // and both use the button font. The identifier is the prefix plus the index, while the
  // accessibility label keeps the title's own case.
  auto& b = button(*view, 0);
  EXPECT_EQ(b.attributedTitle(platform::ui::kControlStateNormal)->string(), "VIEW");
  EXPECT_EQ(b.attributedTitle(platform::ui::kControlStateNormal)->runs()[0].attributes.foregroundColor,
            Color::white(1, 0.6));
  EXPECT_EQ(b.attributedTitle(platform::ui::kControlStateHighlighted)->runs()[0].attributes.foregroundColor,
            Color::white(1));
  EXPECT_EQ(b.attributedTitle(platform::ui::kControlStateNormal)->runs()[0].attributes.font, ZANTypography::buttonFont());
  EXPECT_EQ(b.accessibilityIdentifier(), "ZANHUDMessageButtonPrefix_0");
  EXPECT_EQ(b.contentEdgeInsets(), (platform::ui::EdgeInsets{0, 5, 0, 5}));
  EXPECT_EQ(b.accessibilityLabel(), "View");  // as written, not upper-cased

  // A flat kit button: no rise, and ink that may spread past it without washing its background.
  auto& kit = dynamic_cast<ZANHUDMessageViewButton&>(b);
  // The cast above throws unless the button is a ZANHUDMessageViewButton, so these checks only run
  // against the kit button.
  EXPECT_FALSE(kit.shouldRaiseOnTouch());
  EXPECT_FALSE(kit.inkView()->clipsRippleToBounds());
  EXPECT_FALSE(kit.inkView()->fillsBackgroundOnSpread());
  EXPECT_TRUE(kit.isUppercaseTitle());
}

// A colour group replaces the default whites: its regular colour for the normal state, both in the
// attributed title and in titleColor, and its lighter colour for the highlighted state. An
// identifier set on the action replaces the generated prefix_0.
TEST_F(ZANHUDMessageViewTest, TheYellowGroupColoursTheButtonTitle) {
  auto msg = message({"View"});
  auto yellow = KRVColorGroup::zantorYellowColors();
  msg->setColorGroup(yellow);
  msg->actions()[0]->setAccessibilityIdentifier("viewNote");
  auto view = show(msg);
  auto& b = button(*view, 0);
  EXPECT_EQ(b.attributedTitle(platform::ui::kControlStateNormal)->runs()[0].attributes.foregroundColor,
            yellow->regularColor());
  EXPECT_EQ(b.attributedTitle(platform::ui::kControlStateHighlighted)->runs()[0].attributes.foregroundColor,
            yellow->lighterColor());
  EXPECT_EQ(b.titleColor(platform::ui::kControlStateNormal), yellow->regularColor());
  EXPECT_EQ(b.accessibilityIdentifier(), "viewNote");
}

// The first holder starts at x 0 of the button area and the second ends at the area's right edge,
// with exactly 5 points between them. The second button's identifier carries index 1.
TEST_F(ZANHUDMessageViewTest, TwoButtonsSitFivePointsApartAndFillTheButtonArea) {
  auto view = show(message({"Undo", "View"}));
  const Rect area = view->buttonView()->bounds();
  const Rect first = frameIn(*view->buttons()[0], *view->buttonView());
  const Rect second = frameIn(*view->buttons()[1], *view->buttonView());
  EXPECT_DOUBLE_EQ(first.minX(), 0);
  EXPECT_DOUBLE_EQ(second.minX() - first.maxX(), 5);
  EXPECT_DOUBLE_EQ(second.maxX(), area.maxX());
  EXPECT_EQ(button(*view, 1).accessibilityIdentifier(), "ZANHUDMessageButtonPrefix_1");
}

// The 400-character text gets spaces at 100 and 200 so that it has break points, yet the view
// stays at most 80 high. The one-line, button-less message is well under that.
TEST_F(ZANHUDMessageViewTest, ALongTextWrapsAndTheViewIsNeverTallerThan80) {
  auto view = show(message({"View"}, std::string(400, 'w').replace(100, 1, " ").replace(200, 1, " ")));
  EXPECT_LE(view->bounds().height(), 80);
  auto shortView = show(message({}, "Saved"));
  EXPECT_LT(shortView->bounds().height(), 80);
}

// The input runs carry a bold flag of 1 with a red colour, a flag of 0 with an underline, and no
// attributes at all. The shown text keeps only a font and white at every position: flag 1 gives
// body2, while flag 0 and the missing flag give body1. Positions 0, 9 and 20 fall in "Saved to ",
// "Groceries" and " list" respectively.
TEST_F(ZANHUDMessageViewTest, BoldRunsAreMediumAndEverythingIsWhite) {
  TextAttributes bold;
  bold.custom[ZANHUDMessageBoldAttributeName] = 1;
  bold.foregroundColor = Color::rgba(1, 0, 0);
  TextAttributes notBold;
  notBold.custom[ZANHUDMessageBoldAttributeName] = 0;
  notBold.underlineStyle = platform::ui::UnderlineStyle::Single;
  AttributedString text("Saved to ", notBold);
  text.append(AttributedString("Groceries", bold));
  text.append(AttributedString(" list"));
  auto msg = ZANHUDMessage::messageWithAttributedText(text);
  auto view = show(msg);

  const auto& shown = view->label()->attributedText();
  EXPECT_EQ(shown.string(), "Saved to Groceries list");
  const struct {
    std::size_t at;
    platform::ui::Font font;
  } expected[] = {{0, ZANTypography::body1Font()}, {9, ZANTypography::body2Font()}, {20, ZANTypography::body1Font()}};
  for (const auto& e : expected) {
    TextAttributes only;
    only.font = e.font;
    only.foregroundColor = Color::white(1);
    EXPECT_EQ(shown.attributesAt(e.at), only) << e.at;
  }
}

// A tap on the label ends the message as the user's doing with no action. After that the handler
// is gone, so neither the button tap nor the direct call adds a record. Showing the same message
// again builds a new view, and tapping its second button reports that very action object, index 1.
TEST_F(ZANHUDMessageViewTest, TapsEndTheMessageWithTheirActionOnce) {
  auto msg = message({"Undo", "View"});
  auto view = show(msg);
  const Rect second = frameIn(button(*view, 1), *window);
  const Rect text = frameIn(*view->label(), *window);
  // Each touch is stamped later than the one before (t + 0.1, then t + 1, then t + 2).
  const double t = hud_test::clock().now();
  platform::ui::injectTouches(*window, platform::ui::TouchSequence::tap(text.center(), t + 0.1));
  ASSERT_EQ(dismissals.size(), 1u);
  EXPECT_TRUE(dismissals[0].userInitiated);
  EXPECT_FALSE(dismissals[0].action);
  // Later taps and calls find the handler gone.
  platform::ui::injectTouches(*window, platform::ui::TouchSequence::tap(second.center(), t + 1));
  view->dismissWithAction(nullptr, false);
  EXPECT_EQ(dismissals.size(), 1u);

  dismissals.clear();
  auto again = show(msg);
  const Rect secondAgain = frameIn(button(*again, 1), *window);
  platform::ui::injectTouches(*window, platform::ui::TouchSequence::tap(secondAgain.center(), t + 2));
  ASSERT_EQ(dismissals.size(), 1u);
  EXPECT_TRUE(dismissals[0].userInitiated);
  EXPECT_EQ(dismissals[0].action, msg->actions()[1]);
}

// The elements are the label followed by the buttons in order, so two buttons give 3. Index 3
// yields null, and the content view, which is not an element, has no index. The label takes the
// message's accessibility label, the button trait and the dismiss hint.
TEST_F(ZANHUDMessageViewTest, TheTextAndTheButtonsFormTheAccessibilityContainer) {
  auto msg = message({"Undo", "View"});
  msg->setAccessibilityLabel("Your note was saved");
  auto view = show(msg);
  ASSERT_EQ(view->accessibilityElementCount(), 3u);
  EXPECT_EQ(view->accessibilityElement(0), view->label());
  EXPECT_EQ(view->accessibilityElement(2), view->buttons()[1]);
  EXPECT_EQ(view->accessibilityElement(3), nullptr);
  EXPECT_EQ(view->indexOfAccessibilityElement(*view->label()), 0u);
  EXPECT_EQ(view->indexOfAccessibilityElement(*view->buttons()[1]), 2u);
  EXPECT_EQ(view->indexOfAccessibilityElement(*view->contentView()), std::nullopt);

  const auto& label = *view->label();
  EXPECT_EQ(label.accessibilityTraits(), platform::ui::kAccessibilityTraitButton);
  EXPECT_EQ(label.accessibilityIdentifier(), "ZANHUDMessageTitleAutomationIdentifier");
  EXPECT_EQ(label.accessibilityLabel(), "Your note was saved");
  EXPECT_EQ(label.accessibilityHint(), "Double-tap to dismiss.");
}

// On a phone the minimum and maximum widths are both 320, so the width is fixed.
TEST_F(ZANHUDMessageViewTest, OnAPhoneTheWidthsAre320) {
  auto view = show(message({}));
  EXPECT_EQ(view->minimumWidth(), 320);
  EXPECT_EQ(view->maximumWidth(), 320);
}

// A view that stacks its buttons under the text, as a subclass may ask.
class StackedView : public ZANHUDMessageViewDefault {
 public:
  using ZANHUDMessageViewDefault::ZANHUDMessageViewDefault;
  // Returning true switches the default view to the stacked layout checked in the next test.
  bool usesVerticalButtonLayout() const override { return true; }
};

// Each holder has a 0.5-high separator across the full 320 width above a 48-high button, so each
// holder adds 48.5. The total height is 36 for the label margins, plus the label, plus 2 × 48.5; a
// 20-high label gives 153.
TEST_F(ZANHUDMessageViewTest, StackedButtonsHaveSeparatorsAndAddTheirHeight) {
  // An empty handler is passed, and the view is placed in a plain host rather than an overlay.
  auto view = ZANHUDMessageViewDefault::make<StackedView>(message({"Undo", "View"}, "Saved"), {});
  // Hosted without the overlay's height limit, 320 points wide.
  auto host = std::make_shared<View>(Rect{0, 0, 320, 600});
  window->addSubview(host);
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  host->addSubview(view);
  auto metrics = std::map<std::string, double>{};
  // Pins left, right and top only, so the height comes from the view's intrinsic content size,
  // which the checks then compare with its frame.
  for (const char* format : {"H:|[view]|", "V:|[view]"})
    host->addConstraints(
        platform::ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, {{"view", view}}).value());
  window->layoutIfNeeded();

  for (std::size_t i = 0; i < 2; ++i) {
    auto separator = view->buttons()[i]->viewWithTag(ZANHUDMessageViewDefault::kSeparatorTag);
    ASSERT_TRUE(separator);
    EXPECT_DOUBLE_EQ(separator->bounds().height(), 0.5);  // the screen's scale is 2
    EXPECT_DOUBLE_EQ(separator->bounds().width(), 320);
    EXPECT_DOUBLE_EQ(button(*view, i).bounds().height(), 48);
  }
  const double label = view->label()->bounds().height();
  EXPECT_DOUBLE_EQ(view->intrinsicContentSize().height, 36 + label + 2 * 48.5);
  EXPECT_DOUBLE_EQ(view->bounds().height(), 36 + label + 2 * 48.5);
  // The second holder follows the first; the label stops 24 points from the right.
  EXPECT_DOUBLE_EQ(frameIn(*view->buttons()[1], *view).minY(), frameIn(*view->buttons()[0], *view).maxY());
  EXPECT_DOUBLE_EQ(320 - frameIn(*view->label(), *view).maxX(), 24);
}

// A view that shows a picture left of the text, as a subclass may.
class PictureView : public ZANHUDMessageViewDefault {
 public:
  using ZANHUDMessageViewDefault::ZANHUDMessageViewDefault;

 protected:
  // The base builds the default views first, then a 40 × 40 blank picture is set; the test checks
  // that it is drawn no larger than 24 square.
  void buildViews() override {
    ZANHUDMessageViewDefault::buildViews();
    auto picture = platform::Image::blank({40, 40}).value();
    setImageView(std::make_shared<platform::ui::ImageView>(
        platform::ui::UiImage(std::make_shared<platform::Image>(std::move(picture)))));
  }
};

// The picture starts at the 24-point left margin, fits in 24 × 24, ends 8 points before the label,
// and is centred on the content view to within half a point.
TEST_F(ZANHUDMessageViewTest, ASubclassPictureSitsLeftOfTheTextAtMost24Square) {
  auto view = ZANHUDMessageViewDefault::make<PictureView>(message({"View"}, "Saved"), {});
  overlay = ZANHUDOverlayView::make(window->bounds(), ZANKeyboardWatcher::sharedKeyboardWatcher());
  window->addSubview(overlay);
  overlay->showHUDView(view, false, {});
  window->layoutIfNeeded();
  ASSERT_TRUE(view->imageView());
  const Rect picture = frameIn(*view->imageView(), *view);
  const Rect label = frameIn(*view->label(), *view);
  EXPECT_DOUBLE_EQ(picture.minX(), 24);
  EXPECT_LE(picture.width(), 24);
  EXPECT_LE(picture.height(), 24);
  EXPECT_DOUBLE_EQ(label.minX() - picture.maxX(), 8);
  EXPECT_NEAR(picture.midY(), frameIn(*view->contentView(), *view).midY(), 0.5);
  EXPECT_EQ(view->imageView()->accessibilityIdentifier(), "ZANHUDMessageImageAutomationIdentifier");
}

}  // namespace
