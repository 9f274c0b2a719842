// Two small view and controller helpers of the dialogs: a view's top-level view inside its
// window, and the controller that finally decides the status bar's style or visibility.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/view/view.h"

// The ancestor (the view itself included) whose parent is a window; nullptr when the view has no
// parent or its chain of parents reaches no window.
std::shared_ptr<platform::ui::View> zan_rootView(const platform::ui::View& view);

// From the controller down through childViewControllerForStatusBarStyle() (or ...Hidden()) while
// it names one: the last controller reached, the controller itself when it names none. A chain
// that loops back stops at the last controller before the repeat.
std::shared_ptr<platform::ui::ViewController> zan_deepestChildViewControllerForStatusBarStyle(
    const std::shared_ptr<platform::ui::ViewController>& controller);
std::shared_ptr<platform::ui::ViewController> zan_deepestChildViewControllerForStatusBarHidden(
    const std::shared_ptr<platform::ui::ViewController>& controller);
