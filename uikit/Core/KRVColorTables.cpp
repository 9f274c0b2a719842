// The predefined groups' tone tables, made at compile time from the design's hex values.
#include "uikit/Core/KRVColorTables.h"

#include <array>
#include <cstdint>

namespace {

// hex / 255 rounded half up to thousandths, held in single precision.
constexpr double component(std::uint32_t hex) {
  // Rounds hex·1000/255 half up in integers. For 0x42 = 66, (132000 + 255) / 510 = 259, so the
  // component is 0.259. For 0xFF the result is 1000, so full intensity is exactly 1.0.
  const std::uint32_t thousandths = (hex * 2000 + 255) / 510;
  // Passing through float gives the single-precision value the kit assumes, as krvSingle does; 1.0
  // and 0 survive the round trip exactly.
  return static_cast<double>(static_cast<float>(thousandths / 1000.0));
}

// The alpha is taken as given, without the thousandths rounding.
constexpr KRVColorRGBA rgb(std::uint32_t hex, double alpha = 1.0) {
  return {component((hex >> 16) & 0xFF), component((hex >> 8) & 0xFF), component(hex & 0xFF), alpha};
}

// The array length is deduced from the list, so most groups get 14 tones and brown, blue grey and
// grey get 10.
template <std::size_t N>
constexpr std::array<KRVColorRGBA, N> tones(const std::uint32_t (&hex)[N]) {
  std::array<KRVColorRGBA, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = rgb(hex[i]);
  return out;
}

template <std::size_t N>
constexpr std::array<KRVColorRGBA, N> uniform(KRVColorRGBA value) {
  std::array<KRVColorRGBA, N> out{};
  for (auto& tone : out) tone = value;
  return out;
}

// Each group lists tints 0-9 from lightest to darkest, then accents 10-13. The text choice
// compares backgrounds with this group's tones 5 and 6 exactly.
constexpr auto kZantorBlue = tones({0xE8F0FE, 0xC6DAFC, 0xA1C2FA, 0x7BAAF7, 0x5E97F6, 0x4285F4, 0x3B78E7, 0x3367D6,
                                    0x2A56C6, 0x1C3AA9, 0x82B1FF, 0x448AFF, 0x2979FF, 0x2962FF});
constexpr auto kZantorRed = tones({0xFBE9E7, 0xF4C7C3, 0xEDA29B, 0xE67C73, 0xE06055, 0xDB4437, 0xD23F31, 0xC53929,
                                   0xB93221, 0xA52714, 0xFF8A80, 0xFF5252, 0xFF1744, 0xD50000});
constexpr auto kZantorGreen = tones({0xE2F3EB, 0xB7E1CD, 0x87CEAC, 0x57BB8A, 0x33AC71, 0x0F9D58, 0x0D904F, 0x0B8043,
                                     0x097138, 0x055524, 0xB9F6CA, 0x69F0AE, 0x00E676, 0x00C853});
constexpr auto kZantorYellow = tones({0xFEF6E0, 0xFCE8B2, 0xFADA80, 0xF7CB4D, 0xF6BF26, 0xF4B400, 0xF2A600, 0xF09300,
                                      0xEE8100, 0xEA6100, 0xFFDE80, 0xFFCD40, 0xFFBC00, 0xFF9E00});
constexpr auto kPink = tones({0xFCE4EC, 0xF8BBD0, 0xF48FB1, 0xF06292, 0xEC407A, 0xE91E63, 0xD81B60, 0xC2185B, 0xAD1457,
                              0x880E4F, 0xFF80AB, 0xFF4081, 0xF50057, 0xC51162});
constexpr auto kPurple = tones({0xF3E5F5, 0xE1BEE7, 0xCE93D8, 0xBA68C8, 0xAB47BC, 0x9C27B0, 0x8E24AA, 0x7B1FA2,
                                0x6A1B9A, 0x4A148C, 0xEA80FC, 0xE040FB, 0xD500F9, 0xAA00FF});
constexpr auto kDeepPurple = tones({0xEDE7F6, 0xD1C4E9, 0xB39DDB, 0x9575CD, 0x7E57C2, 0x673AB7, 0x5E35B1, 0x512DA8,
                                    0x4527A0, 0x311B92, 0xB388FF, 0x7C4DFF, 0x651FFF, 0x6200EA});
constexpr auto kIndigo = tones({0xE8EAF6, 0xC5CAE9, 0x9FA8DA, 0x7986CB, 0x5C6BC0, 0x3F51B5, 0x3949AB, 0x303F9F,
                                0x283593, 0x1A237E, 0x8C9EFF, 0x536DFE, 0x3D5AFE, 0x304FFE});
constexpr auto kLightBlue = tones({0xE1F5FE, 0xB3E5FC, 0x81D4FA, 0x4FC3F7, 0x29B6F6, 0x03A9F4, 0x039BE5, 0x0288D1,
                                   0x0277BD, 0x01579B, 0x80D8FF, 0x40C4FF, 0x00B0FF, 0x0091EA});
constexpr auto kCyan = tones({0xE0F7FA, 0xB2EBF2, 0x80DEEA, 0x4DD0E1, 0x26C6DA, 0x00BCD4, 0x00ACC1, 0x0097A7, 0x00838F,
                              0x006064, 0x84FFFF, 0x18FFFF, 0x00E5FF, 0x00B8D4});
constexpr auto kTeal = tones({0xE0F2F1, 0xB2DFDB, 0x80CBC4, 0x4DB6AC, 0x26A69A, 0x009688, 0x00897B, 0x00796B, 0x00695C,
                              0x004D40, 0xA7FFEB, 0x64FFDA, 0x1DE9B6, 0x00BFA5});
constexpr auto kLightGreen = tones({0xF1F8E9, 0xDCEDC8, 0xC5E1A5, 0xAED581, 0x9CCC65, 0x8BC34A, 0x7CB342, 0x689F38,
                                    0x558B2F, 0x33691E, 0xCCFF90, 0xB2FF59, 0x76FF03, 0x64DD17});
constexpr auto kLime = tones({0xF9FBE7, 0xF0F4C3, 0xE6EE9C, 0xDCE775, 0xD4E157, 0xCDDC39, 0xC0CA33, 0xAFB42B, 0x9E9D24,
                              0x827717, 0xF4FF81, 0xEEFF41, 0xC6FF00, 0xAEEA00});
constexpr auto kYellow = tones({0xFFFDE7, 0xFFF9C4, 0xFFF59D, 0xFFF176, 0xFFEE58, 0xFFEB3B, 0xFDD835, 0xFBC02D,
                                0xF9A825, 0xF57F17, 0xFFFF8D, 0xFFFF00, 0xFFEA00, 0xFFD600});
constexpr auto kOrange = tones({0xFFF3E0, 0xFFE0B2, 0xFFCC80, 0xFFB74D, 0xFFA726, 0xFF9800, 0xFB8C00, 0xF57C00,
                                0xEF6C00, 0xE65100, 0xFFD180, 0xFFAB40, 0xFF9100, 0xFF6D00});
constexpr auto kDeepOrange = tones({0xFBE9E7, 0xFFCCBC, 0xFFAB91, 0xFF8A65, 0xFF7043, 0xFF5722, 0xF4511E, 0xE64A19,
                                    0xD84315, 0xBF360C, 0xFF9E80, 0xFF6E40, 0xFF3D00, 0xDD2C00});
// With only ten entries, these groups report no accents, and colorWithTone returns nothing for
// 10-13 except in grey's special case.
constexpr auto kBrown = tones({0xEFEBE9, 0xD7CCC8, 0xBCAAA4, 0xA1887F, 0x8D6E63, 0x795548, 0x6D4C41, 0x5D4037,
                               0x4E342E, 0x3E2723});
constexpr auto kBlueGrey = tones({0xECEFF1, 0xCFD8DC, 0xB0BEC5, 0x90A4AE, 0x78909C, 0x607D8B, 0x546E7A, 0x455A64,
                                  0x37474F, 0x263238});
constexpr auto kGrey = tones({0xFAFAFA, 0xF5F5F5, 0xEEEEEE, 0xE0E0E0, 0xBDBDBD, 0x9E9E9E, 0x757575, 0x616161, 0x424242,
                              0x212121});
// Fourteen identical tones, so every tint and accent of white, black or clear is the same colour;
// clear is black at alpha 0.
constexpr auto kWhite = uniform<14>(rgb(0xFFFFFF));
constexpr auto kBlack = uniform<14>(rgb(0x000000));
constexpr auto kClear = uniform<14>(rgb(0x000000, 0.0));

}  // namespace

