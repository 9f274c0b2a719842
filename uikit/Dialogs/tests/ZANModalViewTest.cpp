// The modal view: the 24 ways of adding an action and the core each goes through, the cancel
// marker by identity, selector actions with one and two arguments, ready-made buttons, the
// background tap, the Korvel durations, the application-background dismissal and the card's
// sizing by the modal window.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/base/application.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Dialogs/ZANResourcesDialogs.h"
#include "uikit/Dialogs/tests/ModalTestSupport.h"

using dialogs_test::RecordingModalView;
using dialogs_test::RecordingTarget;
using dialogs_test::tapButton;

namespace {

// A trait and an identifier that only the variants passing them can put on a button, so their
// presence shows the argument was passed through.
constexpr platform::ui::AccessibilityTraits kGivenTraits = platform::ui::kAccessibilityTraitHeader;
const std::string kGivenIdentifier = "given-identifier";

class ZANModalViewTest : public dialogs_test::DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    modal = RecordingModalView::make();
    target = std::make_shared<RecordingTarget>();
    modal->setTarget(target);
  }
  // The button of the most recently added action.
  std::shared_ptr<platform::ui::Button> lastButton() const { return modal->dialogView()->actions().back().button; }

  std::shared_ptr<RecordingModalView> modal;
  std::shared_ptr<RecordingTarget> target;
};

// One add operation, what it fills in, and the core it goes through: "selector" when the tap sends
// the target's selector, "closure" when it runs the caller's closure.
struct Variant {
  const char* name;
  std::function<void(ZANModalView&, const ZANModalView::Image&, const std::function<void()>&)> add;
  ZANDialogActionStyle style;
  // None means no identifier is set, Given means kGivenIdentifier, and Cancel means the card's
  // cancel marker.
  enum { None, Given, Cancel } identifier;
  bool givenTraits;
  bool givenIcon;
  const char* core;
};

// Every call returns the same pointer into the one static string.
const char* given() { return kGivenIdentifier.c_str(); }
const ZANModalSelector kSelector(&RecordingTarget::didChoose);

