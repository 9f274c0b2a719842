/*
 * Builds the header's navigation view: a bar stack whose top bar is the kit's navigation bar.
 * make() adds the stack as a subview and pins it with visual-format constraints.
 * navigationViewWithFlexibleHeaderView sizes one to a flexible header, adds it there, and has the
 * header forward touches on the stack and its bars.
 */
#include "uikit/Header/ZANHeaderNavigationView.h"

#include "fetcher/NFKLogger.h"
#include "platform/ui/layout/layout_constraint.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Color;
using platform::ui::Rect;

std::shared_ptr<ZANHeaderNavigationView> ZANHeaderNavigationView::make(Rect frame) {
  auto view = std::make_shared<ZANHeaderNavigationView>(frame);
  view->setTintColor(Color::white(1));
  // The stack gets its top bar before it is added to the view, so the bar is in place when
  // constraints are applied.
  view->barStackView_->setTopBar(view->navigationBar_);
  view->barStackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The stack has to be a subview before constraints tie it to this view's edges.
  view->addSubview(view->barStackView_);
  view->addConstraintToView(*view, {}, "H:|[barStack]|");
  // With statusBarHeight 20, the stack's top sits 20 points below the view's top and its bottom is
  // flush.
  view->addConstraintToView(*view, {{"statusBarHeight", 20.0}}, "V:|-statusBarHeight-[barStack]|");
  return view;
}

ZANHeaderNavigationView::ZANHeaderNavigationView(Rect frame)
    : View(frame), barStackView_(std::make_shared<ZANBarStackView>()), navigationBar_(ZANNavigationBar::make()) {
  navigationBar_->setTitleFont(ZANTypography::titleFont());
  navigationBar_->setTintColor(Color::white(1));
}

void ZANHeaderNavigationView::addConstraintToView(platform::ui::View& view, const std::map<std::string, double>& metrics,
                                                  const std::string& format) {
  // The format may name only "barStack"; the metrics fill in named lengths such as
  // statusBarHeight.
  auto constraints = platform::ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, {{"barStack", barStackView_}});
  // A format that does not parse adds no constraints and is only logged.
  if (!constraints.ok()) {
    NFKLogger::sharedLogger()->logError("Bad header constraint format %@", format);
    return;
  }
  view.addConstraints(constraints.value());
}

std::shared_ptr<ZANHeaderNavigationView> ZANHeaderNavigationView::navigationViewWithFlexibleHeaderView(
    PVXFlexibleHeaderView& header) {
  auto view = make(header.bounds());
  // The view starts at the header's bounds and follows the header's size from then on.
  view->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  header.addSubview(view);
  header.forwardTouchEventsForView(view->barStackView_);
  if (auto top = view->barStackView_->topBar()) header.forwardTouchEventsForView(top);
  // Only bars that exist are forwarded; a stack with no bottom bar forwards just itself and its
  // top bar.
  if (auto bottom = view->barStackView_->bottomBar()) header.forwardTouchEventsForView(bottom);
  return view;
}
