/*
 * Builds the activity shield and puts it on screen. make() creates the background, indicator and
 * caption once. displayAndAnimateInView() picks a host view, sizes the shield to it, adds the
 * shield and starts the indicator. layoutSubviews() then places the indicator and caption from the
 * current bounds. The best-guess helpers walk down from the key window's root controller to the
 * controller whose view gets covered.
 */
#include "SSOAuth/Interface/SSOActivityShieldView.h"

#include "platform/base/assert.h"
#include "platform/base/process_info.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/ZANResources.h"

using platform::ui::Rect;

namespace {

constexpr double kIndicatorSide = 24;
constexpr double kCaptionGap = 10;
constexpr double kBackgroundAlpha = 0.85;

}  // namespace

std::shared_ptr<SSOActivityShieldView> SSOActivityShieldView::make(Rect frame) {
  auto shield = std::make_shared<SSOActivityShieldView>(frame);
  using namespace platform::ui;
  // The background takes the shield's bounds at creation, which are empty with make()'s default
  // frame. Its flexible width and height let it follow when displayAndAnimateInView() resizes the
  // shield.
  shield->backgroundView_ = std::make_shared<View>(shield->bounds());
  shield->backgroundView_->setBackgroundColor(Color::white(1.0, kBackgroundAlpha));
  shield->backgroundView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  shield->addSubview(shield->backgroundView_);

  // The indicator keeps a fixed size and flexible margins. layoutSubviews() recentres it on every
  // pass anyway.
  shield->activityIndicator_ = std::make_shared<KRVActivityIndicator>(Rect{0, 0, kIndicatorSide, kIndicatorSide});
  shield->activityIndicator_->setAutoresizingMask(kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleRightMargin |
                                                  kAutoresizingFlexibleTopMargin | kAutoresizingFlexibleBottomMargin);
  shield->addSubview(shield->activityIndicator_);

  // The caption starts with an empty frame. layoutSubviews() gives it its fitting size, so text
  // set later appears only after the next layout pass.
  shield->captionLabel_ = std::make_shared<Label>(Rect{});
  const auto& resources = *ZANResources::sharedInstance();
  shield->captionLabel_->setFont(resources.textFontWithSize(16));
  shield->captionLabel_->setTextColor(resources.mediumTextColor());
  shield->addSubview(shield->captionLabel_);
  return shield;
}

void SSOActivityShieldView::displayAndAnimateInView(std::shared_ptr<platform::ui::View> view) {
  PLATFORM_ASSERT(platform::isMainThread(), "This method should be called on main thread");
  // A null view falls back to the best guess. If that is also null, the shield is not added and
  // the indicator does not start.
  if (!view) view = bestGuessView();
  if (!view) return;
  setFrame(view->bounds());
  // shared_from_this needs the shield to be owned by a shared_ptr, as make() provides.
  view->addSubview(shared_from_this());
  activityIndicator_->startAnimating();
}

std::shared_ptr<platform::ui::View> SSOActivityShieldView::bestGuessView() {
  auto window = platform::ui::keyWindow();
  if (!window) return nullptr;
  return bestGuessViewWithTopViewController(window->rootViewController());
}

std::shared_ptr<platform::ui::View> SSOActivityShieldView::bestGuessViewWithTopViewController(
    const std::shared_ptr<platform::ui::ViewController>& controller) {
  if (!controller) return nullptr;
  // A navigation controller is followed through its visible controller before its presented
  // controller is checked.
  if (auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(controller))
    return bestGuessViewWithTopViewController(navigation->visibleViewController());
  if (auto presented = controller->presentedViewController()) return bestGuessViewWithTopViewController(presented);
  return controller->view();
}

void SSOActivityShieldView::layoutSubviews() {
  View::layoutSubviews();
  const auto size = bounds().size;
  const Rect indicator =
      Rect{(size.width - kIndicatorSide) / 2, (size.height - kIndicatorSide) / 2, kIndicatorSide, kIndicatorSide}.integral();
  activityIndicator_->setFrame(indicator);
  // A zero size asks the label for its natural size. The caption top is the rounded indicator's
  // maxY plus 10.
  const auto caption = captionLabel_->sizeThatFits({0, 0});
  captionLabel_->setFrame(
      Rect{(size.width - caption.width) / 2, indicator.maxY() + kCaptionGap, caption.width, caption.height}.integral());
}
