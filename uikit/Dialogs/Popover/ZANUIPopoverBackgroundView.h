// The background of a popover that the platform presents: the kit's popover frame drawn from the
// same pieces as the popover view, with a white body, and the arrow on the side the platform names
// (none for no direction or several), shifted from the middle of that side by the arrow offset.
// A host names this class as the background view class of such a popover.
//
// Main thread only. The pieces are loaded from the dialogs' bundle once per process and kept.
#pragma once

#include <memory>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/view/view.h"
#include "uikit/Dialogs/ActionSheet/ZANActionSheet.h"
#include "uikit/Dialogs/Popover/ZANPopoverFrameImages.h"

class ZANUIPopoverBackgroundView : public platform::ui::View {
 public:
  static std::shared_ptr<ZANUIPopoverBackgroundView> make(platform::ui::Rect frame);
  // With the given pieces in place of the class-wide ones.
  static std::shared_ptr<ZANUIPopoverBackgroundView> make(platform::ui::Rect frame, ZANPopoverFrameImages images);

  // --- What the platform asks of a background view class ------------------------------------------
  // The arrow piece of an edge when `withArrow`, else its edge piece.
  static ZANPopoverFrameImages::Image imageForEdge(ZANPopoverEdge edge, bool withArrow);
  // Each side: its arrow piece's thickness less 7.
  static platform::ui::EdgeInsets contentViewInsets();
  static double arrowHeight() { return 0; }
  // The width of the top arrow piece.
  static double arrowBase();
  static bool wantsDefaultContentAppearance() { return false; }

  // Set by the platform; each change redraws.
  ZANPopoverArrowDirection arrowDirection() const { return arrowDirection_; }
  void setArrowDirection(ZANPopoverArrowDirection direction);
  // From the middle of the arrow's side.
  double arrowOffset() const { return arrowOffset_; }
  void setArrowOffset(double offset);
  const platform::ui::EdgeInsets& arrowRoom() const { return arrowRoom_; }
  // The edge that carries the arrow; 8 without one.
  ZANPopoverEdge arrowEdge() const;

  void drawRect(platform::ui::GraphicsContext& context, platform::ui::Rect rect) const;
  void setNeedsDisplay();
  void layoutSubviews() override;

 private:
  ZANUIPopoverBackgroundView(platform::ui::Rect frame, ZANPopoverFrameImages images);
  static const ZANPopoverFrameImages& classImages();
  void displayIfNeeded();

  ZANPopoverFrameImages images_;
  platform::ui::EdgeInsets arrowRoom_;
  ZANPopoverArrowDirection arrowDirection_ = ZANPopoverArrowDirectionUnknown;
  double arrowOffset_ = 0;
  bool needsDisplay_ = true;
  platform::ui::Size drawnSize_{0, 0};
};
