// The navigation style's defaults, derived colours and heights, equality, hash and copy.
#include "uikit/Navigation/ZANNavigationStyle.h"

#include <functional>

#include "uikit/Core/ZANUtils.h"
#include "uikit/Navigation/ZANResourcesNavigation.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Color;

namespace {

// The status-bar strip that behaviour 1 leaves out, and the banner row.
constexpr double kStatusBarHeight = 20.0;
// computedHeight adds this row's height when the banner is visible.
constexpr double kBannerHeight = 24.0;

// Mixes one more value into a hash (the boost recipe).
void mix(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

// Equal doubles hash alike: 0 and -0 compare equal.
std::size_t hashOf(double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); }

// The four components are mixed in red, green, blue, alpha order through hashOf(double), so 0 and
// -0 components hash alike.
std::size_t hashOf(const Color& color) {
  std::size_t seed = 0;
  for (double component : {color.red, color.green, color.blue, color.alpha}) mix(seed, hashOf(component));
  return seed;
}

// Absent colours all hash to the same fixed constant.
std::size_t hashOf(const std::optional<Color>& color) { return color ? hashOf(*color) : 0x51; }

}  // namespace

// For example, offset 12.7 with reference 1 gives 12 ^ 1 = 13. Offsets 12.2 and 12.9 hash alike
// while being unequal. A negative offset truncates to 0, so offset -5 with reference 2 gives 2.
std::size_t ZANNavigationStyleTabStop::hash() const {
  // Truncation of a value outside the unsigned range is undefined: such offsets hash as 0.
  const bool representable = offset_ >= 0 && offset_ < 18446744073709551616.0;
  const auto truncated = representable ? static_cast<std::uint64_t>(offset_) : 0;
  return static_cast<std::size_t>(truncated ^ static_cast<std::uint64_t>(reference_));
}

// Each call builds a new instance, so changing one default style leaves the others as they are.
std::shared_ptr<ZANNavigationStyle> ZANNavigationStyle::defaultStyle() { return std::make_shared<ZANNavigationStyle>(); }

// Minimum and maximum both start at ZANHeaderMinHeight(), and the three colours come from the
// shared resources.
ZANNavigationStyle::ZANNavigationStyle()
    : headerMinimumHeight_(ZANHeaderMinHeight()),
      headerMaximumHeight_(ZANHeaderMinHeight()),
      headerTitleMinimumFont_(ZANTypography::titleFont()),
      headerTitleMaximumFont_(ZANTypography::display1Font()) {
  const ZANResources& resources = *ZANResources::sharedInstance();
  statusBarBackgroundColor_ = navigationDefaultStatusBarBackgroundColor(resources);
  headerBackgroundColor_ = navigationDefaultHeaderBackgroundColor(resources);
  headerBevelColor_ = navigationDefaultHeaderBevelColor(resources);
}

Color ZANNavigationStyle::headerTitleTintColor() const {
  return headerTitleTintColor_ ? *headerTitleTintColor_ : colorForHeaderContentStyle();
}

Color ZANNavigationStyle::headerIconTintColor() const {
  return headerIconTintColor_ ? *headerIconTintColor_ : colorForHeaderContentStyle();
}

// Content style 1, and any value other than 0 or 2, gives false.
bool ZANNavigationStyle::hasLightContent() const {
  switch (contentStyle_) {
    case kZANNavigationContentStyleAutomatic:
      // No background reads as one that needs dark content.
      return headerBackgroundColor_ && zan_requiresLightContent(*headerBackgroundColor_);
    case kZANNavigationContentStyleLight:
      return true;
    default:
      return false;
  }
}

Color ZANNavigationStyle::colorForHeaderContentStyle() const {
  const ZANResources& resources = *ZANResources::sharedInstance();
  return hasLightContent() ? navigationLightContentColor(resources) : navigationDarkContentColor(resources);
}

// For example, stored 76 with the banner on gives 100. With the banner off, behaviour 1 gives 56
// and behaviours 0 and 2 give 76.
double ZANNavigationStyle::computedHeight(double stored) const {
  // The banner takes precedence: with it on, behaviour 1 subtracts nothing.
  if (bannerVisibility_) return stored + kBannerHeight;
  if (statusBarBehavior_ == 1) return stored - kStatusBarHeight;
  return stored;
}

// Tints are compared through their getters, so an explicit tint equal to the derived colour
// matches no tint at all. Fonts are compared whole here, while hash() uses only their point sizes,
// which equal fonts share.
bool ZANNavigationStyle::isEqual(const ZANNavigationStyle& other) const {
  if (this == &other) return true;
  return statusBarBackgroundColor_ == other.statusBarBackgroundColor_ &&
         headerBackgroundColor_ == other.headerBackgroundColor_ && headerBevelColor_ == other.headerBevelColor_ &&
         headerTitleTintColor() == other.headerTitleTintColor() &&
         headerIconTintColor() == other.headerIconTintColor() && contentStyle_ == other.contentStyle_ &&
         headerMinimumHeight_ == other.headerMinimumHeight_ && headerMaximumHeight_ == other.headerMaximumHeight_ &&
         headerTitleTopInsetRatio_ == other.headerTitleTopInsetRatio_ &&
         headerTitleMinimumFont_ == other.headerTitleMinimumFont_ &&
         headerTitleMaximumFont_ == other.headerTitleMaximumFont_ &&
         headerTitleTabStops_ == other.headerTitleTabStops_ &&
         shouldEnableHeaderTitleGrowth_ == other.shouldEnableHeaderTitleGrowth_ &&
         headerScrollBehavior_ == other.headerScrollBehavior_ &&
         headerBarButtonItemBehavior_ == other.headerBarButtonItemBehavior_ &&
         headerTitleBehavior_ == other.headerTitleBehavior_ && headerShadowBehavior_ == other.headerShadowBehavior_ &&
         headerUpdateAnimationBehavior_ == other.headerUpdateAnimationBehavior_ &&
         secondaryScrollViewsHeaderBehavior_ == other.secondaryScrollViewsHeaderBehavior_ &&
         headerInteractionBehavior_ == other.headerInteractionBehavior_ &&
         velocityThreshold_ == other.velocityThreshold_ && bannerVisibility_ == other.bannerVisibility_ &&
         statusBarBehavior_ == other.statusBarBehavior_;
}

