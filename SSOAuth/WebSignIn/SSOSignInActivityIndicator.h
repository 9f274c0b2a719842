// The small spinner in the sign-in screen's navigation bar. It counts the library's activities in
// progress (web page loads, and the library's own fetches, which it observes from creation to
// release) and shows only once one has lasted half a second. The count never goes below 0.
//
// Main thread only; the fetcher notifications it observes are handled on the main queue.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/ui/view/view.h"

namespace platform::ui {
class ActivityIndicatorView;
}

class SSOSignInActivityIndicator : public platform::ui::View {
 public:
  // 50 x 50 pt; use make() so that it hears the library's fetches.
  SSOSignInActivityIndicator();
  ~SSOSignInActivityIndicator() override;
  static std::shared_ptr<SSOSignInActivityIndicator> make();

  void increment();
  void decrement();
  // The fetcher notifications: they count only the library's own fetchers.
  void signInFetcherDidStart(const platform::Notification& notification);
  void signInFetcherDidStop(const platform::Notification& notification);

  std::int64_t activityCount() const { return activityCount_; }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }

  // How long an activity runs before the spinner shows.
  static constexpr double kShowDelay = 0.5;

 private:
  void observeFetchers();

  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
  std::int64_t activityCount_ = 0;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
};
