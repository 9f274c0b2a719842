// The HUD manager: shows one HUD message at a time at the bottom of the screen and queues the
// others (first in, first out, skipping suspended categories); a new message dismisses the shown one
// of its category and discards the queued ones; transient messages go after their duration; each
// message's handlers run on the main queue when it goes.
//
// Every operation may be called from any thread, except setBottomOffset (main thread only): each
// copies what it is given on the caller's thread and moves to the main queue, in call order, so a
// suspension asked for before a show on the same thread is in force when the show is handled.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "uikit/HUD/ZANHUDMessage.h"

// The category that holds back every message while suspended.
inline constexpr const char* kZANHUDAllMessagesCategory = "$$___ALL_MESSAGES___$$";

// What suspendMessagesWithCategory returns; hand it back to resumeMessagesWithToken.
class ZANHUDSuspensionToken {
 public:
  virtual ~ZANHUDSuspensionToken() = default;
};

// The manager's own token: a new random identifier and the category it holds back.
class ZANHUDManagerSuspensionToken : public ZANHUDSuspensionToken {
 public:
  explicit ZANHUDManagerSuspensionToken(std::string category);
  const std::string& identifier() const { return identifier_; }
  const std::string& category() const { return category_; }

 private:
  std::string identifier_;
  std::string category_;
};

class ZANHUDManager {
 public:
  ZANHUDManager() = delete;

  // Queues a copy of the message (nothing for null). The shown message of the same category (of no
  // category, for a message without one) is dismissed, and queued ones of that category discarded
  // with their completion handlers told no user interaction.
  static void showMessage(const std::shared_ptr<ZANHUDMessage>& message);
  // Dismisses the shown message of the category and discards the queued ones (their completion
  // handlers are told no user interaction; their action handlers never run). Nothing stands for
  // every category.
  static void dismissAndCallCompletionBlocksWithCategory(std::optional<std::string> category);
  // Holds back the category's messages until every token made for it has been resumed. Suspending
  // does not touch the message on screen.
  static std::shared_ptr<ZANHUDSuspensionToken> suspendMessagesWithCategory(std::string category);
  static std::shared_ptr<ZANHUDSuspensionToken> suspendAllMessages();
  // Ends one suspension; a token of another kind, or one resumed before, does nothing more.
  static void resumeMessagesWithToken(const std::shared_ptr<ZANHUDSuspensionToken>& token);
  static void handleInvalidatedIdentifier(std::string identifier, std::string category);
  // Main thread only: the distance of the message from the bottom when no keyboard is higher.
  static void setBottomOffset(double offset);
};