// mix() depends on order, so the sequence below is fixed. Reordering it changes every hash but
// keeps equal styles hashing alike.
std::size_t ZANNavigationStyle::hash() const {
  // Only compared properties take part; fonts by their size, tab stops by their own hashes.
  std::size_t seed = 0;
  mix(seed, hashOf(statusBarBackgroundColor_));
  mix(seed, hashOf(headerBackgroundColor_));
  mix(seed, hashOf(headerBevelColor_));
  mix(seed, hashOf(headerTitleTintColor()));
  mix(seed, hashOf(headerIconTintColor()));
  mix(seed, std::hash<std::int64_t>{}(contentStyle_));
  mix(seed, hashOf(headerMinimumHeight_));
  mix(seed, hashOf(headerMaximumHeight_));
  mix(seed, hashOf(headerTitleTopInsetRatio_));
  mix(seed, hashOf(headerTitleMinimumFont_.pointSize()));
  mix(seed, hashOf(headerTitleMaximumFont_.pointSize()));
  // The map iterates in key order, so the same stops always mix in the same sequence. An absent
  // map and an empty one mix nothing and hash alike.
  if (headerTitleTabStops_) {
    for (const auto& [edge, stop] : *headerTitleTabStops_) {
      mix(seed, std::hash<std::int64_t>{}(edge));
      mix(seed, stop.hash());
    }
  }
  // Booleans and the unsigned behaviour are widened to std::int64_t so that every switch goes
  // through the same hasher.
  for (std::int64_t value : {std::int64_t(shouldEnableHeaderTitleGrowth_), headerScrollBehavior_,
                             headerBarButtonItemBehavior_, headerTitleBehavior_, headerShadowBehavior_,
                             headerUpdateAnimationBehavior_, std::int64_t(secondaryScrollViewsHeaderBehavior_),
                             headerInteractionBehavior_, std::int64_t(bannerVisibility_), statusBarBehavior_}) {
    mix(seed, std::hash<std::int64_t>{}(value));
  }
  mix(seed, hashOf(velocityThreshold_));
  return seed;
}

// The scale factor is copied even though isEqual ignores it.
std::shared_ptr<ZANNavigationStyle> ZANNavigationStyle::copy() const {
  auto copy = std::make_shared<ZANNavigationStyle>();
  copy->setStatusBarBackgroundColor(statusBarBackgroundColor());
  copy->setHeaderBackgroundColor(headerBackgroundColor());
  copy->setHeaderBevelColor(headerBevelColor());
  copy->setHeaderTitleTintColor(headerTitleTintColor());
  copy->setHeaderIconTintColor(headerIconTintColor());
  copy->setContentStyle(contentStyle());
  copy->setHeaderMinimumHeight(headerMinimumHeight());
  copy->setHeaderMaximumHeight(headerMaximumHeight());
  copy->setHeaderTitleMinimumScaleFactor(headerTitleMinimumScaleFactor());
  copy->setHeaderTitleMinimumFont(headerTitleMinimumFont());
  copy->setHeaderTitleMaximumFont(headerTitleMaximumFont());
  copy->setHeaderTitleTopInsetRatio(headerTitleTopInsetRatio());
  // Tab stops are set only when present; the freshly built copy starts with none.
  if (headerTitleTabStops()) copy->setHeaderTitleTabStops(headerTitleTabStops());
  copy->setShouldEnableHeaderTitleGrowth(shouldEnableHeaderTitleGrowth());
  copy->setHeaderScrollBehavior(headerScrollBehavior());
  copy->setHeaderBarButtonItemBehavior(headerBarButtonItemBehavior());
  copy->setHeaderTitleBehavior(headerTitleBehavior());
  copy->setHeaderShadowBehavior(headerShadowBehavior());
  copy->setHeaderUpdateAnimationBehavior(headerUpdateAnimationBehavior());
  copy->setSecondaryScrollViewsHeaderBehavior(secondaryScrollViewsHeaderBehavior());
  copy->setHeaderInteractionBehavior(headerInteractionBehavior());
  copy->setHeaderScrollBehaviorShrinkAndHideVelocityThreshold(headerScrollBehaviorShrinkAndHideVelocityThreshold());
  copy->setBannerVisibility(bannerVisibility());
  copy->setStatusBarBehavior(statusBarBehavior());
  return copy;
}
