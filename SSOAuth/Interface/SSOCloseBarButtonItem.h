// The close item at the left of the account screens' navigation bar: the kit's "ic_close" icon as a
// template image, labelled for the screen reader, running `action` while `target` lives.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/navigation/bar_button_item.h"

std::shared_ptr<platform::ui::BarButtonItem> SSOMakeCloseBarButtonItem(std::weak_ptr<void> target,
                                                                       std::function<void()> action);
