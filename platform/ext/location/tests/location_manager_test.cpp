// The location service: the user's answer to authorisation, the device's location from the host or
// the setting, and updates on the main queue.
#include "platform/ext/location/location_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_main_loop.h"

namespace platform {
namespace {

// Each callback appends to its own list in call order, so a test can compare the whole sequence of
// updates and statuses the delegate heard, not only the last one.
class Recorder : public LocationManagerDelegate {
 public:
  void locationManagerDidUpdateLocations(LocationManager&, const std::vector<Location>& locations) override {
    updates.push_back(locations);
  }
  void locationManagerDidChangeAuthorizationStatus(LocationManager&, LocationAuthorizationStatus status) override {
    statuses.push_back(status);
  }
  std::vector<std::vector<Location>> updates;
  std::vector<LocationAuthorizationStatus> statuses;
};

class LocationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  // The device location, the status and the next answer are process-wide, so each test starts and
  // ends with no host point, no VELL_LOCATION, a status not determined and "when in use" as the
  // next answer.
  static void reset() {
    ::unsetenv("VELL_LOCATION");
    LocationManager::setDeviceLocation(std::nullopt);
    LocationManager::setAuthorizationStatus(LocationAuthorizationStatus::NotDetermined);
    LocationManager::setAuthorizationAnswer(LocationAuthorizationStatus::AuthorizedWhenInUse);
  }
  // Turns the main loop until the queued blocks ran.
  static void settle() {
    // The flag lives on this frame; the loop below keeps running until the queued block has set
    // it.
    bool done = false;
    MainQueue::instance()->async([&] { done = true; });
    // An ASSERT failing inside this helper returns from settle only, not from the calling test.
    ASSERT_TRUE(runMainLoopUntil([&] { return done; }, 5));
  }
};

TEST_F(LocationManagerTest, TheUsersAnswerDecidesWhetherTheLocationIsRead) {
  // Each row gives the answer the user is set to give, the status the request must leave, and
  // whether location() then has a value.
  struct Case {
    LocationAuthorizationStatus answer;
    LocationAuthorizationStatus status;
    bool readable;
  } cases[] = {
      {LocationAuthorizationStatus::AuthorizedWhenInUse, LocationAuthorizationStatus::AuthorizedWhenInUse, true},
      // Asked for "when in use", the user cannot grant more.
      {LocationAuthorizationStatus::AuthorizedAlways, LocationAuthorizationStatus::AuthorizedWhenInUse, true},
      {LocationAuthorizationStatus::Denied, LocationAuthorizationStatus::Denied, false},
      {LocationAuthorizationStatus::Restricted, LocationAuthorizationStatus::Restricted, false},
  };
  LocationManager::setDeviceLocation(Location(48.8584, 2.2945));
  for (const auto& c : cases) {
    // Reset for every row: once a request has determined the status, later requests ask nobody, so
    // without it only the first row would be tested.
    reset();
    LocationManager::setDeviceLocation(Location(48.8584, 2.2945));
    LocationManager::setAuthorizationAnswer(c.answer);
    auto manager = std::make_shared<LocationManager>();
    auto recorder = std::make_shared<Recorder>();
    manager->setDelegate(recorder);
    // The device's location is known here, so the empty result comes from the status alone.
    EXPECT_FALSE(manager->location()) << "not determined yet";
    manager->requestWhenInUseAuthorization();
    // The status is already the answer when the request returns, while the delegate hears of it
    // only after the queue turns.
    EXPECT_EQ(LocationManager::authorizationStatus(), c.status);
    EXPECT_EQ(manager->location().has_value(), c.readable);
    settle();
    // Exactly one notification per request that asked the user.
    EXPECT_EQ(recorder->statuses, std::vector<LocationAuthorizationStatus>{c.status});
    // A second request asks nobody.
    LocationManager::setAuthorizationAnswer(LocationAuthorizationStatus::Denied);
    // With the answer now Denied, the status staying at the row's value shows that no one was
    // asked.
    manager->requestWhenInUseAuthorization();
    EXPECT_EQ(LocationManager::authorizationStatus(), c.status);
  }
}

TEST_F(LocationManagerTest, UpdatesArriveOnTheMainQueueWhileUpdating) {
  // Set directly, so no request is made and the delegate hears of no status.
  LocationManager::setAuthorizationStatus(LocationAuthorizationStatus::AuthorizedWhenInUse);
  auto manager = std::make_shared<LocationManager>();
  auto recorder = std::make_shared<Recorder>();
  manager->setDelegate(recorder);

  ::setenv("VELL_LOCATION", "52.52,13.405", 1);
  // No host point is set, so the setting "52.52,13.405" gives the device's location,
  // Location(52.52, 13.405).
  manager->startUpdatingLocation();
  EXPECT_TRUE(recorder->updates.empty()) << "never inside the call that started them";
  settle();
  ASSERT_EQ(recorder->updates.size(), 1u);
  EXPECT_EQ(recorder->updates[0], std::vector<Location>{Location(52.52, 13.405)});

  // The host's point wins over the setting, and updating managers hear of it.
  LocationManager::setDeviceLocation(Location(1, 2));
  // A new host point while updating queues a second update with that point alone.
  settle();
  ASSERT_EQ(recorder->updates.size(), 2u);
  EXPECT_EQ(recorder->updates[1], std::vector<Location>{Location(1, 2)});
  EXPECT_EQ(manager->location(), Location(1, 2));

  manager->stopUpdatingLocation();
  // After stopping, a new device location brings no update (the count stays 2), but location()
  // still reads it because the status is authorised.
  LocationManager::setDeviceLocation(Location(3, 4));
  settle();
  EXPECT_EQ(recorder->updates.size(), 2u);
  EXPECT_EQ(manager->location(), Location(3, 4)) << "the last known location stays readable";
}

// A setting that is not a point counts as no location: nothing to read and no update, even when
// authorised always.
TEST_F(LocationManagerTest, WithoutADeviceLocationNothingIsKnown) {
  LocationManager::setAuthorizationStatus(LocationAuthorizationStatus::AuthorizedAlways);
  ::setenv("VELL_LOCATION", "not a point", 1);
  auto manager = std::make_shared<LocationManager>();
  auto recorder = std::make_shared<Recorder>();
  manager->setDelegate(recorder);
  manager->startUpdatingLocation();
  settle();
  EXPECT_FALSE(manager->location());
  EXPECT_TRUE(recorder->updates.empty());
}

// The manager is destroyed before the queue turns; its queued delivery must not reach the
// delegate.
TEST_F(LocationManagerTest, AManagerGoneBeforeItsUpdateIsNotCalled) {
  LocationManager::setAuthorizationStatus(LocationAuthorizationStatus::AuthorizedWhenInUse);
  LocationManager::setDeviceLocation(Location(1, 2));
  auto recorder = std::make_shared<Recorder>();
  {
    auto manager = std::make_shared<LocationManager>();
    manager->setDelegate(recorder);
    manager->startUpdatingLocation();
  }
  settle();
  EXPECT_TRUE(recorder->updates.empty());
}

TEST_F(LocationManagerTest, DistancesAreInMetres) {
  // One degree of latitude on the mean sphere: R * pi / 180.
  EXPECT_NEAR(LocationManager::distanceBetween(Location(0, 0), Location(1, 0)), 111195.08, 0.01);
  // The same point gives exactly zero, not just a small number.
  EXPECT_EQ(LocationManager::distanceBetween(Location(10, 20), Location(10, 20)), 0.0);
  // Latitude 91 lies outside -90 to 90, so the location is not valid and the distance is NaN.
  EXPECT_TRUE(std::isnan(LocationManager::distanceBetween(Location(91, 0), Location(0, 0))));
}

}  // namespace
}  // namespace platform
