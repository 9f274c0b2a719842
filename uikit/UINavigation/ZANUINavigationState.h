// One screen-full of the older navigation container: which wrapped view controller supplies the
// content view, which the header and which the footer, whether header and footer are hidden, which
// overlay views float above the content, and where each of these views belongs inside the
// container's view. The container keeps one state per pushed view controller; a transition moves
// from one state to the next and reads the frames and views computed here.
//
// Also: ZANUIOverlay (one overlay record), ZANUINavigationStateDelegate (the state's face toward
// wrappers and transitions), ZANUINavigationOverlayView (overlays that survive a change of screen)
// and zan_extendsToTopEdge.
//
// Main thread only. A state holds its wrappers and overlay views strongly and its container view
// weakly; make it with make(). Rectangles are (x, y, width, height) in points.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/interface.h"
#include "uikit/UINavigation/ZANUIViewControllerWrapper.h"

// Transition types used when a screen does not choose one.
inline constexpr std::int64_t ZANUIViewControllerTransitionDefaultForView = 4;
inline constexpr std::int64_t ZANUIViewControllerTransitionDefaultForHeader = 0;
inline constexpr std::int64_t ZANUIViewControllerTransitionDefaultForFooter = 2;

// Seconds the header and the footer take to show or hide unless the screen chooses.
inline constexpr double ZANUINavigationStateBarAnimationDuration = 0.4;

// The registered class name of the transition every state uses unless its screen names another.
inline constexpr const char* kZANUINavigationDefaultStateTransitionClassName = "ZANUINavigationDefaultStateTransition";

// One overlay: its view and the closure that places it, given the view's current frame and the
// state's content view frame.
class ZANUIOverlay {
 public:
  using LayoutBlock = std::function<platform::ui::Rect(platform::ui::Rect overlayFrame, platform::ui::Rect viewFrame)>;

  std::shared_ptr<platform::ui::View> view;
  LayoutBlock layoutBlock;

  // Equal when both hold the identical view.
  bool operator==(const ZANUIOverlay& other) const { return view == other.view; }
};

// A view that adopts this is carried over to the next state when it answers true for the previous
// and the new state's initiating view controllers.
class ZANUINavigationOverlayView {
 public:
  virtual ~ZANUINavigationOverlayView() = default;
  virtual bool shouldBePreservedBetweenViewController(const std::shared_ptr<platform::ui::ViewController>& from,
                                                      const std::shared_ptr<platform::ui::ViewController>& to) = 0;
};

class ZANUINavigationStateDelegate {
 public:
  using ViewPointer = std::shared_ptr<platform::ui::View>;
  using WrapperPointer = std::shared_ptr<ZANUIViewControllerWrapper>;
  using Completion = std::function<void(bool finished)>;

  virtual ~ZANUINavigationStateDelegate() = default;
  virtual ViewPointer view() = 0;
  virtual ViewPointer headerView() = 0;
  virtual ViewPointer footerView() = 0;
  virtual platform::ui::Rect containerBounds() const = 0;
  virtual platform::ui::Rect viewport() = 0;
  virtual platform::ui::Rect maxViewport() = 0;
  virtual platform::ui::Rect frameForView() = 0;
  virtual platform::ui::Rect frameForHeaderView() = 0;
  virtual platform::ui::Rect frameForFooterView() = 0;
  virtual platform::ui::Rect frameForOffscreenView() = 0;
  virtual platform::ui::Rect frameForOffscreenHeaderView() = 0;
  virtual platform::ui::Rect frameForOffscreenFooterView() = 0;
  virtual void setHeaderViewHidden(bool hidden, bool animated, double duration, Completion completion) = 0;
  virtual void hintHeaderViewHidden(bool hidden) = 0;
  virtual void hintFooterViewHidden(bool hidden) = 0;
  virtual void statusBarStyleDidChange() = 0;
  virtual const WrapperPointer& initiatingControllerWrapper() const = 0;
  virtual void setInitiatingControllerWrapper(WrapperPointer wrapper) = 0;
  virtual const WrapperPointer& viewControllerWrapper() const = 0;
  virtual void setViewControllerWrapper(WrapperPointer wrapper) = 0;
  virtual const WrapperPointer& headerControllerWrapper() const = 0;
  virtual void setHeaderControllerWrapper(WrapperPointer wrapper) = 0;
  virtual const WrapperPointer& footerControllerWrapper() const = 0;
  virtual void setFooterControllerWrapper(WrapperPointer wrapper) = 0;
};

