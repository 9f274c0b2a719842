// A popover for menus: a white card with the kit's menu shadow whose content fills it. With an
// anchor corner it is placed over its source, one of its corners on the same corner of the source
// rectangle (kept inside the allowed area), and grows from and shrinks to that corner; without one
// it is placed like an arrow popover. An automatic corner becomes the corner nearest to the
// source's centre at the first placement and stays.
//
// Main thread only. Made with make(); its layer is the kit's shadow layer.
#pragma once

#include <cstdint>
#include <memory>

#include "components/ShadowLayer/PVXShadowLayer.h"
#include "uikit/Dialogs/Popover/ZANPopoverView.h"

// Which corner of a menu lies on the same corner of its source.
enum class ZANPopoverAnchorCorner : std::uint64_t {
  None = 0,  // placed like an arrow popover
  TopLeft = 1,
  TopRight = 2,
  BottomLeft = 3,
  BottomRight = 4,
  Automatic = 5,  // one of 1 to 4, chosen at the first placement
};

// Moves the view's layer anchor point to the unit point (x, y) of its bounds without moving the view.
void ZANPopoverSetAnchorPointForView(platform::ui::View& view, double x, double y);

// The unit anchor point a menu grows from for a corner: its own corner, the centre for none and
// automatic, the top-left for any other value.
platform::ui::Point ZANPopoverAnchorPointForCorner(ZANPopoverAnchorCorner corner);

class ZANPopoverMenuView : public ZANPopoverView {
 public:
  static std::shared_ptr<ZANPopoverMenuView> make(Rect frame, std::shared_ptr<platform::ui::View> contentView);

  ZANPopoverAnchorCorner anchorCorner() const { return anchorCorner_; }
  void setAnchorCorner(ZANPopoverAnchorCorner corner) { anchorCorner_ = corner; }
  PVXShadowLayer& shadowLayer() const { return layerAs<PVXShadowLayer>(); }

  bool shouldDisplayArrow() const override { return anchorCorner_ == ZANPopoverAnchorCorner::None; }
  EdgeInsets contentInsets() const override { return {}; }

  using ZANPopoverView::pointAtView;
  // Stores the corner, then points with no arrow direction.
  void pointAtView(const std::shared_ptr<platform::ui::View>& view, platform::ui::Size offset,
                   ZANPopoverAnchorCorner corner);
  void pointAtRect(Rect rect, ZANPopoverAnchorCorner corner);
  // With an anchor corner: the menu's corner on the rectangle's corner, without arrow.
  void pointAtRect(Rect rect, ZANPopoverArrowDirection directions) override;
  // Resolves an automatic corner from where the rectangle's centre lies on the screen.
  void updateAnchorCornerForRect(Rect rect);

  void animateInWithDuration(double duration) override;
  void prepareToAnimateOut() override;
  void animateOut() override;

 private:
  explicit ZANPopoverMenuView(Rect frame, std::shared_ptr<platform::ui::View> contentView);

  ZANPopoverAnchorCorner anchorCorner_ = ZANPopoverAnchorCorner::None;
};
