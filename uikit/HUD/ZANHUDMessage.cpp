/*
 * Implements the message value and its button actions. The constructor and factories give a
 * message its defaults, and the setters keep derived state in step: plain text lives in the
 * attributed text, a colour group fills the button colours, and duration is capped. copy rebuilds
 * a message of the receiver's class through makeEmpty and the setters, so setter order matters
 * there. When a handler is present, the two execute methods queue it with async on the target
 * queue; otherwise the caller's completion runs inline in the same call.
 */
#include "uikit/HUD/ZANHUDMessage.h"

#include <algorithm>

#include "uikit/Core/KRVColorGroup.h"
#include "uikit/HUD/ZANHUDMessageViewDefault.h"
#include "uikit/HUD/ZANResourcesHUD.h"

// makeEmpty is virtual, so the copy starts as an object of the receiver's class; only these three
// base fields are carried over here.
std::shared_ptr<ZANHUDMessageAction> ZANHUDMessageAction::copy() const {
  auto action = makeEmpty();
  action->setTitle(title_);
  action->setHandler(handler_);
  action->setAccessibilityIdentifier(accessibilityIdentifier_);
  return action;
}

// The background colour is read from the shared resources on every construction, and copy also
// runs this constructor through makeEmpty before overwriting the colour.
ZANHUDMessage::ZANHUDMessage()
    : backgroundColor_(hudBackgroundColor(*ZANResources::sharedInstance())),
      duration_(4.0),  // written directly, as the initial value is below the maximum anyway
      targetQueue_(platform::DispatchQueue::main()) {}

// Uses make_shared on the base class rather than makeEmpty, so the result is a plain message even
// when reached through a subclass; being shared also lets weak_from_this work later.
std::shared_ptr<ZANHUDMessage> ZANHUDMessage::messageWithText(std::optional<std::string> text) {
  auto message = std::make_shared<ZANHUDMessage>();
  message->setText(std::move(text));
  return message;
}

std::shared_ptr<ZANHUDMessage> ZANHUDMessage::messageWithAttributedText(std::optional<AttributedString> text) {
  auto message = std::make_shared<ZANHUDMessage>();
  message->setAttributedText(std::move(text));
  return message;
}

std::optional<std::string> ZANHUDMessage::text() const {
  // Text is derived on each call: no attributed text gives nullopt, otherwise the attributed
  // string's characters without their attributes.
  if (!attributedText_) return std::nullopt;
  return attributedText_->string();
}

void ZANHUDMessage::setText(std::optional<std::string> text) {
  // A nullopt clears the attributed text too, so text() then answers nullopt as well.
  if (!text) {
    attributedText_.reset();
    return;
  }
  attributedText_ = AttributedString(std::move(*text));
}

ZANHUDTextAlignment ZANHUDMessage::textAlignment() const {
  if (hasSetTextAlignment_) return textAlignment_;
  // Derived per call until setTextAlignment runs, so a message with one action reads as left, and
  // centred again if its actions and image are later removed.
  return image_ || !actions_.empty() ? kZANHUDTextAlignmentLeft : kZANHUDTextAlignmentCenter;
}

void ZANHUDMessage::setTextAlignment(ZANHUDTextAlignment alignment) {
  textAlignment_ = alignment;
  hasSetTextAlignment_ = true;
}

// Only the upper bound is enforced: 12 becomes 10, while 0 or a negative value is stored
// unchanged.
void ZANHUDMessage::setDuration(double seconds) { duration_ = std::min(seconds, ZANHUDMessageDurationMax); }

std::optional<std::string> ZANHUDMessage::voiceNotificationText() const {
  // An empty label counts as absent, so it falls back to the text.
  if (accessibilityLabel_ && !accessibilityLabel_->empty()) return accessibilityLabel_;
  return text();
}

void ZANHUDMessage::setColorGroup(std::shared_ptr<const KRVColorGroup> group) {
  colorGroup_ = std::move(group);
  // Both button colours are overwritten on every call, so colours meant to win must be set after
  // the group.
  setButtonTextColor(colorGroup_ ? colorGroup_->regularColor() : std::nullopt);
  setHighlightedButtonTextColor(colorGroup_ ? colorGroup_->lighterColor() : std::nullopt);
}

ZANHUDMessageViewClass ZANHUDMessage::viewClass() const {
  return [](const std::shared_ptr<ZANHUDMessage>& message, ZANHUDDismissHandler handler) {
    return std::static_pointer_cast<ZANHUDMessageView>(
        ZANHUDMessageViewDefault::make<>(message, std::move(handler)));
  };
}

std::shared_ptr<ZANHUDMessage> ZANHUDMessage::copy() const {
  auto message = makeEmpty();
  message->setAttributedText(attributedText_);
  message->setBackgroundColor(backgroundColor_);
  message->setDisplayType(displayType_);
  message->setDuration(duration_);
  message->setCategory(category_);
  message->setAccessibilityLabel(accessibilityLabel_);
  message->setColorGroup(colorGroup_);
  // The source's own button colours win over what the group just set.
  message->setButtonTextColor(buttonTextColor_);
  message->setHighlightedButtonTextColor(highlightedButtonTextColor_);
  message->setCompletionHandler(completionHandler_);
  // Null entries are dropped, so the copy may hold fewer actions; each kept action is a fresh
  // copy, so later edits to the source's actions do not reach it.
  std::vector<std::shared_ptr<ZANHUDMessageAction>> actions;
  actions.reserve(actions_.size());
  for (const auto& action : actions_)
    if (action) actions.push_back(action->copy());
  message->setActions(std::move(actions));
  return message;
}

void ZANHUDMessage::executeActionHandler(const std::shared_ptr<ZANHUDMessageAction>& action,
                                         std::function<void()> completion) {
  // With no action or no handler, completion runs synchronously inside this call.
  if (!action || !action->handler()) {
    if (completion) completion();
    return;
  }
  // The block captures the action's shared_ptr, keeping it alive until it runs; the handler runs
  // first, then completion.
  targetQueue_->async([action, completion = std::move(completion)] {
    action->handler()();
    if (completion) completion();
  });
}

void ZANHUDMessage::executeCompletionHandlerWithUserInteraction(bool userInteraction,
                                                               std::function<void()> completion) {
  // Without a completion handler, the caller's completion runs synchronously inside this call.
  if (!completionHandler_) {
    if (completion) completion();
    return;
  }
  // The message stays alive until the block has run (when it is shared at all).
  targetQueue_->async([self = weak_from_this().lock(), handler = completionHandler_, userInteraction,
                       completion = std::move(completion)] {
    // The handler was copied when the block was queued, so a later setCompletionHandler does not
    // change what runs here.
    handler(userInteraction);
    if (completion) completion();
  });
}
