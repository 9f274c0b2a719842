// The HUD manager's state and main-thread work: the queue, the suspensions, the one overlay and the
// message view on screen.
//
// Main thread only; made on first use and kept for the whole process.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/window/window.h"
#include "uikit/HUD/ZANHUDMessage.h"
#include "uikit/HUD/ZANHUDMessageView.h"
#include "uikit/HUD/ZANHUDOverlayView.h"

class ZANHUDManagerInternal {
  struct Passkey {};

 public:
  static ZANHUDManagerInternal& sharedInstance();
  explicit ZANHUDManagerInternal(Passkey);

  void showMessageMainThread(const std::shared_ptr<ZANHUDMessage>& message);
  void dismissAndCallCompletionBlocksOnMainThreadWithCategory(const std::optional<std::string>& category);
  void addSuspensionIdentifierMainThread(const std::string& identifier, const std::string& category);
  void removeSuspensionIdentifierMainThread(const std::string& identifier, const std::string& category);

  const std::vector<std::shared_ptr<ZANHUDMessage>>& pendingMessages() const { return pendingMessages_; }
  const std::shared_ptr<ZANHUDOverlayView>& overlayView() const { return overlayView_; }
  const std::shared_ptr<ZANHUDMessageView>& currentHUD() const { return currentHUD_; }
  bool showingMessage() const { return showingMessage_; }
  bool categorySuspended(const std::string& category) const;
  bool allMessagesSuspendedMainThread() const;

 private:
  void showNextMessageIfNecessaryMainThread();
  std::shared_ptr<ZANHUDMessage> dequeueNextShowableMessageMainThread();
  bool shouldShowMessageRightNowMainThread(const ZANHUDMessage& message) const;
  void displayHUDViewForMessage(const std::shared_ptr<ZANHUDMessage>& message);
  void hideHUDViewReally(const std::shared_ptr<ZANHUDMessageView>& view,
                         const std::shared_ptr<ZANHUDMessageAction>& action, bool userPrompted);
  static bool isHUDTransient(const ZANHUDMessageView& view);
  // Starts the message's duration on the animation clock; at its end the view is dismissed with no
  // action (a view already dismissed ignores it).
  static void scheduleDismissal(const std::shared_ptr<ZANHUDMessageView>& view, double seconds);
  bool activateOverlay(const std::shared_ptr<ZANHUDOverlayView>& overlay);
  void deactivateOverlay(const std::shared_ptr<ZANHUDOverlayView>& overlay);
  static std::shared_ptr<platform::ui::Window> bestGuessWindow();

  std::vector<std::shared_ptr<ZANHUDMessage>> pendingMessages_;
  std::map<std::string, std::set<std::string>> suspensionTokens_;
  std::shared_ptr<ZANHUDOverlayView> overlayView_;
  std::shared_ptr<ZANHUDMessageView> currentHUD_;
  bool showingMessage_ = false;
};