// Each row calls one add overload with title "A". In the expected styles, the cancel rows expect 1
// and the destructive rows 4. Rows that take an icon receive the one passed in.
const std::vector<Variant>& variants() {
  using I = ZANModalView::Image;
  using F = std::function<void()>;
  static const std::vector<Variant> table = {
      {"addTitle:withSelector:", [](ZANModalView& m, const I&, const F&) { m.addTitle("A", kSelector); }, 0,
       Variant::None, false, false, "selector"},
      {"addTitle:userObject:withSelector:",
       [](ZANModalView& m, const I&, const F&) { m.addTitle("A", std::make_shared<int>(1), kSelector); }, 0,
       Variant::None, false, false, "selector"},
      {"addTitle:iconImage:withSelector:", [](ZANModalView& m, const I& i, const F&) { m.addTitle("A", i, kSelector); },
       0, Variant::None, false, true, "selector"},
      {"addTitle:iconImage:accessibilityTraits:withSelector:",
       [](ZANModalView& m, const I& i, const F&) { m.addTitle("A", i, kGivenTraits, kSelector); }, 0, Variant::None,
       true, true, "selector"},
      {"addTitle:automationIdentifier:withSelector:",
       [](ZANModalView& m, const I&, const F&) { m.addTitleWithIdentifier("A", given(), kSelector); }, 0,
       Variant::Given, false, false, "selector"},
      {"addTitle:iconImage:automationIdentifier:withSelector:",
       [](ZANModalView& m, const I& i, const F&) { m.addTitle("A", i, given(), kSelector); }, 0, Variant::Given, false,
       true, "selector"},
      {"addTitle:withCancelSelector:",
       [](ZANModalView& m, const I&, const F&) { m.addTitleWithCancelSelector("A", kSelector); }, 1, Variant::Cancel,
       false, false, "selector"},
      {"addTitle:automationIdentifier:withCancelSelector:",
       [](ZANModalView& m, const I&, const F&) { m.addTitleWithCancelSelector("A", given(), kSelector); }, 1,
       Variant::Given, false, false, "selector"},
      {"addTitle:withDestructiveSelector:",
       [](ZANModalView& m, const I&, const F&) { m.addTitleWithDestructiveSelector("A", kSelector); }, 4,
       Variant::None, false, false, "selector"},
      {"addTitle:automationIdentifier:withDestructiveSelector:",
       [](ZANModalView& m, const I&, const F&) { m.addTitleWithDestructiveSelector("A", given(), kSelector); }, 4,
       Variant::Given, false, false, "selector"},
      {"addTitle:withStyle:automationIdentifier:selector:",
       [](ZANModalView& m, const I&, const F&) { m.addTitle("A", 2, given(), kSelector); }, 2, Variant::Given, false,
       false, "selector"},
      {"addTitle:iconImage:withStyle:automationIdentifier:selector:",
       [](ZANModalView& m, const I& i, const F&) { m.addTitle("A", i, 4, given(), kSelector); }, 4, Variant::Given,
       false, true, "selector"},
      {"addTitle:withAction:", [](ZANModalView& m, const I&, const F& f) { m.addTitle("A", f); }, 0, Variant::None,
       false, false, "closure"},
      {"addTitle:iconImage:withAction:", [](ZANModalView& m, const I& i, const F& f) { m.addTitle("A", i, f); }, 0,
       Variant::None, false, true, "closure"},
      {"addTitle:automationIdentifier:withAction:",
       [](ZANModalView& m, const I&, const F& f) { m.addTitleWithIdentifier("A", given(), f); }, 0, Variant::Given,
       false, false, "closure"},
      {"addTitle:iconImage:automationIdentifier:withAction:",
       [](ZANModalView& m, const I& i, const F& f) { m.addTitle("A", i, given(), f); }, 0, Variant::Given, false, true,
       "closure"},
      {"addTitle:iconImage:automationIdentifier:accessibilityTraits:withAction:",
       [](ZANModalView& m, const I& i, const F& f) { m.addTitle("A", i, given(), kGivenTraits, f); }, 0,
       Variant::Given, true, true, "closure"},
      {"addTitle:withCancelAction:", [](ZANModalView& m, const I&, const F& f) { m.addTitleWithCancelAction("A", f); },
       1, Variant::Cancel, false, false, "closure"},
      {"addTitle:automationIdentifier:withCancelAction:",
       [](ZANModalView& m, const I&, const F& f) { m.addTitleWithCancelAction("A", given(), f); }, 1, Variant::Given,
       false, false, "closure"},
      {"addTitle:withDestructiveAction:",
       [](ZANModalView& m, const I&, const F& f) { m.addTitleWithDestructiveAction("A", f); }, 4, Variant::None, false,
       false, "closure"},
      {"addTitle:automationIdentifier:withDestructiveAction:",
       [](ZANModalView& m, const I&, const F& f) { m.addTitleWithDestructiveAction("A", given(), f); }, 4,
       Variant::Given, false, false, "closure"},
      {"addTitle:withStyle:automationIdentifier:action:",
       [](ZANModalView& m, const I&, const F& f) { m.addTitle("A", 1, given(), f); }, 1, Variant::Given, false, false,
       "closure"},
      {"addTitle:iconImage:withStyle:automationIdentifier:action:",
       [](ZANModalView& m, const I& i, const F& f) { m.addTitle("A", i, 4, given(), f); }, 4, Variant::Given, false,
       true, "closure"},
      {"addTitle:iconImage:withStyle:automationIdentifier:accessibilityTraits:action:",
       [](ZANModalView& m, const I& i, const F& f) { m.addTitle("A", i, 2, given(), kGivenTraits, f); }, 2,
       Variant::Given, true, true, "closure"},
  };
  return table;
}

