#include "platform/base/location.h"

#include <cmath>
#include <mutex>
#include <numbers>

namespace platform {
namespace {

constexpr const char* kLatitudeKey = "latitude";
constexpr const char* kLongitudeKey = "longitude";

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

bool Location::isValid() const {
  return std::isfinite(latitude_) && std::isfinite(longitude_) && latitude_ >= -90.0 && latitude_ <= 90.0 &&
         longitude_ >= -180.0 && longitude_ <= 180.0;
}

double Location::distanceFromLocation(const Location& other) const {
  if (!isValid() || !other.isValid()) return std::nan("");
  const double dLatitude = radians(other.latitude_ - latitude_);
  const double dLongitude = radians(other.longitude_ - longitude_);
  const double sinLatitude = std::sin(dLatitude / 2);
  const double sinLongitude = std::sin(dLongitude / 2);
  double h = sinLatitude * sinLatitude +
             std::cos(radians(latitude_)) * std::cos(radians(other.latitude_)) * sinLongitude * sinLongitude;
  h = std::min(1.0, std::max(0.0, h));  // rounding can step just outside [0, 1] near antipodes
  return 2 * kEarthMeanRadiusMetres * std::asin(std::sqrt(h));
}

void Location::registerArchivableClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::registerArchivableClass<Location>(
        kLocationArchiveClass,
        [](const Location& location, KeyedEncoder& encoder) {
          encoder.encodeDouble(location.latitude_, kLatitudeKey);
          encoder.encodeDouble(location.longitude_, kLongitudeKey);
        },
        [](KeyedDecoder& decoder) -> std::shared_ptr<Location> {
          const auto latitude = decoder.decodeDoubleForKey(kLatitudeKey);
          const auto longitude = decoder.decodeDoubleForKey(kLongitudeKey);
          if (!latitude || !longitude) return nullptr;
          auto location = std::make_shared<Location>(*latitude, *longitude);
          if (!location->isValid()) return nullptr;
          return location;
        });
  });
}

}  // namespace platform
