// A window that hosts overlay views above all its other content: full-size views stacked by a
// numeric level (higher in front; among equal levels the later one in front), in a container that
// stays in front of whatever the window gets later. Touches that hit no overlay pass through to the
// content below. The container is hidden while there are no overlays.
//
// Main thread only. Make it with make(); the window holds its overlays while they are active.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/window/window.h"

class ZANOverlayWindow;

// The overlays' container; it tells its window when an overlay leaves it by any way.
class ZANOverlayWindowContainerView : public platform::ui::View {
 public:
  ZANOverlayWindowContainerView(platform::ui::Rect frame, std::weak_ptr<ZANOverlayWindow> window);
  void willRemoveSubview(const std::shared_ptr<platform::ui::View>& subview) override;
  // A hit on the container itself gives no view.
  std::shared_ptr<platform::ui::View> hitTest(platform::ui::Point point) override;

 private:
  std::weak_ptr<ZANOverlayWindow> window_;  // owns this view while it lives
};

class ZANOverlayWindow : public platform::ui::Window {
  struct Passkey {};

 public:
  static std::shared_ptr<ZANOverlayWindow> make();
  static std::shared_ptr<ZANOverlayWindow> make(platform::ui::Rect frame);
  ZANOverlayWindow(Passkey, platform::ui::Rect frame);

  // Takes the view out of any parent and puts it, full-size, into the container at its level's
  // place. A view already active moves to its new level's place.
  void activateOverlay(const std::shared_ptr<platform::ui::View>& view, double level);
  // Removes the view when it is one of the overlays; otherwise nothing.
  void deactivateOverlay(const std::shared_ptr<platform::ui::View>& view);

  // Back to front.
  std::vector<std::shared_ptr<platform::ui::View>> overlays() const;
  const std::shared_ptr<ZANOverlayWindowContainerView>& overlayView() const { return overlayView_; }

  // Keeps the container in front of views added later.
  void didAddSubview(const std::shared_ptr<platform::ui::View>& subview) override;

 private:
  friend class ZANOverlayWindowContainerView;
  struct Overlay {
    std::shared_ptr<platform::ui::View> view;
    double level;
  };
  // An overlay is leaving the container: it is no overlay any more.
  void noteOverlayRemoved(const platform::ui::View& view);
  void updateOverlayHiddenState();

  std::vector<Overlay> overlays_;
  std::shared_ptr<ZANOverlayWindowContainerView> overlayView_;
};
