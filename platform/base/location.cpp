/*
 * Parses, checks, measures and archives geographic coordinates given as latitude and longitude in
 * degrees. fromText and the archive decoder both build a Location and then reject it unless
 * isValid, so they only yield finite, in-range coordinates. distanceFromLocation applies the
 * haversine formula on a sphere of radius kEarthMeanRadiusMetres.
 */
#include "platform/base/location.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <numbers>

namespace platform {
namespace {

constexpr const char* kLatitudeKey = "latitude";
constexpr const char* kLongitudeKey = "longitude";

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

std::optional<double> decimalNumber(std::string_view text) {
  // from_chars also takes "1e5", "inf" and "nan": only digits, one dot and a leading minus pass.
  if (text.empty() || text.find_first_not_of("0123456789.-") != std::string_view::npos) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // stop != end rejects text that passed the character filter but is not a single number, such as
  // "1.2.3" or "1-2".
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

bool Location::isValid() const {
  return std::isfinite(latitude_) && std::isfinite(longitude_) && latitude_ >= -90.0 && latitude_ <= 90.0 &&
         longitude_ >= -180.0 && longitude_ <= 180.0;
}

double Location::distanceFromLocation(const Location& other) const {
  // If either end is invalid, the result is NaN rather than a distance.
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

std::optional<Location> Location::fromText(std::string_view text) {
  // The text is split at the first comma with no spaces allowed: "-33.9,151.2" gives -33.9 and
  // 151.2, while "1, 2" fails because a space is not an accepted character.
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto latitude = decimalNumber(text.substr(0, comma));
  const auto longitude = decimalNumber(text.substr(comma + 1));
  if (!latitude || !longitude) return std::nullopt;
  Location location(*latitude, *longitude);
  // Example: "91,0" parses, but latitude 91 is out of range, so nothing is returned.
  if (!location.isValid()) return std::nullopt;
  return location;
}

void Location::registerArchivableClass() {
  static std::once_flag once;
  // call_once ensures that repeated calls register the class only one time per process.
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
          // An out-of-range decoded location gives nullptr, which the reader turns into a failure
          // of the whole unarchiving.
          if (!location->isValid()) return nullptr;
          return location;
        });
  });
}

}  // namespace platform
