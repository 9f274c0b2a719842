// A geographic location (a point on the WGS 84 coordinates), the distance between two, and its
// keyed-archive form.
//
// Archive form: class "CLLocation" (class chain "CLLocation", "NSObject") with the keys
//   "latitude"   real, degrees north, -90 ... 90
//   "longitude"  real, degrees east, -180 ... 180
// both stored in the object itself. Decoding refuses (fails the whole unarchiving) a location
// whose keys are missing, of another type, not finite or out of range.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/base/keyed_archive.h"

namespace platform {

inline constexpr const char* kLocationArchiveClass = "CLLocation";

class Location {
 public:
  Location() = default;
  Location(double latitude, double longitude) : latitude_(latitude), longitude_(longitude) {}

  double latitude() const { return latitude_; }
  double longitude() const { return longitude_; }

  // Whether both coordinates are finite and in range.
  bool isValid() const;

  // The great-circle distance in metres on a sphere of the Earth's mean radius (haversine
  // formula); accurate to about half a percent, symmetric, 0 for the same point. NaN when either
  // location is not valid.
  double distanceFromLocation(const Location& other) const;

  bool operator==(const Location&) const = default;

  // "LATITUDE,LONGITUDE" in decimal degrees ("48.8584,2.2945"); nothing unless both are plain
  // numbers and the point is valid.
  static std::optional<Location> fromText(std::string_view text);

  // Makes the archive form known to keyed archives; safe to call any number of times.
  static void registerArchivableClass();

 private:
  double latitude_ = 0;
  double longitude_ = 0;
};

// The Earth's mean radius (IUGG) in metres, used for distances.
inline constexpr double kEarthMeanRadiusMetres = 6371008.8;

}  // namespace platform
