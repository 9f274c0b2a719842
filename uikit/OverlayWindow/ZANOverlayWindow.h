// A window that hosts overlay views above all its other content: full-size views stacked by a
// numeric level (higher in front; among equal levels the later activation in front), while touches
// that hit no overlay pass through to the content below.
//
// Main thread only. The window owns its overlay container and, through it, the active overlays; an
// overlay that its owner removes from the container by hand is deregistered as if deactivated.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/ui/window/window.h"

class ZANOverlayWindow;

// The full-size layer of the window that holds the overlays; a touch on it and on no overlay
// reaches the window's other content.
class ZANOverlayWindowContainerView : public platform::ui::View {
 public:
  using View::View;
  std::shared_ptr<platform::ui::View> hitTest(platform::ui::Point point) override;
  void willRemoveSubview(const std::shared_ptr<platform::ui::View>& subview) override;
};

class ZANOverlayWindow : public platform::ui::Window {
 public:
  // Over the main screen's bounds, or over `frame`. (A view takes subviews only once a shared
  // pointer holds it, so windows are made here rather than by their constructors.)
  static std::shared_ptr<ZANOverlayWindow> make();
  static std::shared_ptr<ZANOverlayWindow> make(platform::ui::Rect frame);
  ~ZANOverlayWindow() override;

  // Active overlays, back to front.
  const std::vector<std::shared_ptr<platform::ui::View>>& overlays() const { return overlays_; }
  const std::shared_ptr<ZANOverlayWindowContainerView>& overlayView() const { return overlayView_; }

  // Shows `view` full-size at `level` (taking it from wherever it was, so an active overlay moves to
  // its new level); nullptr does nothing.
  void activateOverlay(const std::shared_ptr<platform::ui::View>& view, double level);
  // Removes an active overlay; another view, or nullptr, does nothing.
  void deactivateOverlay(const std::shared_ptr<platform::ui::View>& view);
  // The container tells the window that one of its subviews is about to go.
  void noteOverlayRemoved(const platform::ui::View& view);
  // An active overlay's level; 0 for any other view.
  double windowLevelForOverlay(const platform::ui::View& view) const;

  // Turns and sizes the container for an interface orientation (its number), on screens without a
  // fixed coordinate space only, whose windows do not turn their content themselves.
  void updateOverlayViewForOrientation(int orientation);

  void didAddSubview(const std::shared_ptr<platform::ui::View>& subview) override;

 protected:
  ZANOverlayWindow() = default;
  explicit ZANOverlayWindow(platform::ui::Rect frame) : Window(frame) {}
  // The container and the orientation observer; run once a shared pointer holds the window.
  void commonInit();

 private:
  void updateOverlayHiddenState();
  void updateAccessibilityIsModal();
  std::ptrdiff_t indexOfOverlay(const platform::ui::View& view) const;

  std::vector<std::shared_ptr<platform::ui::View>> overlays_;
  std::vector<double> levels_;  // beside overlays_, one per overlay
  std::shared_ptr<ZANOverlayWindowContainerView> overlayView_;
  platform::NotificationCenter::ObserverToken rotationObserver_;
};
