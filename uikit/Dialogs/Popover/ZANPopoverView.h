// A popover: a content view framed by a bubble drawn from images (four corners, four edges and an
// arrow on one edge), placed inside its superview so that the arrow points at a point, a rectangle
// or a view. The permitted arrow directions are tried in a fixed order (down, right, up, left); a
// popover that fits none is placed without an arrow inside the allowed area. It grows out of the
// pointed point with a spring when shown and fades when it goes.
//
// The arrow offset says where the arrow lies along its edge: with pieces of equal size on opposite
// sides, the distance from the arrow's centre to the view's right side (arrow on the top or bottom
// edge) or bottom side (arrow on a side edge).
//
// Main thread only. Made with make(); it holds its content view, its delegate weakly. Its owner
// adds it to a superview, sizes it, points it and animates it in and out.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/view/view.h"
#include "uikit/Dialogs/ActionSheet/ZANActionSheet.h"
#include "uikit/Dialogs/Popover/ZANPopoverFrameImages.h"

class ZANPopoverView;

// Both operations are required.
class ZANPopoverViewDelegate {
 public:
  virtual ~ZANPopoverViewDelegate() = default;
  // The grow-in animation has ended.
  virtual void popoverViewDidAppear(ZANPopoverView& popover) = 0;
  // The owner's disappearance animation has ended (didAnimateOut).
  virtual void popoverViewDidDisappear(ZANPopoverView& popover) = 0;
};

class ZANPopoverView : public platform::ui::View {
 public:
  using EdgeInsets = platform::ui::EdgeInsets;
  using Rect = platform::ui::Rect;

  // Framed by the dialogs' popover pieces.
  static std::shared_ptr<ZANPopoverView> make(Rect frame, std::shared_ptr<platform::ui::View> contentView);
  // Framed by the given pieces.
  static std::shared_ptr<ZANPopoverView> make(Rect frame, std::shared_ptr<platform::ui::View> contentView,
                                              ZANPopoverFrameImages images);
  ~ZANPopoverView() override;

  const std::shared_ptr<platform::ui::View>& contentView() const { return contentView_; }
  std::shared_ptr<ZANPopoverViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ZANPopoverViewDelegate>& delegate) { delegate_ = delegate; }
  const ZANPopoverFrameImages& frameImages() const { return images_; }

  // --- Geometry ---------------------------------------------------------------------------------
  // Room an arrow needs on each side, and how close to each side an arrow's centre may come.
  const EdgeInsets& arrowRoom() const { return arrowRoom_; }
  const EdgeInsets& arrowLimits() const { return arrowLimits_; }
  virtual bool shouldDisplayArrow() const { return true; }
  // Room for an arrow on every side, whichever edge carries it: the arrow pieces' thickness less 7
  // (the edge pieces' without an arrow), never below 0.
  virtual EdgeInsets contentInsets() const;
  // 5 points on a phone, 7 elsewhere.
  double minimumDistanceFromDeviceEdges() const;
  // The content's fitting size with the content insets around it.
  platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
  void layoutSubviews() override;

  // --- Placement ----------------------------------------------------------------------------------
  void pointAtView(const std::shared_ptr<platform::ui::View>& view, ZANPopoverArrowDirection directions) {
    pointAtView(view, platform::ui::Size{0, 0}, directions);
  }
  // The view's bounds in the superview, moved by the offset.
  void pointAtView(const std::shared_ptr<platform::ui::View>& view, platform::ui::Size offset,
                   ZANPopoverArrowDirection directions);
  // Tries each permitted direction alone at the matching side of `rect` (in the superview's
  // coordinates), then all of them at its centre.
  virtual void pointAtRect(Rect rect, ZANPopoverArrowDirection directions);
  void showAtPoint(platform::ui::Point point, ZANPopoverArrowDirection directions);
  platform::ui::Point point() const { return point_; }
  ZANPopoverEdge arrowEdge() const { return arrowEdge_; }
  double arrowOffset() const { return arrowOffset_; }
  // The arrow edge as a direction: top up, right right, bottom down, left left; 0 without arrow.
  ZANPopoverArrowDirection arrowDirection() const;

  // --- Drawing ------------------------------------------------------------------------------------
  // The frame with its arrow where the arrow offset says; nothing when no arrow is displayed.
  virtual void drawRect(platform::ui::GraphicsContext& context, Rect rect) const;
  // The frame is drawn again before the next picture.
  void setNeedsDisplay();

  // --- Appearance ---------------------------------------------------------------------------------
  // Grows from 70 % of its size, drawn towards the point, with a 0.6 s spring while fading in over
  // `duration`; the delegate hears when both have ended.
  virtual void animateInWithDuration(double duration);
  // The owner calls prepareToAnimateOut, then runs a key-frame animation calling animateOut, then
  // didAnimateOut when it ends.
  virtual void prepareToAnimateOut();
  virtual void animateOut();
  void didAnimateOut();

 protected:
  // Never taller than the superview, however the frame is set.
  platform::ui::Size constrainedSize(platform::ui::Size proposed) const override;
  ZANPopoverView(Rect frame, std::shared_ptr<platform::ui::Layer> layer, std::shared_ptr<platform::ui::View> contentView,
                 ZANPopoverFrameImages images);
  void assemble();

 private:
  // Tries one direction; true when the popover was placed with it.
  bool tryDirection(ZANPopoverArrowDirection direction, Rect allowed, double bx, double by, double width,
                    double height);
  void displayIfNeeded();

  std::shared_ptr<platform::ui::View> contentView_;
  ZANPopoverFrameImages images_;
  EdgeInsets arrowRoom_;
  EdgeInsets arrowLimits_;
  platform::ui::Point point_{0, 0};
  ZANPopoverEdge arrowEdge_ = ZANPopoverEdgeNone;
  double arrowOffset_ = 0;
  std::weak_ptr<ZANPopoverViewDelegate> delegate_;
  bool needsDisplay_ = true;
  platform::ui::Size drawnSize_{0, 0};
};
