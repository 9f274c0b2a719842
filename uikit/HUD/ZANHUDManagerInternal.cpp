// The HUD manager's main-thread work: the queue and its suspensions, showing a message's view in the
// overlay with its timer and screen-reader notices, and hiding it with its handlers.
#include "uikit/HUD/internal/ZANHUDManagerInternal.h"

#include <algorithm>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/window/screen.h"
#include "uikit/Core/Keyboard/ZANKeyboardWatcher.h"
#include "uikit/OverlayWindow/ZANOverlayWindow.h"
#include "uikit/HUD/ZANHUDManager.h"

using platform::ui::AccessibilityNotification;

ZANHUDManagerInternal& ZANHUDManagerInternal::sharedInstance() {
  // Built on the first call, with thread-safe initialisation of the static, and never deleted.
  static ZANHUDManagerInternal* const instance = new ZANHUDManagerInternal(Passkey{});  // lives for the process
  return *instance;
}

ZANHUDManagerInternal::ZANHUDManagerInternal(Passkey)
    : overlayView_(ZANHUDOverlayView::make(platform::ui::Screen::main().bounds(),
                                           ZANKeyboardWatcher::sharedKeyboardWatcher())) {
  // Marks the overlay modal to the screen reader.
  overlayView_->setAccessibilityViewIsModal(true);
}

void ZANHUDManagerInternal::showMessageMainThread(const std::shared_ptr<ZANHUDMessage>& message) {
  // The shown message and queued ones of the category are cleared before the new one is queued.
  dismissAndCallCompletionBlocksOnMainThreadWithCategory(message->category());
  pendingMessages_.push_back(message);
  showNextMessageIfNecessaryMainThread();
}

void ZANHUDManagerInternal::dismissAndCallCompletionBlocksOnMainThreadWithCategory(
    const std::optional<std::string>& category) {
  // A view already dismissing is skipped, so it is never dismissed twice.
  if (currentHUD_ && !currentHUD_->isDismissing()) {
    const auto& shown = currentHUD_->message() ? currentHUD_->message()->category() : std::nullopt;
    if (!category || shown == category) {
      // The copy keeps the view alive while the dismissal may reset currentHUD_.
      auto view = currentHUD_;  // the dismissal may replace it
      view->dismissWithAction(nullptr, false);
    }
  }
  // Those discarded are taken out first, so that nothing their handlers do sees them queued.
  std::vector<std::shared_ptr<ZANHUDMessage>> discarded;
  // The stable partition keeps order on both sides; for a queue A(x), B(y), C(x) and category x, B
  // stays and A then C are discarded; with no category every message is discarded.
  auto kept = std::stable_partition(pendingMessages_.begin(), pendingMessages_.end(),
                                    [&](const auto& message) { return category && message->category() != category; });
  discarded.assign(kept, pendingMessages_.end());
  pendingMessages_.erase(kept, pendingMessages_.end());
  // Discarded messages are told no user interaction and no action.
  for (const auto& message : discarded) message->executeCompletionHandlerWithUserInteraction(false, nullptr);
}

void ZANHUDManagerInternal::showNextMessageIfNecessaryMainThread() {
  // Only one message is shown at a time; the next waits for the hide to finish.
  if (pendingMessages_.empty() || showingMessage_) return;
  auto message = dequeueNextShowableMessageMainThread();
  // With nothing showable the messages stay queued until a resume calls back in.
  if (!message) return;
  showingMessage_ = true;
  displayHUDViewForMessage(message);
}

std::shared_ptr<ZANHUDMessage> ZANHUDManagerInternal::dequeueNextShowableMessageMainThread() {
  if (allMessagesSuspendedMainThread()) return nullptr;
  // The first showable in queue order; a later message may go ahead of an earlier one whose
  // category is suspended.
  auto it = std::find_if(pendingMessages_.begin(), pendingMessages_.end(),
                         [&](const auto& message) { return shouldShowMessageRightNowMainThread(*message); });
  if (it == pendingMessages_.end()) return nullptr;
  auto message = *it;
  pendingMessages_.erase(it);
  return message;
}