class ZANUINavigationState : public ZANUINavigationStateDelegate,
                             public std::enable_shared_from_this<ZANUINavigationState> {
 public:
  using ViewControllerPointer = std::shared_ptr<platform::ui::ViewController>;

  // Use make().
  explicit ZANUINavigationState(const std::shared_ptr<platform::ui::View>& containerView);
  static std::shared_ptr<ZANUINavigationState> make(const std::shared_ptr<platform::ui::View>& containerView);
  virtual ~ZANUINavigationState() = default;

  // A new state over the same container with the same content, header and footer wrappers; no
  // initiating wrapper, no overlays, both bars shown, orientation 0. Subclasses answer their own.
  virtual std::shared_ptr<ZANUINavigationState> copy() const;
  std::string description() const;

  std::shared_ptr<platform::ui::View> containerView() const { return containerView_.lock(); }

  // --- Wrappers -------------------------------------------------------------------------------
  const WrapperPointer& initiatingControllerWrapper() const override { return initiating_; }
  void setInitiatingControllerWrapper(WrapperPointer wrapper) override { initiating_ = std::move(wrapper); }
  const WrapperPointer& viewControllerWrapper() const override { return content_; }
  void setViewControllerWrapper(WrapperPointer wrapper) override { content_ = std::move(wrapper); }
  const WrapperPointer& headerControllerWrapper() const override { return header_; }
  void setHeaderControllerWrapper(WrapperPointer wrapper) override { header_ = std::move(wrapper); }
  const WrapperPointer& footerControllerWrapper() const override { return footer_; }
  void setFooterControllerWrapper(WrapperPointer wrapper) override { footer_ = std::move(wrapper); }
  platform::ui::InterfaceOrientation interfaceOrientation() const { return interfaceOrientation_; }
  void setInterfaceOrientation(platform::ui::InterfaceOrientation orientation) { interfaceOrientation_ = orientation; }
  // The view controllers of the wrappers (nullptr without a wrapper).
  ViewControllerPointer initiatingViewController() const;
  ViewControllerPointer contentViewController() const;

  // --- Views ----------------------------------------------------------------------------------
  // The content view controller's view (loaded on demand); nullptr without a content wrapper.
  ViewPointer view() override;
  // The header wrapper's stored or custom header; else, on first demand, the container's default
  // header for a screen that wants one (kept by the header wrapper); else nullptr.
  ViewPointer headerView() override;
  ViewPointer footerView() override;
  // Makes the header and the footer before a transition.
  void loadViews();
  platform::ui::Rect containerBounds() const override;

  // --- Transition information -------------------------------------------------------------------
  std::int64_t transitionTypeForView() const;
  std::int64_t transitionTypeForHeader() const;
  std::int64_t transitionTypeForFooter() const;
  // The registered class name of the transition into this state.
  std::string transitionClass() const;

  // --- Header and footer visibility ---------------------------------------------------------------
  bool isHeaderViewHidden() const { return headerViewHidden_; }
  bool isFooterViewHidden() const { return footerViewHidden_; }
  // Set the flag only (screens below the top).
  void hintHeaderViewHidden(bool hidden) override { headerViewHidden_ = hidden; }
  void hintFooterViewHidden(bool hidden) override { footerViewHidden_ = hidden; }
  void setHeaderViewHidden(bool hidden, bool animated) { setHeaderViewHidden(hidden, animated, Completion{}); }
  // With the header wrapper's headerAnimationDuration, else 0.4 s.
  void setHeaderViewHidden(bool hidden, bool animated, Completion completion);
  // Nothing, and no completion, when the header already is so.
  void setHeaderViewHidden(bool hidden, bool animated, double duration, Completion completion) override;
  void setFooterViewHidden(bool hidden, bool animated);

  // --- Viewport -----------------------------------------------------------------------------------
  // The part of the content view that no status bar, header or footer covers.
  platform::ui::Rect viewport() override;
  platform::ui::Rect maxViewport() override;
  // Passed on to the content wrapper's screen when it implements them.
  void viewportWillChangeAnimated(bool animated, platform::ui::Rect from, platform::ui::Rect to);
  void animateViewport(platform::ui::Rect from, platform::ui::Rect to);
  void viewportDidChangeAnimated(bool animated, platform::ui::Rect from, platform::ui::Rect to);
  // The same from the current viewport.
  void viewportWillChangeAnimated(bool animated, platform::ui::Rect to) { viewportWillChangeAnimated(animated, viewport(), to); }
  void animateViewportToViewport(platform::ui::Rect to) { animateViewport(viewport(), to); }
  void viewportDidChangeAnimated(bool animated, platform::ui::Rect to) { viewportDidChangeAnimated(animated, viewport(), to); }

  // --- Frames ---------------------------------------------------------------------------------------
  platform::ui::Rect frameForView() override { return frameForViewWithStatusBarHeight(currentStatusBarHeight()); }
  platform::ui::Rect frameForViewWithStatusBarHeight(double height);
  platform::ui::Rect frameForOffscreenView() override;
  platform::ui::Rect frameForHeaderView() override { return frameForHeaderViewWithStatusBarHeight(currentStatusBarHeight()); }
  platform::ui::Rect frameForHeaderViewWithStatusBarHeight(double height);
  platform::ui::Rect frameForOffscreenHeaderView() override;
  platform::ui::Rect frameForFooterView() override;
  platform::ui::Rect frameForOffscreenFooterView() override;
  platform::ui::Rect footerViewFrameForStatusBarFrameChangeToHeight(double height) {
    (void)height;
    return frameForFooterView();
  }
  // The part of a status bar height `height` that pushes the content down.
  double statusBarHeightFromHeight(double height) const;
  bool statusBarIsOpaque() const { return false; }

  // --- Status bar -------------------------------------------------------------------------------------
  platform::ui::StatusBarStyle statusBarStyle() const;
  void statusBarStyleDidChange() override;
  // Moves header, content and footer to their frames for a status bar of `height` (0.4 s).
  void statusBarFrameWillChangeToHeight(double height);

  // --- Rotation -----------------------------------------------------------------------------------------
  void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation, double duration);
  void willAnimateRotationToInterfaceOrientation(platform::ui::InterfaceOrientation orientation, double duration);
  void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from);
  ViewPointer rotatingHeaderView();
  ViewPointer rotatingFooterView();
  bool shouldCrossFadeHeaderDuringOrientationChange() const;
  bool shouldCrossFadeFooterDuringOrientationChange() const;
  void adjustFooterFrameForOrientation() {}

  // --- Overlays -------------------------------------------------------------------------------------------
  // One record per view (by identity): a second add replaces the closure.
  void addOverlayView(const ViewPointer& view, ZANUIOverlay::LayoutBlock layoutBlock);
  void removeOverlayView(const ViewPointer& view);
  std::vector<ViewPointer> overlayViews() const;
  const std::vector<ZANUIOverlay>& overlays() const { return overlays_; }
  void updateOverlayViewFrames() { updateOverlayViewFramesWithViewFrame(frameForView()); }
  void updateOverlayViewFramesWithViewFrame(platform::ui::Rect viewFrame);
  // Takes over the previous state's overlays whose views ask to be preserved.
  void preserveOverlayViewsFromPreviousState(const std::shared_ptr<ZANUINavigationState>& previous);

 private:
  double currentStatusBarHeight() const;
  // The frame height of a view, 0 without one.
  static double heightOf(const ViewPointer& view) { return view ? view->frame().size.height : 0; }
  platform::ui::Rect insetHeaderFrame(platform::ui::Rect frame) const;
  void forwardRotation(const std::function<void(platform::ui::ViewController&)>& call);
  ZANUIOverlay* findOverlay(const platform::ui::View* view);

  std::weak_ptr<platform::ui::View> containerView_;
  std::vector<ZANUIOverlay> overlays_;
  bool headerViewHidden_ = false;
  bool footerViewHidden_ = false;
  WrapperPointer initiating_;
  WrapperPointer content_;
  WrapperPointer header_;
  WrapperPointer footer_;
  platform::ui::InterfaceOrientation interfaceOrientation_ = platform::ui::InterfaceOrientation::Unknown;
};

// Whether the view controller's content lies under the status bar and the header: its
// extendsToTopEdge when it adopts ZANUIViewController and answers it, else (for a view controller
// of the kit's protocol) NO; any other view controller by whether its extended edges include the top.
bool zan_extendsToTopEdge(const platform::ui::ViewController& viewController);
