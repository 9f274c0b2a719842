// Snapshot rotation: while the interface rotates, a still picture of a view stands in for it and
// stretches from its old frame to its new one, instead of the view laying itself out at every
// step; the view shows again when the rotation ends. Fixed insets keep strips at the picture's
// left and right edges unstretched (a list's trailing accessories, say).
//
// Main thread only. The rotation object holds its delegate weakly, and the picture views while a
// rotation runs.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/view/view.h"
#include "platform/ui/window/interface.h"

namespace platform::ui {

class SnapshotRotation;

class SnapshotRotationDelegate {
 public:
  virtual ~SnapshotRotationDelegate() = default;
  // The view the picture is put in.
  virtual std::shared_ptr<View> containerViewForSnapshotRotation(SnapshotRotation& rotation) = 0;
  // The view pictured (a descendant of the container, or the container's subview).
  virtual std::shared_ptr<View> rotatingViewForSnapshotRotation(SnapshotRotation& rotation) = 0;
  // Strips of the picture that keep their width; none by default. Asked after the new frame is
  // known, so frameAfterRotation() can be read.
  virtual EdgeInsets fixedInsetsForSnapshotRotation(SnapshotRotation& rotation);
};

class SnapshotRotation {
 public:
  explicit SnapshotRotation(std::weak_ptr<SnapshotRotationDelegate> delegate);
  ~SnapshotRotation();

  // The rotating view's frame in the container before and after the rotation.
  Rect frameBeforeRotation() const { return before_; }
  Rect frameAfterRotation() const { return after_; }
  // Whether a picture stands in for the view now.
  bool isShowingSnapshot() const { return !pieces_.empty(); }

  // Takes the picture and hides the view.
  void willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration);
  // Called inside the rotation's animation, after the container took its new size: the picture
  // moves and stretches to the view's new frame.
  void willAnimateRotationToInterfaceOrientation(InterfaceOrientation orientation, double duration);
  // Removes the picture and shows the view.
  void didRotateFromInterfaceOrientation(InterfaceOrientation fromOrientation);

 private:
  void layOutPieces(Rect frame, EdgeInsets fixed);
  void finish();

  std::weak_ptr<SnapshotRotationDelegate> delegate_;
  std::weak_ptr<View> rotating_;
  std::vector<std::shared_ptr<View>> pieces_;  // left, middle, right strips of the picture
  Size pictureSize_;
  Rect before_, after_;
  bool wasHidden_ = false;
};

}  // namespace platform::ui
