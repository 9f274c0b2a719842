// The colour class of keyed archives: written with both component forms, read from either.
#include "platform/ui/color/color_archiving.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::ui {
namespace {

// The "UI" keys carry the components as reals. The "NS" keys carry a colour-space number and the
// components as text, and spaces 1 to 4 are the only ones decodeComponents reads.
constexpr const char* kComponentCountKey = "UIColorComponentCount";
constexpr const char* kRedKey = "UIRed";
constexpr const char* kGreenKey = "UIGreen";
constexpr const char* kBlueKey = "UIBlue";
constexpr const char* kAlphaKey = "UIAlpha";
constexpr const char* kWhiteKey = "UIWhite";
constexpr const char* kColorSpaceKey = "NSColorSpace";
constexpr const char* kRGBTextKey = "NSRGB";
constexpr const char* kWhiteTextKey = "NSWhite";
constexpr std::int64_t kCalibratedRGBSpace = 1;
constexpr std::int64_t kDeviceRGBSpace = 2;
constexpr std::int64_t kCalibratedWhiteSpace = 3;
constexpr std::int64_t kDeviceWhiteSpace = 4;

// Uses to_chars without a format, which gives the shortest text that reads back to the same
// double. It falls back to "0" when to_chars reports an error.
std::string componentText(double value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// "r g b" or "r g b a" with the NUL that ends the text in the archive.
platform::Bytes rgbText(const Color& color) {
  // Alpha is left out when it is 1, so an opaque colour writes three numbers. (0.5, 0.25, 1, 0.5)
  // gives "0.5 0.25 1 0.5".
  std::string text = componentText(color.red) + " " + componentText(color.green) + " " + componentText(color.blue);
  if (color.alpha != 1) text += " " + componentText(color.alpha);
  platform::Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// The numbers of an "NS" component text; nothing when it holds anything else or more than `most`.
std::optional<std::vector<double>> componentsOfText(const platform::Bytes& bytes, std::size_t most) {
  // Trailing NULs are dropped so the terminator written by rgbText is not read as a token.
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  std::vector<double> numbers;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ' || text[at] == '\t' || text[at] == '\n') {
      ++at;
      continue;
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    // Fails on a token from_chars cannot read, and on any number after `most` are already held.
    // With most 4, "0 0 0 0 0" fails at the fifth. from_chars accepts "inf" and "nan", so
    // finiteness is left to colorOfComponents.
    if (error != std::errc() || numbers.size() == most) return std::nullopt;
    numbers.push_back(value);
    // Parsing resumes right after the number just read, so text such as "0.5x" then fails on the
    // "x".
    at = static_cast<std::size_t>(end - text.data());
  }
  return numbers;
}

bool allFinite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The count picks the form: 1 or 2 values are a white level with an optional alpha, and 3 or 4 are
// RGB with an optional alpha. Any non-finite value, or any other count, gives nothing.
std::optional<Color> colorOfComponents(const std::vector<double>& values) {
  if (!allFinite(values)) return std::nullopt;
  switch (values.size()) {
    case 1: return Color::white(values[0]);
    case 2: return Color::white(values[0], values[1]);
    case 3: return Color::rgba(values[0], values[1], values[2]);
    case 4: return Color::rgba(values[0], values[1], values[2], values[3]);
    default: return std::nullopt;
  }
}

// UIRed comes first, then UIWhite, then the NS colour space. Once UIRed is present, all four reals
// are required, so a missing UIAlpha rejects the colour rather than defaulting.
std::optional<Color> decodeComponents(platform::KeyedDecoder& decoder) {
  auto real = [&](const char* key) { return decoder.decodeDoubleForKey(key); };
  if (decoder.containsValueForKey(kRedKey)) {
    auto red = real(kRedKey), green = real(kGreenKey), blue = real(kBlueKey), alpha = real(kAlphaKey);
    if (!red || !green || !blue || !alpha) return std::nullopt;
    return colorOfComponents({*red, *green, *blue, *alpha});
  }
  if (decoder.containsValueForKey(kWhiteKey)) {
    auto white = real(kWhiteKey), alpha = real(kAlphaKey);
    if (!white || !alpha) return std::nullopt;
    return colorOfComponents({*white, *alpha});
  }
  // Space values other than 1 to 4 fall through to the final nothing.
  const auto space = decoder.decodeInt64ForKey(kColorSpaceKey);
  if (space == kCalibratedRGBSpace || space == kDeviceRGBSpace) {
    auto text = decoder.decodeDataForKey(kRGBTextKey);
    auto numbers = text ? componentsOfText(*text, 4) : std::nullopt;
    // RGB text needs three or four numbers; the grey branch below needs one or two.
    if (!numbers || numbers->size() < 3) return std::nullopt;
    return colorOfComponents(*numbers);
  }
  if (space == kCalibratedWhiteSpace || space == kDeviceWhiteSpace) {
    auto text = decoder.decodeDataForKey(kWhiteTextKey);
    auto numbers = text ? componentsOfText(*text, 2) : std::nullopt;
    if (!numbers || numbers->empty()) return std::nullopt;
    return colorOfComponents(*numbers);
  }
  return std::nullopt;
}

}  // namespace

// call_once runs registration a single time even when threads make their first calls together. The
// encoder writes both forms, UI reals and NS text, while the decoder reads whichever it finds
// first.
void registerArchivableColor() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::registerArchivableClass<Color>(
        kArchiveColorClass,
        [](const Color& color, platform::KeyedEncoder& encoder) {
          encoder.encodeInt64(4, kComponentCountKey);
          encoder.encodeDouble(color.red, kRedKey);
          encoder.encodeDouble(color.green, kGreenKey);
          encoder.encodeDouble(color.blue, kBlueKey);
          encoder.encodeDouble(color.alpha, kAlphaKey);
          encoder.encodeInt64(kDeviceRGBSpace, kColorSpaceKey);
          encoder.encodeObject(platform::ArchiveObject(rgbText(color)), kRGBTextKey);
        },
        [](platform::KeyedDecoder& decoder) -> std::shared_ptr<Color> {
          auto color = decodeComponents(decoder);
          // A null result rejects the object, so the unarchiving fails.
          return color ? std::make_shared<Color>(*color) : nullptr;
        });
  });
}

platform::ArchiveObject archiveObjectOfColor(const Color& color) {
  // Registers before making the object, so the class is known by the time the object is archived.
  registerArchivableColor();
  return platform::ArchiveObject::object(std::make_shared<Color>(color));
}

std::optional<Color> colorOfArchiveObject(const platform::ArchiveObject& object) {
  auto color = object.as<Color>();
  return color ? std::optional<Color>(*color) : std::nullopt;
}

// Nothing is written for no colour, so the key is then absent from the archive.
void encodeColor(platform::KeyedEncoder& encoder, const std::optional<Color>& color, std::string_view key) {
  if (color) encoder.encodeObject(archiveObjectOfColor(*color), key);
}

std::optional<Color> decodeColor(platform::KeyedDecoder& decoder, std::string_view key) {
  // Registers before decoding, so the class name can be resolved.
  registerArchivableColor();
  auto color = decoder.decodeObjectOfClass<Color>(kArchiveColorClass, key);
  return color ? std::optional<Color>(*color) : std::nullopt;
}

}  // namespace platform::ui