bool ZANHUDManagerInternal::shouldShowMessageRightNowMainThread(const ZANHUDMessage& message) const {
  if (allMessagesSuspendedMainThread()) return false;
  // A message without a category is held back only by the all-messages category.
  if (!message.category()) return true;
  return !categorySuspended(*message.category());
}

bool ZANHUDManagerInternal::categorySuspended(const std::string& category) const {
  auto it = suspensionTokens_.find(category);
  // An entry with no identifiers left counts as not suspended.
  return it != suspensionTokens_.end() && !it->second.empty();
}

bool ZANHUDManagerInternal::allMessagesSuspendedMainThread() const {
  return categorySuspended(kZANHUDAllMessagesCategory);
}

void ZANHUDManagerInternal::addSuspensionIdentifierMainThread(const std::string& identifier,
                                                              const std::string& category) {
  // A set, so the same identifier added twice still needs one removal.
  suspensionTokens_[category].insert(identifier);
}

void ZANHUDManagerInternal::removeSuspensionIdentifierMainThread(const std::string& identifier,
                                                                 const std::string& category) {
  // An unknown category or identifier changes nothing, and a set left empty is erased.
  auto it = suspensionTokens_.find(category);
  if (it != suspensionTokens_.end()) {
    it->second.erase(identifier);
    if (it->second.empty()) suspensionTokens_.erase(it);
  }
  showNextMessageIfNecessaryMainThread();
}

void ZANHUDManagerInternal::displayHUDViewForMessage(const std::shared_ptr<ZANHUDMessage>& message) {
  // Shown before activation, and hidden again if no window takes it.
  overlayView_->setHidden(false);
  if (!activateOverlay(overlayView_)) {
    // No window to show it in: the message goes at once, as if replaced, so that whoever waits on
    // its completion handler is not left waiting; the queue moves on.
    overlayView_->setHidden(true);
    message->executeCompletionHandlerWithUserInteraction(false, nullptr);
    showingMessage_ = false;
    showNextMessageIfNecessaryMainThread();
    return;
  }

  // The handler fires once; it holds the view weakly, as the view holds the handler.
  auto slot = std::make_shared<std::weak_ptr<ZANHUDMessageView>>();
  auto armed = std::make_shared<bool>(true);
  ZANHUDDismissHandler handler = [this, slot, armed](bool userInitiated, std::shared_ptr<ZANHUDMessageAction> action) {
    if (!*armed) return;
    *armed = false;
    if (auto view = slot->lock()) hideHUDViewReally(view, action, userInitiated);
  };
  // The message's view class builds the view from the message and the handler.
  auto view = message->viewClass()(message, std::move(handler));
  *slot = view;
  currentHUD_ = view;

  std::weak_ptr<ZANHUDMessageView> weakView = view;
  // Runs after the show animation; a view already gone skips it.
  overlayView_->showHUDView(view, true, [weakView] {
    auto shown = weakView.lock();
    if (!shown) return;
    // A transient view is hidden from the screen reader, announced by its text and dismissed after
    // its duration; otherwise the reader's layout is pointed at it and it stays until dismissed.
    if (isHUDTransient(*shown)) {
      shown->setAccessibilityElementsHidden(true);
      const auto& shownMessage = shown->message();
      auto text = shownMessage ? shownMessage->voiceNotificationText() : std::nullopt;
      // An empty announcement when the message has no text.
      platform::ui::postAccessibilityNotification(AccessibilityNotification::Announcement, text.value_or(""));
      scheduleDismissal(shown, shownMessage ? shownMessage->duration() : 0);
    } else {
      platform::ui::postAccessibilityNotification(AccessibilityNotification::LayoutChanged,
                                                  std::static_pointer_cast<platform::ui::Accessible>(shown));
    }
  });
}

