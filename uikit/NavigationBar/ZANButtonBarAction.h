// What a tap on a button bar's view runs for its item: the kit's target and action, kept with the
// bar button item, in one of the four forms an action may take (no argument; the sender; the sender
// and the touch event; the sender, the event and the tapped button). The sender is the item while the
// process switch is on (the platform's own behaviour, the default) or the bar asks for it, else the
// tapped button.
//
// Main thread only. The item holds the action strongly and its target weakly.
#pragma once

#include <functional>
#include <memory>
#include <variant>

#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/touch/event.h"
#include "platform/ui/view/view.h"

// Exactly one of the two is set.
struct ZANButtonBarActionSender {
  std::shared_ptr<platform::ui::BarButtonItem> item;
  std::shared_ptr<platform::ui::View> button;
};

using ZANButtonBarAction =
    std::variant<std::function<void()>, std::function<void(const ZANButtonBarActionSender&)>,
                 std::function<void(const ZANButtonBarActionSender&, const platform::ui::Event*)>,
                 std::function<void(const ZANButtonBarActionSender&, const platform::ui::Event*,
                                    const std::shared_ptr<platform::ui::View>&)>>;

// Gives the item a kit action; an empty `target` means the action stands alone. An item without one
// runs its platform action (with itself as sender) when tapped.
void zan_setButtonBarAction(platform::ui::BarButtonItem& item, std::weak_ptr<void> target, ZANButtonBarAction action);
bool zan_hasButtonBarAction(const platform::ui::BarButtonItem& item);

// The process switch: on when the process starts.
void ZANButtonBarEnableUIKitTargetActionBehavior();
void ZANButtonBarDisableUIKitTargetActionBehavior();
bool ZANButtonBarUIKitTargetActionBehaviorEnabled();

// Runs the item's action for a tap on `button`; false when there was none, its target has gone, or
// the item has no action at all.
bool ZANButtonBarPerformAction(const std::shared_ptr<platform::ui::BarButtonItem>& item,
                               const std::shared_ptr<platform::ui::View>& button, const platform::ui::Event* event,
                               bool senderIsItem);
