// Right-to-left policy, frames, alignment and mirrored images.
#include "uikit/Core/ZANRTLUtils.h"

#include <unicode/uloc.h>

#include <atomic>
#include <mutex>

#include "platform/base/bundle.h"
#include "platform/ui/text/label.h"
#include "uikit/Core/internal/ZANRTLState.h"

using platform::ui::Rect;
using platform::ui::UiImage;

namespace {

// Any nonzero policy turns mirroring on; only zero and nonzero are told apart here.
std::atomic<std::int64_t> gPolicy{0};

struct DirectionState {
  std::mutex mutex;
  // Empty until the direction is first read; once filled it is kept until the testing reset clears
  // it.
  std::optional<bool> rightToLeft;
};

DirectionState& directionState() {
  static DirectionState state;
  return state;
}

// The interface follows the user's first preferred language.
bool interfaceIsRightToLeft() {
  auto languages = platform::preferredLanguages();
  // An empty list of preferred languages counts as left to right.
  if (languages.empty()) return false;
  return uloc_isRightToLeft(languages.front().c_str()) != 0;
}

}  // namespace

void ZANSetRTLLayoutPolicy(std::int64_t policy) { gPolicy.store(policy); }

bool ZANShouldLayoutForRTL() {
  // With no policy set, the preferred languages are never read and the cached direction stays
  // empty.
  if (gPolicy.load() == 0) return false;
  auto& state = directionState();
  std::lock_guard lock(state.mutex);
  // The mutex makes the first read happen only once, even when several threads ask together; later
  // changes to the languages are not seen.
  if (!state.rightToLeft) state.rightToLeft = interfaceIsRightToLeft();
  return *state.rightToLeft;
}

// Clears both the policy and the cached direction, so the next call with a policy set reads the
// languages again.
void ZANResetRTLStateForTesting() {
  gPolicy.store(0);
  auto& state = directionState();
  std::lock_guard lock(state.mutex);
  state.rightToLeft.reset();
}

bool isRunningiOS90OrAbove() {
  // The platform layer stands for a current system, which mirrors images and views.
  return true;
}

bool ZANRTLCanSupportFullMirroring() { return isRunningiOS90OrAbove(); }

Rect ZANRelayoutFrameForRTLWithinContainerBounds(const Rect& containerBounds, const Rect& frame) {
  Rect out = frame;
  // Reflection about the container's horizontal middle, with only x changing. Bounds at x 0 with
  // width 320 and a frame at x 10 with width 100 give x 210; applying it again gives 10 back.
  out.origin.x = containerBounds.maxX() - frame.minX() - frame.width();
  return out;
}

void ZANAlignTextForRTLInView(platform::ui::View& view) {
  auto* label = dynamic_cast<platform::ui::Label*>(&view);
  if (label && label->textAlignment() == platform::ui::TextAlignment::Left)
    label->setTextAlignment(platform::ui::TextAlignment::Right);
}

UiImage ZANFlippedImageForRTL(const UiImage& image) { return image.imageFlippedForRightToLeftLayoutDirection(); }

UiImage ZANFlippedTemplateImageForRTL(const UiImage& image) { return image.imageFlippedForRightToLeftLayoutDirection(); }

bool ZANFlipsForRightToLeftLayoutDirection(const UiImage& image) { return image.flipsForRightToLeftLayoutDirection(); }

bool zan_shouldRelayoutSubviewsForRTL(const platform::ui::View& view) {
  // A view that adopts the choice interface answers alone, and the global policy is then not
  // consulted.
  if (const auto* choice = dynamic_cast<const ZANRTLRelayoutChoice*>(&view))
    return choice->zan_shouldRelayoutSubviewsForRTL();
  return ZANShouldLayoutForRTL();
}

void zan_relayoutSubviewsForRTL(platform::ui::View& view) {
  if (!zan_shouldRelayoutSubviewsForRTL(view)) return;
  const Rect bounds = view.bounds();
  for (const auto& subview : view.subviews()) {
    // Each frame is mirrored within the parent's bounds. A second pass restores the frames, but
    // labels turned right-aligned stay right-aligned.
    subview->setFrame(ZANRelayoutFrameForRTLWithinContainerBounds(bounds, subview->frame()));
    ZANAlignTextForRTLInView(*subview);
  }
}

void zan_flipViewForRTL(platform::ui::View& view) {
  if (!zan_shouldRelayoutSubviewsForRTL(view)) return;
  // Sets the layer's transform outright to a horizontal mirror, replacing any earlier transform;
  // calling it twice leaves the view mirrored, not restored.
  view.layer()->setTransform(platform::ui::Transform3D::fromAffine(platform::ui::AffineTransform::scale(-1, 1)));
}
