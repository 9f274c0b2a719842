// The HUD message value: its defaults, the duration limit, the computed alignment, copies, and the
// order and queue of its two handlers.
#include <gtest/gtest.h>

#include <typeinfo>

#include "uikit/Core/KRVColorGroup.h"
#include "uikit/HUD/ZANHUDMessage.h"
#include "uikit/HUD/tests/HUDTestSupport.h"

using platform::ui::Color;

namespace {

// A subclass with a field of its own. The base copy is expected to build on makeEmpty, as the
// typeid check below confirms, so the static cast holds; avatar is then copied by hand.
class ToastMessage : public ZANHUDMessage {
 public:
  // Sets its own background in the constructor. The test below overrides it to show that the copy
  // keeps the colour that was set.
  ToastMessage() { setBackgroundColor(Color::rgba(0.1, 0.2, 0.3)); }
  std::string avatar;
  std::shared_ptr<ZANHUDMessage> copy() const override {
    auto made = std::static_pointer_cast<ToastMessage>(ZANHUDMessage::copy());
    made->avatar = avatar;
    return made;
  }

 protected:
  std::shared_ptr<ZANHUDMessage> makeEmpty() const override { return std::make_shared<ToastMessage>(); }
};

// An action with the given title. The handler is empty unless one is passed.
std::shared_ptr<ZANHUDMessageAction> action(std::string title, std::function<void()> handler = {}) {
  auto made = std::make_shared<ZANHUDMessageAction>();
  made->setTitle(std::move(title));
  made->setHandler(std::move(handler));
  return made;
}

TEST(ZANHUDMessageTest, ANewMessageHasTheDefaults) {
  auto message = ZANHUDMessage::messageWithText("Note saved");
  EXPECT_EQ(message->text(), "Note saved");
  EXPECT_DOUBLE_EQ(message->duration(), 4.0);
  EXPECT_EQ(message->backgroundColor(), Color::rgba(50.0 / 255, 50.0 / 255, 50.0 / 255));
  EXPECT_FALSE(message->buttonTextColor());
  EXPECT_FALSE(message->category());
  EXPECT_EQ(message->targetQueue(), platform::DispatchQueue::main());
  // The attributed text carries no attributes of its own.
  ASSERT_EQ(message->attributedText()->runs().size(), 1u);
  EXPECT_EQ(message->attributedText()->runs()[0].attributes, platform::ui::TextAttributes{});
  // Clearing the text also clears the attributed text.
  message->setText(std::nullopt);
  EXPECT_FALSE(message->attributedText());
}

TEST(ZANHUDMessageTest, TheDurationIsNeverAboveTheMaximum) {
  const struct {
    double given, stored;
  } cases[] = {{25, 10}, {10, 10}, {10.000001, 10}, {0.5, 0.5}, {0, 0}, {-1, -1}};
  for (const auto& c : cases) {
    auto message = std::make_shared<ZANHUDMessage>();
    message->setDuration(c.given);
    EXPECT_DOUBLE_EQ(message->duration(), c.stored) << c.given;
  }
}

// Without an explicit value, the alignment is centre, or left once the message has actions or an
// image. A copy loses both the explicit alignment and the image, so it computes centre again.
TEST(ZANHUDMessageTest, TheAlignmentIsComputedUntilSetAndACopyComputesItAgain) {
  auto message = ZANHUDMessage::messageWithText("x");
  EXPECT_EQ(message->textAlignment(), kZANHUDTextAlignmentCenter);
  message->setActions({action("View")});
  EXPECT_EQ(message->textAlignment(), kZANHUDTextAlignmentLeft);
  message->setActions({});
  message->setImage(platform::ui::UiImage(std::make_shared<platform::Image>(platform::Image::blank({1, 1}).value())));
  EXPECT_EQ(message->textAlignment(), kZANHUDTextAlignmentLeft);
  message->setTextAlignment(kZANHUDTextAlignmentRight);
  EXPECT_EQ(message->textAlignment(), kZANHUDTextAlignmentRight);
  auto copy = message->copy();
  EXPECT_FALSE(copy->hasSetTextAlignment());
  EXPECT_FALSE(copy->image());
  EXPECT_EQ(copy->textAlignment(), kZANHUDTextAlignmentCenter);
}

// The group supplies both button colours until one is set explicitly, and a copy keeps both the
// group and the explicit colour. Clearing the group leaves both colours empty, the explicitly set
// one included.
TEST(ZANHUDMessageTest, AColourGroupSetsTheButtonColoursAndExplicitColoursWinInACopy) {
  auto yellow = KRVColorGroup::zantorYellowColors();
  auto message = ZANHUDMessage::messageWithText("x");
  message->setColorGroup(yellow);
  EXPECT_EQ(message->buttonTextColor(), yellow->regularColor());
  EXPECT_EQ(message->highlightedButtonTextColor(), yellow->lighterColor());
  message->setButtonTextColor(Color::rgba(1, 0, 0));
  EXPECT_EQ(message->colorGroup(), yellow);

  auto copy = message->copy();
  EXPECT_EQ(copy->colorGroup(), yellow);
  EXPECT_EQ(copy->buttonTextColor(), Color::rgba(1, 0, 0));
  EXPECT_EQ(copy->highlightedButtonTextColor(), yellow->lighterColor());

  message->setColorGroup(nullptr);
  EXPECT_FALSE(message->buttonTextColor());
  EXPECT_FALSE(message->highlightedButtonTextColor());
}

// The copy's action is a new object with the same title, identifier and handler, so retitling it
// leaves the original alone. Every other field and the completion handler come across too.
TEST(ZANHUDMessageTest, ACopyHasItsOwnActionsAndFields) {
  int calls = 0;
  auto message = ZANHUDMessage::messageWithText("Note saved");
  auto view = action("View", [&] { ++calls; });
  view->setAccessibilityIdentifier("view-button");
  message->setActions({view});
  message->setCategory("share");
  message->setDuration(2);
  message->setDisplayType(3);
  message->setAccessibilityLabel("Saved");
  bool told = false;
  message->setCompletionHandler([&](bool) { told = true; });

  auto copy = message->copy();
  ASSERT_EQ(copy->actions().size(), 1u);
  const auto& copied = copy->actions()[0];
  EXPECT_NE(copied, view);
  EXPECT_EQ(copied->title(), "View");
  EXPECT_EQ(copied->accessibilityIdentifier(), "view-button");
  copied->handler()();
  EXPECT_EQ(calls, 1);
  copied->setTitle("Open");
  EXPECT_EQ(view->title(), "View");
  EXPECT_EQ(copy->text(), "Note saved");
  EXPECT_EQ(copy->category(), "share");
  EXPECT_DOUBLE_EQ(copy->duration(), 2);
  EXPECT_EQ(copy->displayType(), 3);
  EXPECT_EQ(copy->accessibilityLabel(), "Saved");
  copy->completionHandler()(true);
  EXPECT_TRUE(told);
}

// copy keeps the dynamic type, but messageWithText, even when called through the subclass, makes a
// plain ZANHUDMessage.
TEST(ZANHUDMessageTest, ASubclassCopiesAsItselfButMakesPlainMessagesFromText) {
  auto toast = std::make_shared<ToastMessage>();
  toast->avatar = "me.png";
  toast->setBackgroundColor(Color::rgba(1, 1, 1));
  auto copy = toast->copy();
  const ZANHUDMessage& copied = *copy;
  ASSERT_EQ(typeid(copied), typeid(ToastMessage));
  EXPECT_EQ(static_cast<ToastMessage&>(*copy).avatar, "me.png");
  EXPECT_EQ(copy->backgroundColor(), Color::rgba(1, 1, 1));

  auto plain = ToastMessage::messageWithText("x");
  const ZANHUDMessage& made = *plain;
  EXPECT_EQ(typeid(made), typeid(ZANHUDMessage));
}

// An empty label counts as none, so the text is spoken instead.
TEST(ZANHUDMessageTest, TheVoiceNotificationIsTheLabelUnlessEmpty) {
  auto message = ZANHUDMessage::messageWithText("Note saved");
  EXPECT_EQ(message->voiceNotificationText(), "Note saved");
  message->setAccessibilityLabel("");
  EXPECT_EQ(message->voiceNotificationText(), "Note saved");
  message->setAccessibilityLabel("Your note was saved");
  EXPECT_EQ(message->voiceNotificationText(), "Your note was saved");
}

class ZANHUDMessageHandlersTest : public hud_test::HUDTest {};

// A null action and an action with no handler both run the completion synchronously. So does the
// completion call on a message without a completion handler.
TEST_F(ZANHUDMessageHandlersTest, WithoutAHandlerTheCompletionRunsBeforeReturning) {
  auto message = ZANHUDMessage::messageWithText("x");
  for (const auto& given : {std::shared_ptr<ZANHUDMessageAction>(), action("No handler")}) {
    bool ran = false;
    message->executeActionHandler(given, [&] { ran = true; });
    EXPECT_TRUE(ran);
  }
  bool ran = false;
  message->executeCompletionHandlerWithUserInteraction(true, [&] { ran = true; });
  EXPECT_TRUE(ran);
}

// A real handler is queued, so nothing has run when the call returns. One turn of the main loop
// runs the handler and then the completion.
TEST_F(ZANHUDMessageHandlersTest, AHandlerRunsOnTheMainQueueLaterAndBeforeTheCompletion) {
  std::vector<std::string> order;
  auto message = ZANHUDMessage::messageWithText("x");
  message->executeActionHandler(action("View", [&] { order.push_back("handler"); }),
                                [&] { order.push_back("completion"); });
  EXPECT_TRUE(order.empty());
  hud_test::turn();
  EXPECT_EQ(order, (std::vector<std::string>{"handler", "completion"}));
}

// The completion handler is deferred like the action handler. After one turn it has received the
// flag as passed, and the after-block finds it already set, so the after-block runs second.
TEST_F(ZANHUDMessageHandlersTest, TheCompletionHandlerGetsTheFlagUnchanged) {
  for (bool flag : {true, false}) {
    std::optional<bool> got;
    bool after = false;
    auto message = ZANHUDMessage::messageWithText("x");
    message->setCompletionHandler([&](bool userInteraction) { got = userInteraction; });
    message->executeCompletionHandlerWithUserInteraction(flag, [&] { after = got.has_value(); });
    EXPECT_FALSE(got);
    message.reset();  // the queued block keeps what it needs
    hud_test::turn();
    EXPECT_EQ(got, flag);
    EXPECT_TRUE(after);
  }
}

}  // namespace