// Each row runs on a new modal and target, so the single action and the recorded calls belong to
// that row alone.
TEST_F(ZANModalViewTest, EveryAddVariantFillsInItsArgumentsAndGoesThroughItsCore) {
  const auto icon = ZANResourcesDialogs::dialogCopyLinkIconImage();
  ASSERT_TRUE(icon);
  ASSERT_EQ(variants().size(), 24u);
  for (const auto& row : variants()) {
    SCOPED_TRACE(row.name);
    auto m = RecordingModalView::make();
    auto t = std::make_shared<RecordingTarget>();
    m->setTarget(t);
    int closureRuns = 0;
    // Only rows that take an icon receive it; the others receive no image, so an icon on the
    // button shows that the icon argument was passed through.
    row.add(*m, row.givenIcon ? icon : std::nullopt, [&] { ++closureRuns; });
    ASSERT_EQ(m->dialogView()->actions().size(), 1u);
    const auto& action = m->dialogView()->actions().back();
    EXPECT_EQ(action.style, row.style);
    const auto id = action.button->accessibilityIdentifier();
    switch (row.identifier) {
      case Variant::None: EXPECT_FALSE(id); break;
      case Variant::Given: EXPECT_EQ(id, kGivenIdentifier); break;
      case Variant::Cancel: EXPECT_EQ(id, "ZANDialogViewCancelButtonAutomationIdentifier"); break;
    }
    EXPECT_EQ((action.button->accessibilityTraits() & kGivenTraits) != 0, row.givenTraits);
    EXPECT_EQ(action.button->image(platform::ui::kControlStateNormal).has_value(), row.givenIcon);

    tapButton(*action.button);
    // The core is inferred from the tap: a recorded target call means "selector", a single run of
    // the closure means "closure", and anything else is "none".
    const std::string core = !t->calls.empty() ? "selector" : closureRuns == 1 ? "closure" : "none";
    EXPECT_EQ(core, row.core);
    // The modal records "cancel:YES" only for rows that use the cancel marker. Cancel-style rows
    // given their own identifier record "cancel:NO".
    const bool cancel = row.identifier == Variant::Cancel;
    EXPECT_EQ(m->calls, std::vector<std::string>{cancel ? "cancel:YES" : "cancel:NO"});
  }
}

// All three buttons show the same identifier text and the cancel style. Only the one added without
// an identifier dismisses as a cancel, because the marker is compared by identity, not by text.
TEST_F(ZANModalViewTest, AnEqualCancelTextMadeElsewhereIsNotACancel) {
  const std::string copy = "ZANDialogViewCancelButtonAutomationIdentifier";
  std::vector<std::shared_ptr<platform::ui::Button>> buttons;
  modal->addTitleWithCancelAction("Copy", copy.c_str(), [] {});
  buttons.push_back(lastButton());
  modal->addTitleWithCancelAction("Literal", "ZANDialogViewCancelButtonAutomationIdentifier", [] {});
  buttons.push_back(lastButton());
  modal->addTitleWithCancelAction("Marker", [] {});
  buttons.push_back(lastButton());
  for (const auto& action : modal->dialogView()->actions()) {
    EXPECT_EQ(action.style, ZANDialogActionStyleCancel);
    EXPECT_EQ(action.button->accessibilityIdentifier(), copy);
  }
  for (const auto& button : buttons) tapButton(*button);
  EXPECT_EQ(modal->calls, (std::vector<std::string>{"cancel:NO", "cancel:NO", "cancel:YES"}));
}

// A one-argument selector gets the modal as its sender. The two-argument one also gets the same
// user-object pointer that was passed to addTitle.
TEST_F(ZANModalViewTest, SelectorActionsPassTheModalAndTheUserObject) {
  auto object = std::make_shared<std::string>("row 3");
  modal->addTitle("One", ZANModalSelector(&RecordingTarget::didChoose));
  modal->addTitle("Two", object, ZANModalSelector(&RecordingTarget::didChooseWith));
  for (const auto& action : modal->dialogView()->actions()) tapButton(*action.button);
  ASSERT_EQ(target->calls.size(), 2u);
  EXPECT_EQ(target->calls[0].name, "didChoose");
  EXPECT_EQ(target->calls[0].sender, modal.get());
  EXPECT_EQ(target->calls[1].name, "didChooseWith");
  EXPECT_EQ(target->calls[1].sender, modal.get());
  EXPECT_EQ(target->calls[1].object, object);
  EXPECT_EQ(modal->calls, (std::vector<std::string>{"cancel:NO", "cancel:NO"}));
}

