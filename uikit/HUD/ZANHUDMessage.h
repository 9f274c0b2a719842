// A HUD message: the value that describes one short message shown at the bottom of the screen (its
// text, buttons, colours, how long it stays, its queue category, what runs when it goes and the
// view class that draws it), and the actions that are its buttons.
//
// A message may be built and configured on any one thread at a time; ZANHUDManager::showMessage
// copies it, so later changes to the caller's object never reach the queued copy. The message never
// touches a view. Its handlers always run on the main queue, never inside the call that asks for
// them. Messages and actions are held by std::shared_ptr.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/text/attributed_string.h"

class KRVColorGroup;
class ZANHUDMessage;
class ZANHUDMessageAction;
class ZANHUDMessageView;

// The longest a transient message stays, in seconds.
inline constexpr double ZANHUDMessageDurationMax = 10.0;
// Runs of a message's text marked with this attribute (a number read as a boolean) are drawn bold.
inline constexpr const char* ZANHUDMessageBoldAttributeName = "ZANHUDMessageBoldAttributeName";

// Text alignment as the kit numbers it.
using ZANHUDTextAlignment = std::int64_t;
inline constexpr ZANHUDTextAlignment kZANHUDTextAlignmentLeft = 0;
inline constexpr ZANHUDTextAlignment kZANHUDTextAlignmentCenter = 1;
inline constexpr ZANHUDTextAlignment kZANHUDTextAlignmentRight = 2;

// How the manager is told that a view ended its message: user initiated or not, and the action
// tapped, if any.
using ZANHUDDismissHandler = std::function<void(bool userInitiated, std::shared_ptr<ZANHUDMessageAction> action)>;
// A view class: makes the view that draws a message, with the manager's dismissal handler.
using ZANHUDMessageViewClass =
    std::function<std::shared_ptr<ZANHUDMessageView>(const std::shared_ptr<ZANHUDMessage>&, ZANHUDDismissHandler)>;

class ZANHUDMessageAction {
 public:
  ZANHUDMessageAction() = default;
  virtual ~ZANHUDMessageAction() = default;

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  const std::function<void()>& handler() const { return handler_; }
  void setHandler(std::function<void()> handler) { handler_ = std::move(handler); }
  // Names the action's button for test automation; without one the default view makes a name.
  const std::optional<std::string>& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::optional<std::string> identifier) {
    accessibilityIdentifier_ = std::move(identifier);
  }

  // A new action of this class with the same title, handler and identifier.
  virtual std::shared_ptr<ZANHUDMessageAction> copy() const;

 protected:
  // A new, empty action of the receiver's class; subclasses answer their own.
  virtual std::shared_ptr<ZANHUDMessageAction> makeEmpty() const { return std::make_shared<ZANHUDMessageAction>(); }

 private:
  std::optional<std::string> title_;
  std::function<void()> handler_;
  std::optional<std::string> accessibilityIdentifier_;
};

class ZANHUDMessage : public std::enable_shared_from_this<ZANHUDMessage> {
 public:
  using Color = platform::ui::Color;
  using AttributedString = platform::ui::AttributedString;
  // Runs once after the message has gone; told whether the user ended it.
  using CompletionHandler = std::function<void(bool userInteraction)>;

  // The defaults: no text, the HUD's background colour, duration 4 s, no category.
  ZANHUDMessage();
  virtual ~ZANHUDMessage() = default;

  // Always a plain ZANHUDMessage, whatever class asks.
  static std::shared_ptr<ZANHUDMessage> messageWithText(std::optional<std::string> text);
  static std::shared_ptr<ZANHUDMessage> messageWithAttributedText(std::optional<AttributedString> text);

