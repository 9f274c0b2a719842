// The bar spinner's count and its delayed showing.
#include "SSOAuth/WebSignIn/SSOSignInActivityIndicator.h"

#include "SSOAuth/SSOService.h"
#include "fetcher/NFKSessionFetcher.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/activity/activity_indicator_view.h"

using platform::ui::Rect;

// A 50×50 view with a 30×30 spinner inset 10 on each side.
SSOSignInActivityIndicator::SSOSignInActivityIndicator() : View(Rect{{0, 0}, {50, 50}}) {
  activityIndicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::Gray);
  activityIndicator_->setFrame(Rect{{10, 10}, {30, 30}});
  activityIndicator_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
}

SSOSignInActivityIndicator::~SSOSignInActivityIndicator() {
  // Removes each token registered by observeFetchers.
  for (const auto& token : observers_) platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// observeFetchers needs weak_from_this, which is empty until a shared_ptr owns the view, so it
// runs here rather than in the constructor.
std::shared_ptr<SSOSignInActivityIndicator> SSOSignInActivityIndicator::make() {
  auto indicator = std::make_shared<SSOSignInActivityIndicator>();
  indicator->addSubview(indicator->activityIndicator_);
  indicator->observeFetchers();
  return indicator;
}

void SSOSignInActivityIndicator::observeFetchers() {
  std::weak_ptr<View> weak = weak_from_this();
  // Each closure holds the view weakly and carries whether it counts a start or a stop.
  auto handler = [weak](bool start) {
    return [weak, start](const platform::Notification& notification) {
      auto self = std::static_pointer_cast<SSOSignInActivityIndicator>(weak.lock());
      if (!self) return;
      if (start) {
        self->signInFetcherDidStart(notification);
      } else {
        self->signInFetcherDidStop(notification);
      }
    };
  };
  auto& center = platform::NotificationCenter::defaultCenter();
  auto queue = platform::MainQueue::instance();
  // A retry-delay start counts like a start and a retry-delay stop like a stop, so a fetcher
  // waiting to retry keeps the count raised.
  for (const char* name : {kNFKSessionFetcherStartedNotification, kNFKSessionFetcherRetryDelayStartedNotification}) {
    observers_.push_back(center.addObserver(name, nullptr, queue, handler(true)));
  }
  for (const char* name : {kNFKSessionFetcherStoppedNotification, kNFKSessionFetcherRetryDelayStoppedNotification}) {
    observers_.push_back(center.addObserver(name, nullptr, queue, handler(false)));
  }
}

namespace {

bool isLibraryFetcher(const platform::Notification& notification) {
  // Notifications from fetchers not recognised by isSSOFetcher are ignored.
  auto fetcher = std::const_pointer_cast<NFKSessionFetcher>(notification.objectAs<NFKSessionFetcher>());
  return fetcher && SSOService::isSSOFetcher(fetcher);
}

}  // namespace

void SSOSignInActivityIndicator::signInFetcherDidStart(const platform::Notification& notification) {
  if (isLibraryFetcher(notification)) increment();
}

void SSOSignInActivityIndicator::signInFetcherDidStop(const platform::Notification& notification) {
  if (isLibraryFetcher(notification)) decrement();
}

void SSOSignInActivityIndicator::increment() {
  // Each increment schedules its own check after kShowDelay; if the count is back to 0 by then,
  // the spinner never appears, so a fetch shorter than the delay shows nothing.
  ++activityCount_;
  std::weak_ptr<View> weak = weak_from_this();
  platform::RunLoop::main()->performAfterDelay(
      kShowDelay,
      [weak] {
        auto self = std::static_pointer_cast<SSOSignInActivityIndicator>(weak.lock());
        if (self && self->activityCount_ >= 1) self->activityIndicator_->startAnimating();
      },
      {platform::kRunLoopCommonModes});
}

void SSOSignInActivityIndicator::decrement() {
  // A stop without its start (a dialog that took over a failed load) must not make the count owe.
  if (activityCount_ <= 1) activityIndicator_->stopAnimating();
  if (activityCount_ > 0) --activityCount_;
}
