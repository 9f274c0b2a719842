/*
 * Keeps a bar button item's kit action as an associated object on the item and runs it for a tap.
 * zan_setButtonBarAction stores the target weakly, a flag saying whether a target was given at
 * all, and the action. ZANButtonBarPerformAction reads that record back, falls back to the item's
 * platform action when there is none, refuses when a given target has since gone, builds the
 * sender from the item or the tapped button, and calls whichever of the four forms the variant
 * holds.
 */
#include "uikit/NavigationBar/ZANButtonBarAction.h"

#include <atomic>

namespace {

// Only the address of this constant is used, as the association key.
const char kButtonBarActionKey = 0;
std::atomic<bool> uikitTargetActionBehavior = true;

// hasTarget tells "no target given" apart from "target given and since destroyed"; once expired,
// the weak pointer alone looks the same in both cases.
struct StoredAction {
  std::weak_ptr<void> target;
  bool hasTarget = false;
  ZANButtonBarAction action;
};

}  // namespace

void zan_setButtonBarAction(platform::ui::BarButtonItem& item, std::weak_ptr<void> target, ZANButtonBarAction action) {
  // An empty weak pointer shares no owner with anything: only a real target orders apart from it.
  const bool hasTarget = target.owner_before(std::weak_ptr<void>()) || std::weak_ptr<void>().owner_before(target);
  // The Retain policy lets the item keep the record, and with it the action, alive, while the
  // target stays weak.
  item.setAssociatedObject(&kButtonBarActionKey,
                           std::make_shared<StoredAction>(StoredAction{std::move(target), hasTarget, std::move(action)}),
                           platform::ui::AssociationPolicy::Retain);
}

bool zan_hasButtonBarAction(const platform::ui::BarButtonItem& item) {
  return item.associatedObject<StoredAction>(&kButtonBarActionKey) != nullptr;
}

void ZANButtonBarEnableUIKitTargetActionBehavior() { uikitTargetActionBehavior = true; }
void ZANButtonBarDisableUIKitTargetActionBehavior() { uikitTargetActionBehavior = false; }
bool ZANButtonBarUIKitTargetActionBehaviorEnabled() { return uikitTargetActionBehavior; }

bool ZANButtonBarPerformAction(const std::shared_ptr<platform::ui::BarButtonItem>& item,
                               const std::shared_ptr<platform::ui::View>& button, const platform::ui::Event* event,
                               bool senderIsItem) {
  auto stored = item->associatedObject<StoredAction>(&kButtonBarActionKey);
  // No kit action stored: the item's platform action runs instead, and the result is false when
  // the item has none.
  if (!stored) return item->hasAction() && item->sendAction();
  std::shared_ptr<void> target = stored->target.lock();
  // A target that was given but has gone drops the tap; an action stored with an empty target runs
  // regardless. Holding `target` locked keeps it alive for the whole call.
  if (stored->hasTarget && !target) return false;
  ZANButtonBarActionSender sender;
  if (senderIsItem)
    sender.item = item;
  else
    sender.button = button;
  // One overload per variant alternative, each passing exactly as many arguments as that form
  // takes.
  struct Call {
    const ZANButtonBarActionSender& sender;
    const platform::ui::Event* event;
    const std::shared_ptr<platform::ui::View>& button;
    void operator()(const std::function<void()>& f) const { f(); }
    void operator()(const std::function<void(const ZANButtonBarActionSender&)>& f) const { f(sender); }
    void operator()(const std::function<void(const ZANButtonBarActionSender&, const platform::ui::Event*)>& f) const {
      f(sender, event);
    }
    void operator()(const std::function<void(const ZANButtonBarActionSender&, const platform::ui::Event*,
                                             const std::shared_ptr<platform::ui::View>&)>& f) const {
      f(sender, event, button);
    }
  };
  const ZANButtonBarAction action = stored->action;  // the action may replace itself while it runs
  // An empty std::function in the held alternative counts as no action; calling it would throw
  // std::bad_function_call.
  if (std::visit([](const auto& f) { return !f; }, action)) return false;
  std::visit(Call{sender, event, button}, action);
  return true;
}
