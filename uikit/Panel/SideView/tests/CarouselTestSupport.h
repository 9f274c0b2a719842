// The stage of the carousel tests: a shown window on the manual clock holding a 280 x 152 carousel
// with the side view's viewport, a data source of numbered profiles, a delegate that logs, and a
// finger.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controller/tests/controller_fixtures.h"
#include "platform/ui/touch/touch_injection.h"
#include "uikit/Panel/SideView/ZANSideViewCarouselView.h"
#include "uikit/Panel/SideView/tests/SideViewTestSupport.h"

namespace side_view_test {

// Serves the test's profiles vector in order. An index outside it makes at() throw
// std::out_of_range, which fails the test.
class ProfileSource : public ZANSideViewProfileDataSource {
 public:
  std::int64_t numberOfProfilesInSideViewContainer(ZANSideViewContainer&) override {
    return static_cast<std::int64_t>(profiles.size());
  }
  std::shared_ptr<ZANSideViewProfileProtocol> sideViewContainer(ZANSideViewContainer&, std::int64_t index) override {
    return profiles.at(static_cast<std::size_t>(index));
  }
  std::vector<std::shared_ptr<ZANSideViewProfile>> profiles;
};

// Reports that it answers all three delegate calls and records each one as a line of text in call
// order.
class CarouselLog : public ZANSideViewCarouselViewDelegate {
 public:
  bool respondsToWillChangeViewMode() const override { return true; }
  void carouselViewWillChangeViewMode(ZANSideViewCarouselView&, std::int64_t mode) override {
    log.push_back("mode " + std::to_string(mode));
  }
  bool respondsToDidSelectProfile() const override { return true; }
  void carouselViewDidSelectProfile(ZANSideViewCarouselView&, const std::shared_ptr<ZANSideViewProfileProtocol>& profile,
                                    std::int64_t index) override {
    // A profile without an ID is logged as "?".
    log.push_back("select " + profile->sideViewProfileID().value_or("?") + " at " + std::to_string(index));
  }
  bool respondsToDidFinishSelectingProfile() const override { return true; }
  void carouselViewDidFinishSelectingProfile(ZANSideViewCarouselView&) override { log.push_back("finish"); }
  // Returns the log and empties it, so each check sees only the calls made since the previous
  // take.
  std::vector<std::string> take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
};

class CarouselTest : public platform::ui::testing::ControllerTest {
 protected:
  static constexpr double kW = 280;
  static constexpr double kH = 152;

  void SetUp() override {
    ControllerTest::SetUp();
    (void)kit_test::kMainBundleSet;
    SetUpCarousel();
  }
  void SetUpCarousel() {
    carousel = ZANSideViewCarouselView::make({0, 0, kW, kH});
    carousel->setDataSource(source);
    carousel->setDelegate(delegate);
    // Gives the background viewport the carousel's full height.
    carousel->setBackgroundViewportHeight(kH, 20);
    window->addSubview(carousel);
  }
  void TearDown() override {
    // Touches are cancelled and the clock is run half a second before removal, so gestures and
    // animations still in flight finish first.
    platform::ui::cancelAllTouches();
    run(0.5);
    carousel->removeFromSuperview();
    ControllerTest::TearDown();
  }
  // Shows `count` profiles, the first `badged` one with a badge of 3.
  void showProfiles(int count, int badged = -1) {
    // Profiles are appended, so a second call adds to those already shown. The default badged of
    // -1 matches no index, so no profile gets a badge.
    for (int i = 0; i < count; ++i) source->profiles.push_back(profile(i, i == badged ? std::optional<std::int64_t>(3) : std::nullopt));
    // Reloads, lays out at once, then runs 0.3 seconds of the manual clock so pictures and
    // animations settle before the test looks.
    carousel->reloadData();
    carousel->layoutIfNeeded();
    run(0.3);
  }
  static double now() { return platform::ui::AnimationClock::shared().now(); }
  // A finger drags from `from` by `dx` in ten steps over `duration`, lifting at once when `lift`.
  void drag(platform::ui::Point from, double dx, double duration, bool lift) {
    // The touches start 0.01 after the current clock time, so every touch time is later than now.
    const double t = now() + 0.01;
    platform::ui::TouchSequence pan;
    pan.began(0, from, t);
    // Ten evenly spaced moves along x at a fixed y. Dragging dx 100 over 0.5 seconds moves 10
    // points every 0.05 seconds.
    for (int i = 1; i <= 10; ++i) pan.moved(0, {from.x + dx * i / 10, from.y}, t + duration * i / 10);
    // The lift comes just after the last move at the final point. Without lift the finger stays
    // down, so the test can check mid-drag state.
    if (lift) pan.ended(0, {from.x + dx, from.y}, t + duration + 0.0001);
    platform::ui::injectTouches(*window, pan);
  }
  void tap(platform::ui::Point at) {
    platform::ui::injectTouches(*window, platform::ui::TouchSequence::tap(at, now() + 0.01));
  }
  double avatarX(std::int64_t location) const {
    auto item = carousel->itemAtLocation(location);
    // Returns -1000 when no item sits at the location, a value no on-screen avatar centre can
    // take.
    return item ? item->avatarView()->center().x : -1000;
  }

  std::shared_ptr<ProfileSource> source = std::make_shared<ProfileSource>();
  std::shared_ptr<CarouselLog> delegate = std::make_shared<CarouselLog>();
  std::shared_ptr<ZANSideViewCarouselView> carousel;
};

}  // namespace side_view_test
