// What the navigation controller's parts ask of a screen (a view controller on its stack): its
// style, its primary scroll view and that view's base insets, whether it wants its scroll views
// inset, and the back button's action. Scroll views also keep the top inset the kit last added to
// them, so that a repeated adjustment adds nothing.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/scroll/scroll_view.h"
#include "uikit/Navigation/ZANNavigationStyle.h"

// The screen's own style when it answers one; else its navigation controller's when that is the
// kit's; else nullptr.
std::shared_ptr<ZANNavigationStyle> zan_internalNavigationStyle(const std::shared_ptr<platform::ui::ViewController>& viewController);

// Loads the screen's view, then answers: the scroll view the screen names (ZANNavigationCustomization
// or ZANNavigationDependency, an answered nullptr included); else its view when that is a scroll
// view; else the page's scroll view when its view is a web view; else nullptr.
std::shared_ptr<platform::ui::ScrollView> ZANNavigationGetPrimaryScrollView(
    const std::shared_ptr<platform::ui::ViewController>& viewController);
// The insets the screen names; else the primary scroll view's indicator insets; else zero.
platform::ui::EdgeInsets ZANNavigationGetPrimaryScrollInsets(
    const std::shared_ptr<platform::ui::ViewController>& viewController);

// The screen's own wish to have its scroll views inset below the header.
bool zan_automaticallyAdjustsScrollViewInsets(const platform::ui::ViewController& viewController);
// The back button's action: pops the screen's navigation controller, animated.
void zan_backButtonTouched(platform::ui::ViewController& viewController);

// The top inset the kit last added to the scroll view, kept in single precision; nothing before the
// first adjustment.
std::optional<double> zan_adjustedScrollViewTopInset(const platform::ui::ScrollView& scrollView);
void zan_setAdjustedScrollViewTopInset(platform::ui::ScrollView& scrollView, double inset);