  // The plain text of attributedText. Setting it replaces the attributed text with the text without
  // attributes; nothing clears it.
  std::optional<std::string> text() const;
  void setText(std::optional<std::string> text);
  const std::optional<AttributedString>& attributedText() const { return attributedText_; }
  void setAttributedText(std::optional<AttributedString> text) { attributedText_ = std::move(text); }

  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = color; }
  // Nothing lets the view use its own default.
  const std::optional<Color>& buttonTextColor() const { return buttonTextColor_; }
  void setButtonTextColor(std::optional<Color> color) { buttonTextColor_ = color; }
  const std::optional<Color>& highlightedButtonTextColor() const { return highlightedButtonTextColor_; }
  void setHighlightedButtonTextColor(std::optional<Color> color) { highlightedButtonTextColor_ = color; }

  // The stored alignment once set; before that left when the message has an image or an action,
  // else centred.
  ZANHUDTextAlignment textAlignment() const;
  void setTextAlignment(ZANHUDTextAlignment alignment);
  bool hasSetTextAlignment() const { return hasSetTextAlignment_; }

  const std::optional<platform::ui::UiImage>& image() const { return image_; }
  void setImage(std::optional<platform::ui::UiImage> image) { image_ = std::move(image); }
  // The buttons, first to last (the array is copied, the actions are shared).
  const std::vector<std::shared_ptr<ZANHUDMessageAction>>& actions() const { return actions_; }
  void setActions(std::vector<std::shared_ptr<ZANHUDMessageAction>> actions) { actions_ = std::move(actions); }
  std::int64_t displayType() const { return displayType_; }
  void setDisplayType(std::int64_t type) { displayType_ = type; }

  // Seconds; the setter lowers any value above ZANHUDMessageDurationMax to it.
  double duration() const { return duration_; }
  void setDuration(double seconds);

  const CompletionHandler& completionHandler() const { return completionHandler_; }
  void setCompletionHandler(CompletionHandler handler) { completionHandler_ = std::move(handler); }
  // The queue category; nothing for a message of no category.
  const std::optional<std::string>& category() const { return category_; }
  void setCategory(std::optional<std::string> category) { category_ = std::move(category); }
  const std::optional<std::string>& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::optional<std::string> label) { accessibilityLabel_ = std::move(label); }
  // What the screen reader speaks: the accessibility label unless empty, else the text.
  virtual std::optional<std::string> voiceNotificationText() const;

  const std::shared_ptr<const KRVColorGroup>& colorGroup() const { return colorGroup_; }
  // Also sets the button colour to the group's regular tone and the pressed colour to its lighter
  // tone (both to nothing for no group).
  void setColorGroup(std::shared_ptr<const KRVColorGroup> group);

  // The queue on which the handlers run: always the main queue.
  const std::shared_ptr<platform::DispatchQueue>& targetQueue() const { return targetQueue_; }

  // The view class that draws the message: ZANHUDMessageViewDefault here; subclasses answer theirs.
  virtual ZANHUDMessageViewClass viewClass() const;

  // A new message of the receiver's class (its constructor runs) with this one's text, colours,
  // display type, duration, category, label, colour group, button colours, completion handler and
  // copies of the actions. The image and an explicit alignment are not carried over. Subclasses
  // call this and then copy their own fields.
  virtual std::shared_ptr<ZANHUDMessage> copy() const;

  // With an action that has a handler: queues on the target queue one block that runs the handler
  // and then `completion`. Otherwise runs `completion` at once.
  void executeActionHandler(const std::shared_ptr<ZANHUDMessageAction>& action, std::function<void()> completion);
  // With a completion handler: queues on the target queue one block that calls it with
  // `userInteraction` and then `completion`. Otherwise runs `completion` at once.
  void executeCompletionHandlerWithUserInteraction(bool userInteraction, std::function<void()> completion);

 protected:
  // A new message of the receiver's class, made with its constructor; subclasses answer their own.
  virtual std::shared_ptr<ZANHUDMessage> makeEmpty() const { return std::make_shared<ZANHUDMessage>(); }

 private:
  std::optional<AttributedString> attributedText_;
  std::optional<Color> backgroundColor_;
  std::optional<Color> buttonTextColor_;
  std::optional<Color> highlightedButtonTextColor_;
  ZANHUDTextAlignment textAlignment_ = kZANHUDTextAlignmentLeft;
  std::optional<platform::ui::UiImage> image_;
  std::vector<std::shared_ptr<ZANHUDMessageAction>> actions_;
  std::int64_t displayType_ = 0;
  double duration_;
  CompletionHandler completionHandler_;
  std::optional<std::string> category_;
  std::optional<std::string> accessibilityLabel_;
  std::shared_ptr<const KRVColorGroup> colorGroup_;
  std::shared_ptr<platform::DispatchQueue> targetQueue_;
  bool hasSetTextAlignment_ = false;
};