// Whether the target is gone, is a class without the method, or the selector is empty, the tap
// still closes the dialog as a non-cancel.
TEST_F(ZANModalViewTest, AGoneTargetOrAnotherClassReceivesNothingButTheDialogStillCloses) {
  class Other : public ZANModalTarget {};
  modal->addTitle("Gone", ZANModalSelector(&RecordingTarget::didChoose));
  target.reset();
  tapButton(*lastButton());
  auto other = std::make_shared<Other>();
  modal->setTarget(other);
  modal->addTitle("Other", ZANModalSelector(&RecordingTarget::didChoose));
  tapButton(*lastButton());
  modal->addTitle("None", ZANModalSelector());
  tapButton(*lastButton());
  EXPECT_EQ(modal->calls, (std::vector<std::string>{"cancel:NO", "cancel:NO", "cancel:NO"}));
}

// A ready-made button gets the Button style. Its closure sees no calls yet, so it runs before the
// modal records "dismiss" rather than "cancel:NO".
TEST_F(ZANModalViewTest, AReadyMadeButtonRunsItsClosureThenDismisses) {
  auto button = std::make_shared<platform::ui::Button>();
  std::vector<std::string> order;
  auto recorder = RecordingModalView::make();
  recorder->addButton(button, [&] { order.push_back("closure:" + std::to_string(recorder->calls.size())); });
  ASSERT_EQ(recorder->dialogView()->actions().back().style, ZANDialogActionStyleButton);
  tapButton(*button);
  EXPECT_EQ(order, std::vector<std::string>{"closure:0"});
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"dismiss"});

  auto selectorButton = std::make_shared<platform::ui::Button>();
  auto object = std::make_shared<int>(7);
  // A ready-made button with a selector passes its user object and also dismisses.
  modal->addButton(selectorButton, object, ZANModalSelector(&RecordingTarget::didChooseWith));
  tapButton(*selectorButton);
  ASSERT_EQ(target->calls.size(), 1u);
  EXPECT_EQ(target->calls[0].object, object);
  EXPECT_EQ(modal->calls, std::vector<std::string>{"dismiss"});
}

// Keeping the button and the card alive does not keep the modal alive. After it is released, a tap
// still runs the caller's closure exactly once.
TEST_F(ZANModalViewTest, ActionsHoldTheModalWeakly) {
  std::weak_ptr<RecordingModalView> weak = modal;
  int runs = 0;
  modal->addTitle("Go", [&] { ++runs; });
  auto button = lastButton();
  auto card = modal->dialogView();
  modal.reset();
  EXPECT_TRUE(weak.expired());
  tapButton(*button);  // the caller's closure only
  EXPECT_EQ(runs, 1);
}

// The recogniser fires for a tap away from the card even while the flag is off, but nothing is
// dismissed. Once the flag is on, a tap at (60, 220) inside the card's frame never reaches the
// recogniser. A tap at (10, 500), below the card, cancels.
TEST_F(ZANModalViewTest, BackgroundTapCancelsOnlyWhenAskedAndNeverFromTheCard) {
  modal->addTitle("Keep", [] {});
  modal->show();
  const auto modalWindow = ZANModalWindowController::sharedController()->existingWindow();
  ASSERT_TRUE(modalWindow);
  auto card = modal->dialogView();
  card->setFrame({40, 200, 240, 160});
  int recognised = 0;
  modal->backgroundTapRecognizer()->addTarget(nullptr, [&](platform::ui::GestureRecognizer&) { ++recognised; });

  dialogs_test::tapAt(*modalWindow, {10, 10});
  EXPECT_EQ(recognised, 1);
  EXPECT_TRUE(modal->calls.empty()) << "the flag is off";

  modal->setShouldDismissOnBackgroundTap(true);
  dialogs_test::tapAt(*modalWindow, {60, 220});  // on the card
  EXPECT_EQ(recognised, 1) << "a tap on the card never reaches the recogniser";
  EXPECT_TRUE(modal->calls.empty());

  dialogs_test::tapAt(*modalWindow, {10, 500});
  EXPECT_EQ(modal->calls, std::vector<std::string>{"cancel:YES"});
}

