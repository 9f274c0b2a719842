// Views: rectangles on screen with a layer each, arranged in a tree, laid out, hit-tested and
// converted between coordinate spaces.
//
// Main thread only. Views are held by std::shared_ptr (make them with std::make_shared); a view
// owns its subviews and its layer, and holds its superview weakly. The view's geometry is its
// layer's: frame, bounds and center are views of the layer's bounds, position and transform.
//
// Subclasses customise behaviour through the virtual hooks: layoutSubviews, sizeThatFits,
// sizeToFit, intrinsicContentSize, constrainedSize, pointInside, hitTest, tintColorDidChange and the
// tree-move hooks. A view class with a special layer passes it to the constructor.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/accessibility/accessible.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/layer/layer.h"
#include "platform/ui/layout/layout_types.h"
#include "platform/ui/responder/responder.h"

namespace platform::ui {

class Window;
class GestureRecognizer;
class ViewController;
struct TraitCollection;
class LayoutConstraint;
class LayoutGuide;
class LayoutEngine;
struct ViewConstraintState;

// Which of a view's margins and sides follow its superview's size changes; combine with |.
using AutoresizingMask = std::uint32_t;
inline constexpr AutoresizingMask kAutoresizingNone = 0;
inline constexpr AutoresizingMask kAutoresizingFlexibleLeftMargin = 1u << 0;
inline constexpr AutoresizingMask kAutoresizingFlexibleWidth = 1u << 1;
inline constexpr AutoresizingMask kAutoresizingFlexibleRightMargin = 1u << 2;
inline constexpr AutoresizingMask kAutoresizingFlexibleTopMargin = 1u << 3;
inline constexpr AutoresizingMask kAutoresizingFlexibleHeight = 1u << 4;
inline constexpr AutoresizingMask kAutoresizingFlexibleBottomMargin = 1u << 5;

// How a view's content fills its bounds (numbered as the system numbers them).
enum class ContentMode {
  ScaleToFill = 0, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right,
  TopLeft, TopRight, BottomLeft, BottomRight,
};

// A side of an intrinsic content size that the view does not have.
inline constexpr double kNoIntrinsicMetric = -1;

class View : public Responder, public Accessible, public std::enable_shared_from_this<View> {
 public:
  explicit View(Rect frame = {});
  // A view backed by `layer` (a ShapeLayer, a GradientLayer, ...) instead of a plain Layer.
  View(Rect frame, std::shared_ptr<Layer> layer);
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  const std::shared_ptr<Layer>& layer() const { return layer_; }
  // The layer as the class the view was made with; a programming error when it is not one.
  template <class L>
  L& layerAs() const {
    L* l = dynamic_cast<L*>(layer_.get());
    checkLayerClass(l != nullptr);
    return *l;
  }

  // --- Geometry ------------------------------------------------------------------------------
  // The box of the transformed bounds in the superview. Setting it with a transform other than
  // the identity moves the centre only; the size is the bounds' business then.
  Rect frame() const { return layer_->frame(); }
  void setFrame(Rect frame);
  Rect bounds() const { return layer_->bounds(); }
  void setBounds(Rect bounds);
  Point center() const { return layer_->position(); }
  void setCenter(Point center) { layer_->setPosition(center); }
  AffineTransform transform() const { return layer_->transform().affine(); }
  void setTransform(const AffineTransform& transform);

  // --- Appearance ----------------------------------------------------------------------------
  double alpha() const { return layer_->opacity(); }
  void setAlpha(double alpha) { layer_->setOpacity(alpha); }
  bool isHidden() const { return layer_->isHidden(); }
  virtual void setHidden(bool hidden);
  const std::optional<Color>& backgroundColor() const { return layer_->backgroundColor(); }
  void setBackgroundColor(std::optional<Color> color) { layer_->setBackgroundColor(color); }
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }

  // The tint: the view's own, else its superview's, else the system blue.
  Color tintColor() const;
  // Nothing makes the view inherit again. Every view whose tint changes by this, this one and the
  // inheriting views below it, gets tintColorDidChange().
  void setTintColor(std::optional<Color> color);
  const std::optional<Color>& ownTintColor() const { return tintColor_; }
  static Color defaultTintColor();

