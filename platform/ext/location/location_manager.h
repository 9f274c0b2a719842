// Where the device is: the location service's authorisation, location updates to a delegate, the
// last known location, and the distance between two locations.
//
// The device's location is the process-wide one given by `setDeviceLocation` (the host's command
// line), else the setting VELL_LOCATION, else unknown. The user's answer to an authorisation request
// is "when in use" unless a test says otherwise with `setAuthorizationAnswer`; the status is the
// process's, as the platform keeps it per program.
//
// Main thread only. A manager holds its delegate weakly; updates reach the delegate on the main
// queue, never inside the call that started them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/location.h"

namespace platform {

// The platform's values.
enum class LocationAuthorizationStatus : std::int32_t {
  NotDetermined = 0,
  Restricted = 1,
  Denied = 2,
  AuthorizedAlways = 3,
  AuthorizedWhenInUse = 4,
};

class LocationManager;

class LocationManagerDelegate {
 public:
  virtual ~LocationManagerDelegate() = default;
  // The newest location last.
  virtual void locationManagerDidUpdateLocations(LocationManager& manager, const std::vector<Location>& locations) = 0;
  virtual void locationManagerDidChangeAuthorizationStatus(LocationManager& manager,
                                                           LocationAuthorizationStatus status) {
    (void)manager;
    (void)status;
  }
};

class LocationManager : public std::enable_shared_from_this<LocationManager> {
 public:
  // Make with std::make_shared: updates are delivered through a weak reference.
  LocationManager() = default;
  LocationManager(const LocationManager&) = delete;
  LocationManager& operator=(const LocationManager&) = delete;

  // This program's authorisation.
  static LocationAuthorizationStatus authorizationStatus();
  // Whether the status lets a program read locations (always or when in use).
  static bool isAuthorized(LocationAuthorizationStatus status);

  // Asks the user once: a status that is not determined becomes the user's answer, and the
  // delegate hears of it. Later requests change nothing.
  void requestWhenInUseAuthorization();
  void requestAlwaysAuthorization();

  // While updating and authorised, the delegate gets the device's location now (on the next turn of
  // the main queue) and whenever it changes.
  void startUpdatingLocation();
  void stopUpdatingLocation();
  bool isUpdatingLocation() const { return updating_; }

  // The most recent location known to the platform while this program is authorised; nothing
  // otherwise, or when the device's location is unknown.
  std::optional<Location> location() const;

  std::shared_ptr<LocationManagerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<LocationManagerDelegate>& delegate) { delegate_ = delegate; }

  // The distance in metres between two locations as the platform measures it (the great circle on
  // the Earth's mean sphere); NaN when either is not valid.
  static double distanceBetween(const Location& from, const Location& to) { return from.distanceFromLocation(to); }

  // --- The host and tests ---------------------------------------------------------------------
  // Where the device is from now on (nothing: back to the setting). Updating managers hear of it.
  static void setDeviceLocation(std::optional<Location> location);
  // The device's location as the host knows it, authorised or not.
  static std::optional<Location> deviceLocation();
  // What the user answers the next request; the status itself, at once (NotDetermined forgets it).
  static void setAuthorizationAnswer(LocationAuthorizationStatus answer);
  static void setAuthorizationStatus(LocationAuthorizationStatus status);

 private:
  void requestAuthorization(LocationAuthorizationStatus wanted);
  void deliverLocation();

  std::weak_ptr<LocationManagerDelegate> delegate_;
  bool updating_ = false;
};

}  // namespace platform