// By default both durations are 0.3 s. The Korvel appearance shortens them to 0.2 s for showing
// and 0.15 s for hiding. The setting is global, so it is turned off again before the test ends.
TEST_F(ZANModalViewTest, KorvelAppearanceShortensTheDurations) {
  EXPECT_DOUBLE_EQ(modal->showAnimationDuration(), 0.3);
  EXPECT_DOUBLE_EQ(modal->hideAnimationDuration(), 0.3);
  ZANSetDialogsUseKorvelAppearance(true);
  EXPECT_DOUBLE_EQ(modal->showAnimationDuration(), 0.2);
  EXPECT_DOUBLE_EQ(modal->hideAnimationDuration(), 0.15);
  ZANSetDialogsUseKorvelAppearance(false);
  EXPECT_TRUE(modal->shouldDimBackground());
  EXPECT_FALSE(modal->backgroundDimAlpha());
}

// The background notification cancels only while the flag is set. Posting again after clearing the
// flag adds no call.
TEST_F(ZANModalViewTest, GoingToTheBackgroundCancelsOnlyWhileAsked) {
  auto post = [] {
    platform::NotificationCenter::defaultCenter().post(platform::kApplicationDidEnterBackgroundNotification, nullptr);
  };
  post();
  EXPECT_TRUE(modal->calls.empty());
  modal->setShouldDismissOnApplicationBackground(true);
  post();
  EXPECT_EQ(modal->calls, std::vector<std::string>{"cancel:YES"});
  modal->setShouldDismissOnApplicationBackground(false);
  post();
  EXPECT_EQ(modal->calls.size(), 1u);
}

// Setting the colour on either the modal or the card is visible from the other. The button opacity
// is passed on to the card. The modal fills the root view controller's view and is modal for
// accessibility.
TEST_F(ZANModalViewTest, ForwardedSettingsLiveInTheCard) {
  modal->setDialogBackgroundColor(platform::ui::Color::rgba(0.2, 0.4, 0.6));
  EXPECT_EQ(modal->dialogView()->backgroundColor(), platform::ui::Color::rgba(0.2, 0.4, 0.6));
  modal->dialogView()->setBackgroundColor(platform::ui::Color::white(1));
  EXPECT_EQ(modal->dialogBackgroundColor(), platform::ui::Color::white(1));
  modal->setActionButtonOpacity(0.5);
  EXPECT_DOUBLE_EQ(modal->dialogView()->actionButtonOpacity(), 0.5);
  EXPECT_EQ(modal->frame(), window->rootViewController()->view()->bounds());
  EXPECT_TRUE(modal->accessibilityViewIsModal());
}

// Before it is shown, the card is as large as the modal. Once it is shown, the modal fills the
// modal window, and the card takes the size sizeThatFits gives for the modal's bounds, shorter
// than the window.
TEST_F(ZANModalViewTest, TheModalWindowSizesTheCardAndLeavesTheModalFullSize) {
  modal->dialogView()->titleLabel()->setText("Remove account?");
  modal->addTitle("Remove", [] {});
  const auto card = modal->dialogView();
  ASSERT_EQ(card->frame().size, modal->bounds().size) << "the card starts as large as the modal";
  modal->show();
  const auto windowBounds = ZANModalWindowController::sharedController()->window()->bounds();
  EXPECT_EQ(modal->frame(), windowBounds);
  EXPECT_EQ(card->frame().size, card->sizeThatFits(modal->bounds().size));
  EXPECT_LT(card->frame().height(), windowBounds.height());

  // Through a plain view reference too, as the modal window holds it.
  card->setFrame({0, 0, 10, 10});
  // Calling sizeToFit through a plain View reference still resizes the card from the modal's
  // bounds and leaves the modal at the window's size.
  platform::ui::View& plain = *modal;
  plain.sizeToFit();
  EXPECT_EQ(card->frame().size, card->sizeThatFits(modal->bounds().size));
  EXPECT_EQ(modal->frame(), windowBounds);
  // Dismissing closes the modal window that show opened.
  modal->dismiss();
}

}  // namespace
