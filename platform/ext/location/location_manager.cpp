/*
 * Simulates location services from one process-wide LocationService that holds the device
 * location, the authorization status, the answer a request resolves to, and the managers that are
 * updating. Requests and updates report to each manager's delegate through the main queue, using
 * weak pointers so a manager released before a callback runs is skipped. A location is delivered
 * only while the status is authorized, and it comes from the set device location or else from the
 * location setting.
 */
#include "platform/ext/location/location_manager.h"

#include <algorithm>

#include "platform/base/settings.h"
#include "platform/dispatch/main_queue.h"

namespace platform {
namespace {

// The platform's side, kept per process as the system keeps it per program.
struct LocationService {
  // When unset, deviceLocation() falls back to locationSetting().
  std::optional<Location> deviceLocation;
  LocationAuthorizationStatus status = LocationAuthorizationStatus::NotDetermined;
  // The status a pending request resolves to; with the default, a request is granted.
  LocationAuthorizationStatus answer = LocationAuthorizationStatus::AuthorizedWhenInUse;
  // Weak pointers so this list never keeps a manager alive; expired entries are removed in
  // stopUpdatingLocation.
  std::vector<std::weak_ptr<LocationManager>> updating;
};

LocationService& service() {
  // Never destroyed, as the platform's other process-wide objects: a manager still held while the
  // program exits reads it.
  static auto* state = new LocationService;
  return *state;
}

}  // namespace

LocationAuthorizationStatus LocationManager::authorizationStatus() { return service().status; }

bool LocationManager::isAuthorized(LocationAuthorizationStatus status) {
  return status == LocationAuthorizationStatus::AuthorizedAlways ||
         status == LocationAuthorizationStatus::AuthorizedWhenInUse;
}

void LocationManager::requestWhenInUseAuthorization() {
  requestAuthorization(LocationAuthorizationStatus::AuthorizedWhenInUse);
}

void LocationManager::requestAlwaysAuthorization() { requestAuthorization(LocationAuthorizationStatus::AuthorizedAlways); }

// Only a NotDetermined status changes. If the answer is authorized, the status becomes what was
// asked for: answer AuthorizedAlways with wanted AuthorizedWhenInUse gives AuthorizedWhenInUse.
// Otherwise the answer, such as a denial, becomes the status. Only the manager that asked is told,
// and it gets a location at once if it is already updating.
void LocationManager::requestAuthorization(LocationAuthorizationStatus wanted) {
  auto& state = service();
  if (state.status != LocationAuthorizationStatus::NotDetermined) return;
  // The user grants at most what was asked for.
  const bool grants = isAuthorized(state.answer);
  state.status = grants ? wanted : state.answer;
  const auto status = state.status;
  MainQueue::instance()->async([weak = weak_from_this(), status] {
    auto self = weak.lock();
    if (!self) return;
    if (auto delegate = self->delegate()) delegate->locationManagerDidChangeAuthorizationStatus(*self, status);
    if (self->updating_) self->deliverLocation();
  });
}

// A second start is ignored so the manager is not listed twice; the first delivery is queued, not
// made inside this call.
void LocationManager::startUpdatingLocation() {
  if (updating_) return;
  updating_ = true;
  service().updating.push_back(weak_from_this());
  MainQueue::instance()->async([weak = weak_from_this()] {
    if (auto self = weak.lock(); self && self->updating_) self->deliverLocation();
  });
}

// Also removes expired entries, so the list does not grow as managers are released.
void LocationManager::stopUpdatingLocation() {
  updating_ = false;
  auto& updating = service().updating;
  std::erase_if(updating, [this](const std::weak_ptr<LocationManager>& m) {
    auto manager = m.lock();
    return !manager || manager.get() == this;
  });
}

// Reads the shared status on each call, so every manager stops getting locations once
// authorization is withdrawn.
std::optional<Location> LocationManager::location() const {
  if (!isAuthorized(authorizationStatus())) return std::nullopt;
  return deviceLocation();
}

void LocationManager::deliverLocation() {
  auto current = location();
  auto delegate = this->delegate();
  if (current && delegate) delegate->locationManagerDidUpdateLocations(*this, {*current});
}

// Each updating manager gets its own queued delivery, which reads the location when it runs rather
// than the value passed here.
void LocationManager::setDeviceLocation(std::optional<Location> location) {
  service().deviceLocation = location;
  for (const auto& weak : service().updating) {
    MainQueue::instance()->async([weak] {
      if (auto manager = weak.lock(); manager && manager->updating_) manager->deliverLocation();
    });
  }
}

std::optional<Location> LocationManager::deviceLocation() {
  if (service().deviceLocation) return service().deviceLocation;
  return locationSetting();
}

void LocationManager::setAuthorizationAnswer(LocationAuthorizationStatus answer) { service().answer = answer; }

void LocationManager::setAuthorizationStatus(LocationAuthorizationStatus status) { service().status = status; }

}  // namespace platform