// Public spans over the constexpr arrays, for use outside this file.
const std::span<const KRVColorRGBA> kKRVColorZantorBlueTones = kZantorBlue;
const std::span<const KRVColorRGBA> kKRVColorZantorRedTones = kZantorRed;
const std::span<const KRVColorRGBA> kKRVColorZantorGreenTones = kZantorGreen;
const std::span<const KRVColorRGBA> kKRVColorZantorYellowTones = kZantorYellow;
const std::span<const KRVColorRGBA> kKRVColorPinkTones = kPink;
const std::span<const KRVColorRGBA> kKRVColorPurpleTones = kPurple;
const std::span<const KRVColorRGBA> kKRVColorDeepPurpleTones = kDeepPurple;
const std::span<const KRVColorRGBA> kKRVColorIndigoTones = kIndigo;
const std::span<const KRVColorRGBA> kKRVColorLightBlueTones = kLightBlue;
const std::span<const KRVColorRGBA> kKRVColorCyanTones = kCyan;
const std::span<const KRVColorRGBA> kKRVColorTealTones = kTeal;
const std::span<const KRVColorRGBA> kKRVColorLightGreenTones = kLightGreen;
const std::span<const KRVColorRGBA> kKRVColorLimeTones = kLime;
const std::span<const KRVColorRGBA> kKRVColorYellowTones = kYellow;
const std::span<const KRVColorRGBA> kKRVColorOrangeTones = kOrange;
const std::span<const KRVColorRGBA> kKRVColorDeepOrangeTones = kDeepOrange;
const std::span<const KRVColorRGBA> kKRVColorBrownTones = kBrown;
const std::span<const KRVColorRGBA> kKRVColorBlueGreyTones = kBlueGrey;
const std::span<const KRVColorRGBA> kKRVColorGreyTones = kGrey;
const std::span<const KRVColorRGBA> kKRVColorWhiteTones = kWhite;
const std::span<const KRVColorRGBA> kKRVColorBlackTones = kBlack;
const std::span<const KRVColorRGBA> kKRVColorClearTones = kClear;

// The static table is built on the first call, straight from the arrays, and its order must match
// kGroupNames.
std::span<const KRVColorRGBA> KRVColorTonesOfGroup(long long groupID) {
  // Indexed by id; the spans above may not be initialised yet when another file's static
  // initialiser asks, so the arrays are used directly.
  static const std::array<std::span<const KRVColorRGBA>, 22> kByID = {
      kZantorBlue, kZantorRed, kZantorGreen, kZantorYellow, kPink, kPurple,   kDeepPurple, kIndigo,
      kLightBlue,  kCyan,      kTeal,        kLightGreen,   kLime, kYellow,   kOrange,     kDeepOrange,
      kBrown,      kBlueGrey,  kGrey,        kWhite,        kBlack, kClear};
  // Ids outside 0-21, including the generated id 22, give an empty span, which callers treat as an
  // unknown group.
  if (groupID < 0 || groupID >= static_cast<long long>(kByID.size())) return {};
  return kByID[static_cast<std::size_t>(groupID)];
}