void ZANHUDManagerInternal::scheduleDismissal(const std::shared_ptr<ZANHUDMessageView>& view, double seconds) {
  auto& clock = platform::ui::AnimationClock::shared();
  // Negative durations clamp to zero: at clock time 10.0 with a duration of 3, the first frame at
  // 13.0 or later fires.
  const double due = clock.now() + std::max(0.0, seconds);
  std::weak_ptr<ZANHUDMessageView> weakView = view;
  // The link keeps itself until it fires; the clock holds only its callback.
  auto link = std::make_shared<std::shared_ptr<platform::ui::DisplayLink>>();
  *link = clock.addDisplayLink([link, weakView, due](const platform::ui::DisplayFrame& frame) {
    // Also guards against a frame arriving after the link was already reset.
    if (frame.timestamp < due || !*link) return;
    (*link)->invalidate();
    link->reset();
    // The dismissal runs later on the main queue, not inside the frame callback.
    platform::DispatchQueue::main()->async([weakView] {
      if (auto view = weakView.lock()) view->dismissWithAction(nullptr, false);
    });
  });
}

bool ZANHUDManagerInternal::isHUDTransient(const ZANHUDMessageView& view) {
  // Transient unless the screen reader is running and the view asks to wait for dismissal.
  return !platform::ui::isVoiceOverRunning() || !view.shouldWaitForDismissalDuringVoiceover();
}

void ZANHUDManagerInternal::hideHUDViewReally(const std::shared_ptr<ZANHUDMessageView>& view,
                                              const std::shared_ptr<ZANHUDMessageAction>& action, bool userPrompted) {
  // Marked first, so a category dismissal arriving meanwhile skips this view.
  view->setDismissing(true);
  if (const auto& message = view->message()) {
    // The completion handler runs only once the action handler calls back.
    message->executeActionHandler(action, [message, userPrompted] {
      message->executeCompletionHandlerWithUserInteraction(userPrompted, nullptr);
    });
  }
  // Taken before the animation, so this answer decides the layout notice afterwards.
  const bool transient = isHUDTransient(*view);
  overlayView_->dismissHUDViewAnimated(true, [this, view, transient] {
    overlayView_->setHidden(true);
    deactivateOverlay(overlayView_);
    if (!transient) platform::ui::postAccessibilityNotification(AccessibilityNotification::LayoutChanged);
    // Cleared only if no other view has become current meanwhile.
    if (currentHUD_ == view) currentHUD_ = nullptr;
    // Frees the single showing slot before the next queued message is tried.
    showingMessage_ = false;
    showNextMessageIfNecessaryMainThread();
  });
}

std::shared_ptr<platform::ui::Window> ZANHUDManagerInternal::bestGuessWindow() {
  // An overlay window among the application's windows is preferred over the key window.
  for (const auto& window : platform::ui::applicationWindows())
    if (std::dynamic_pointer_cast<ZANOverlayWindow>(window)) return window;
  return platform::ui::keyWindow();
}

bool ZANHUDManagerInternal::activateOverlay(const std::shared_ptr<ZANHUDOverlayView>& overlay) {
  auto window = bestGuessWindow();
  // No window: the caller finishes the message at once.
  if (!window) return false;
  if (auto overlayWindow = std::dynamic_pointer_cast<ZANOverlayWindow>(window)) {
    // An overlay window hosts the overlay itself, at the normal level.
    overlayWindow->activateOverlay(overlay, platform::ui::kWindowLevelNormal);
    return true;
  }
  // Over the top-most presented controller's view (the window itself when it has no controller).
  auto controller = window->rootViewController();
  while (controller && controller->presentedViewController()) controller = controller->presentedViewController();
  std::shared_ptr<platform::ui::View> host = window;
  if (controller) host = controller->view();
  // Fills the host and follows its size through the autoresizing mask.
  overlay->setFrame(host->bounds());
  overlay->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  overlay->setTranslatesAutoresizingMaskIntoConstraints(true);
  host->addSubview(overlay);
  return true;
}

void ZANHUDManagerInternal::deactivateOverlay(const std::shared_ptr<ZANHUDOverlayView>& overlay) {
  // Only an overlay window that is the key window is told; the removal below happens in every
  // case.
  if (auto overlayWindow = std::dynamic_pointer_cast<ZANOverlayWindow>(platform::ui::keyWindow()))
    overlayWindow->deactivateOverlay(overlay);
  // An overlay window that is not the key one lets go of it too: its container notes the removal.
  overlay->removeFromSuperview();
}