  // --- Identity and touches ------------------------------------------------------------------
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // This view when its tag matches, else the first match among its subviews, depth first.
  std::shared_ptr<View> viewWithTag(int tag);
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  // An exclusive-touch view takes a touch only while no other view is touched, and while it is
  // touched no other view takes one.
  bool isExclusiveTouch() const { return exclusiveTouch_; }
  void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }

  // --- Gesture recognisers (gesture/gesture_recognizer.h) --------------------------------------
  // The view owns its recognisers. Adding one that belongs to another view moves it here; removing
  // one cancels the gesture it follows.
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const GestureRecognizer& recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
  // Asked before a recogniser of this view or of an ancestor begins on a touch of this view; no
  // refuses the gesture. The default is yes.
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer);

  // --- Tree ----------------------------------------------------------------------------------
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  // Back to front.
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  // The window at the root of this view's tree, if the root is one.
  std::shared_ptr<Window> window() const;
  bool isDescendant(const View& ancestor) const;

  // Each insertion first takes the view from its old superview. Adding this view or one of its
  // ancestors is a programming error.
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubview(const std::shared_ptr<View>& view, std::size_t index);  // clamped
  // Below or above `sibling`; a sibling that is not a subview appends the view.
  void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
  void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
  void bringSubviewToFront(const View& view);
  void sendSubviewToBack(const View& view);
  void removeFromSuperview();

  // Hooks, called around every change of the tree; the defaults do nothing.
  virtual void didAddSubview(const std::shared_ptr<View>& subview);
  virtual void willRemoveSubview(const std::shared_ptr<View>& subview);
  virtual void willMoveToSuperview(const std::shared_ptr<View>& newSuperview);
  virtual void didMoveToSuperview();
  virtual void willMoveToWindow(const std::shared_ptr<Window>& newWindow);
  virtual void didMoveToWindow();
  virtual void tintColorDidChange();

  // --- Layout --------------------------------------------------------------------------------
  AutoresizingMask autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(AutoresizingMask mask);
  // Whether a change of this view's bounds size resizes its subviews by their masks (default yes).
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }

  // Marks the view; its layoutSubviews() runs once in the next layout pass, however often this was
  // called. In a window the pass runs by itself on the next turn of the main run loop.
  void setNeedsLayout() { layer_->setNeedsLayout(); }
  bool needsLayout() const { return layer_->needsLayout(); }
  // Runs the pending layout of this view's tree now: marked superviews first, then this view and
  // every marked view below it, parents before children.
  void layoutIfNeeded() { layer_->layoutIfNeeded(); }
  // Places the subviews; called by the layout pass only. The default does nothing.
  virtual void layoutSubviews();

  // The size the view would like within `size`; the default is its current size.
  virtual Size sizeThatFits(Size size) const;
  // Resizes the view to sizeThatFits(its size), keeping its frame's origin. A view that sizes its
  // parts too overrides it and calls the base.
  virtual void sizeToFit();
  // The size the content needs, kNoIntrinsicMetric on a side that has none (the default).
  virtual Size intrinsicContentSize() const;
  // Tells the superview, whose layout places this view, to lay out again, and the constraints
  // made from the intrinsic size to follow the new one.
  void invalidateIntrinsicContentSize();

  // --- Constraints (platform/ui/layout) -------------------------------------------------------
  // A view that translates (the default) keeps the frame it is given and follows its superview by
  // its autoresizing mask; constraints may refer to it but not move it. A view that does not
  // translate is placed by the constraints: every layout pass of its tree solves them and sets
  // its frame before layoutSubviews runs. Its autoresizing mask then does nothing.
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizingMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool translates);

  // The constraints installed on this view (active constraints whose items' nearest common
  // ancestor it is), in the order they were installed.
  const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const;
  // Installs and activates; a constraint whose items are not this view or below it is refused
  // (reported on standard error).
  void addConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
  void addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
  void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
  void removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

  // How strongly the view resists growing beyond (hugging, default 250) and shrinking below
  // (compression resistance, default 750) its intrinsic content size along an axis.
  LayoutPriority contentHuggingPriority(LayoutAxis axis) const;
  void setContentHuggingPriority(LayoutPriority priority, LayoutAxis axis);
  LayoutPriority contentCompressionResistancePriority(LayoutAxis axis) const;
  void setContentCompressionResistancePriority(LayoutPriority priority, LayoutAxis axis);

  const std::vector<std::shared_ptr<LayoutGuide>>& layoutGuides() const;
  // The view owns the guide; adding a guide owned by another view moves it here.
  void addLayoutGuide(const std::shared_ptr<LayoutGuide>& guide);
  void removeLayoutGuide(const std::shared_ptr<LayoutGuide>& guide);

  // The constraint pass before each layout pass calls updateConstraints() on every marked view of
  // the tree, subviews before their superview. New views start marked.
  void setNeedsUpdateConstraints();
  bool needsUpdateConstraints() const { return needsUpdateConstraints_; }
  // Runs the constraint pass of this view's subtree now.
  void updateConstraintsIfNeeded();
  // Where a view makes or updates its constraints; the default does nothing.
  virtual void updateConstraints();
  // Whether the view needs its constraint pass even before any constraint exists (a view that
  // makes its constraints in updateConstraints answers yes). The default is no.
  virtual bool requiresConstraintBasedLayout() const { return false; }

  // --- Hit testing and coordinates -------------------------------------------------------------
  // Whether a point of this view's bounds space counts as inside; the default is the bounds.
  virtual bool pointInside(Point point) const;
  // The deepest view at `point` (this view's bounds space) that takes touches: nothing when this
  // view is hidden, nearly transparent (alpha below 0.01), refuses interaction or does not contain
  // the point; else the frontmost subview's answer, else this view.
  virtual std::shared_ptr<View> hitTest(Point point);

  // Between this view's bounds space and `other`'s; nullptr is the window's (the root view's when
  // the view is in no window). Views of different windows meet in screen coordinates.
  Point convertPoint(Point point, const View* to) const;
  Point convertPointFrom(Point point, const View* from) const;
  Rect convertRect(const Rect& rect, const View* to) const;
  Rect convertRectFrom(const Rect& rect, const View* from) const;
  // Into and out of the screen's coordinates (which follow the interface orientation).
  Point convertPointToScreen(Point point) const { return layer_->convertPoint(point, nullptr); }
  Rect convertRectToScreen(const Rect& rect) const { return layer_->convertRect(rect, nullptr); }
  Rect convertRectFromScreen(const Rect& rect) const { return layer_->convertRectFrom(rect, nullptr); }
  // Into the screen's fixed (portrait) coordinate space.
  Rect convertRectToFixedCoordinateSpace(const Rect& rect) const;

  // The traits of the screen the view is on.
  TraitCollection traitCollection() const;

  // Accessibility: by default the view's frame on the screen.
  Rect accessibilityFrame() const override;

  // The responder chain: a controller's root view passes on to its controller, any other view to
  // its superview.
  Responder* nextResponder() const override;

  // The controller whose root view this is, if any (held weakly; the controller sets it).
  std::shared_ptr<ViewController> owningViewController() const { return controller_.lock(); }
  void setOwningViewController(const std::shared_ptr<ViewController>& controller) { controller_ = controller; }

 protected:
  Window* responderWindow() const override;
  // The layer tree of this root view waits for a layout pass; a window schedules one.
  virtual void treeNeedsLayout() {}
  // A view that limits its own size turns this on (usually in its constructor): from then on every
  // frame or bounds it is given, whoever gives it (setFrame, setBounds, autoresizing, the
  // constraint pass, sizeToFit), passes constrainedSize first. Other views pay one flag test.
  void setConstrainsSize(bool constrains) { constrainsSize_ = constrains; }
  // The size the view takes when asked for `proposed`; the default takes it as asked.
  virtual Size constrainedSize(Size proposed) const { return proposed; }

 private:
  friend class Layer;
  friend class LayoutConstraint;
  friend class LayoutEngine;

  static void checkLayerClass(bool ok);
  // One layout of this view in a layout pass: the controller's will-layout hook, layoutSubviews, the
  // controller's did-layout hook.
  void runLayout();
  const Layer* targetLayer(const View* view) const;
  void insertAt(const std::shared_ptr<View>& view, std::size_t index);
  void resizeSubviews(Size oldSize);
  // Starts loading what autoresizing will read of `view` (a subview about to be resized).
  static void prefetchForResize(const View* view);
  void applyAutoresizing(Size oldSuperSize, Size newSuperSize);
  // Constraint machinery (platform/ui/layout/view_constraints.cpp).
  ViewConstraintState& constraintState();
  View& treeRoot();
  // Solves the tree's constraints and places the views they move; run before each layout pass.
  void solveConstraintsForLayout();
  void runConstraintPass();
  void markSubtreeNeedsUpdateConstraints();
  // The tree's solver must look at its constraints again (structure) or only at changed
  // constants and sizes; the view that changed is marked for layout.
  void constraintStructureChanged();
  // Around a move in or out of a tree: constraints that would cross the new boundary are
  // deactivated, and the trees' engines look again. The first answers whether the tree left had
  // constraints.
  bool constraintsWillLeaveTree();
  void constraintsDidEnterTree(bool leftConstrainedTree);
  void notifyTintChange();
  static void moveToWindow(View& view, const std::shared_ptr<Window>& oldWindow,
                           const std::shared_ptr<Window>& newWindow, bool before);

  // What a layout pass reads of every view comes first, so that a pass over a large tree touches
  // few cache lines per view.
  std::shared_ptr<Layer> layer_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::weak_ptr<ViewController> controller_;
  AutoresizingMask autoresizingMask_ = kAutoresizingNone;
  bool autoresizesSubviews_ = true;
  // Some subview may follow this view's size: set when a subview with an autoresizing mask comes
  // in or a subview gets a mask, cleared by a resize that finds none. A resize of a view whose many
  // subviews all keep their frames (rows of a scroll view) then skips the walk over them.
  bool subviewsMayAutoresize_ = false;
  bool translatesAutoresizingMask_ = true;
  bool constrainsSize_ = false;
  bool userInteractionEnabled_ = true;
  bool exclusiveTouch_ = false;
  bool needsUpdateConstraints_ = true;
  bool subtreeNeedsUpdateConstraints_ = false;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  int tag_ = 0;
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
  std::optional<Color> tintColor_;
  std::unique_ptr<ViewConstraintState> constraintState_;  // made on first use
};

}  // namespace platform::ui
