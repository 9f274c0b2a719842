// Right-to-left layout: one process-wide policy decides whether the kit mirrors its layout at all
// (nothing sets it in these programs, so they always lay out left to right); frames reflect
// inside their container, left-aligned text turns right-aligned, views flip and directional
// images mirror.
//
// Main thread, except the policy and the flags, which are safe from any thread. The layout
// direction is read once, the first time a policy is found set.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/view/view.h"

void ZANSetRTLLayoutPolicy(std::int64_t policy);
// False while no policy is set; else whether the interface's layout direction is right to left
// (from the user's first preferred language).
bool ZANShouldLayoutForRTL();
// Whether the system supports mirroring whole images and views.
bool ZANRTLCanSupportFullMirroring();
// The frame reflected inside the container: x becomes maxX(container) - x - width.
platform::ui::Rect ZANRelayoutFrameForRTLWithinContainerBounds(const platform::ui::Rect& containerBounds,
                                                               const platform::ui::Rect& frame);
// A label aligned left becomes right-aligned; other alignments and other views are left alone.
void ZANAlignTextForRTLInView(platform::ui::View& view);
// The platform's right-to-left flipped image.
platform::ui::UiImage ZANFlippedImageForRTL(const platform::ui::UiImage& image);
// The same for template images.
platform::ui::UiImage ZANFlippedTemplateImageForRTL(const platform::ui::UiImage& image);
// The image's own flag that it flips in right-to-left layouts.
bool ZANFlipsForRightToLeftLayoutDirection(const platform::ui::UiImage& image);

// A view class that narrows when it mirrors adopts this; the view category asks it instead of
// answering ZANShouldLayoutForRTL() alone.
class ZANRTLRelayoutChoice {
 public:
  virtual ~ZANRTLRelayoutChoice() = default;
  virtual bool zan_shouldRelayoutSubviewsForRTL() const = 0;
};

// The view category: relayout and flip only when ZANShouldLayoutForRTL() (and the view's own
// choice, when it makes one).
bool zan_shouldRelayoutSubviewsForRTL(const platform::ui::View& view);
void zan_relayoutSubviewsForRTL(platform::ui::View& view);
void zan_flipViewForRTL(platform::ui::View& view);

// Whether the system is at least version 9 (found once).
bool isRunningiOS90OrAbove();
