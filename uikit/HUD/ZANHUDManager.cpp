// The HUD manager's class operations: each copies what it is given and moves to the main queue.
#include "uikit/HUD/ZANHUDManager.h"

#include "platform/base/assert.h"
#include "platform/base/uuid.h"
#include "platform/dispatch/dispatch_queue.h"
#include "uikit/HUD/internal/ZANHUDManagerInternal.h"

// Each token gets a fresh identifier, so two suspensions of one category are two entries and both
// must be resumed.
ZANHUDManagerSuspensionToken::ZANHUDManagerSuspensionToken(std::string category)
    : identifier_(platform::makeUUIDString()), category_(std::move(category)) {}

void ZANHUDManager::showMessage(const std::shared_ptr<ZANHUDMessage>& message) {
  // A null message is ignored; nothing reaches the queue.
  if (!message) return;
  // Copied here, so that what the caller changes afterwards never reaches the queue.
  auto copy = message->copy();
  platform::DispatchQueue::main()->async(
      [copy = std::move(copy)] { ZANHUDManagerInternal::sharedInstance().showMessageMainThread(copy); });
}

void ZANHUDManager::dismissAndCallCompletionBlocksWithCategory(std::optional<std::string> category) {
  // The category is moved into the task; an empty one reaches the main queue as every category.
  platform::DispatchQueue::main()->async([category = std::move(category)] {
    ZANHUDManagerInternal::sharedInstance().dismissAndCallCompletionBlocksOnMainThreadWithCategory(category);
  });
}

std::shared_ptr<ZANHUDSuspensionToken> ZANHUDManager::suspendMessagesWithCategory(std::string category) {
  // The token is returned at once while its identifier is registered later on the main queue;
  // because resuming also goes through the main queue in order, the removal always runs after this
  // addition.
  auto token = std::make_shared<ZANHUDManagerSuspensionToken>(std::move(category));
  // Captures copies of the strings, not the token, so the caller may drop the token at any time.
  platform::DispatchQueue::main()->async([identifier = token->identifier(), category = token->category()] {
    ZANHUDManagerInternal::sharedInstance().addSuspensionIdentifierMainThread(identifier, category);
  });
  return token;
}

std::shared_ptr<ZANHUDSuspensionToken> ZANHUDManager::suspendAllMessages() {
  return suspendMessagesWithCategory(kZANHUDAllMessagesCategory);
}

void ZANHUDManager::resumeMessagesWithToken(const std::shared_ptr<ZANHUDSuspensionToken>& token) {
  // Tokens of any other type fail the cast and are ignored.
  const auto* managerToken = dynamic_cast<const ZANHUDManagerSuspensionToken*>(token.get());
  if (!managerToken) return;
  handleInvalidatedIdentifier(managerToken->identifier(), managerToken->category());
}

void ZANHUDManager::handleInvalidatedIdentifier(std::string identifier, std::string category) {
  // Removal also tries to show the next message, since a resume may unblock the queue.
  platform::DispatchQueue::main()->async([identifier = std::move(identifier), category = std::move(category)] {
    ZANHUDManagerInternal::sharedInstance().removeSuspensionIdentifierMainThread(identifier, category);
  });
}

void ZANHUDManager::setBottomOffset(double offset) {
  // Checked because the overlay view is touched directly here, without a hop to the main queue.
  PLATFORM_ASSERT(platform::DispatchQueue::main()->isCurrent(),
                  "Invalid parameter not satisfying: [NSThread isMainThread]");
  ZANHUDManagerInternal::sharedInstance().overlayView()->setBottomOffset(offset);
}
