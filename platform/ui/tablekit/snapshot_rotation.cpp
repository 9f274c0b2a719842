// Snapshot rotation: a picture of the view in three strips (fixed, stretched, fixed).
#include "platform/ui/tablekit/snapshot_rotation.h"

#include <algorithm>

#include "platform/ui/picture/picture.h"

namespace platform::ui {

// With empty insets the left and right strips get zero width and are hidden, so the whole picture
// stretches as one middle strip.
EdgeInsets SnapshotRotationDelegate::fixedInsetsForSnapshotRotation(SnapshotRotation&) { return {}; }

SnapshotRotation::SnapshotRotation(std::weak_ptr<SnapshotRotationDelegate> delegate) : delegate_(std::move(delegate)) {}

// Puts the pieces away and restores the view's hidden state if the object dies while a rotation is
// still running.
SnapshotRotation::~SnapshotRotation() { finish(); }

void SnapshotRotation::willRotateToInterfaceOrientation(InterfaceOrientation, double) {
  // Clears any rotation that never got its end call, so old pieces are not left behind and
  // wasHidden_ is not overwritten while the view is still hidden by us.
  finish();
  auto delegate = delegate_.lock();
  if (!delegate) return;
  auto container = delegate->containerViewForSnapshotRotation(*this);
  auto rotating = delegate->rotatingViewForSnapshotRotation(*this);
  if (!container || !rotating || !rotating->superview()) return;
  // Both frames start as the current frame, so frameAfterRotation() reads the old frame until the
  // animation step sets the new one.
  before_ = after_ = rotating->superview()->convertRect(rotating->frame(), container.get());
  auto picture = pictureOfView(*rotating);
  if (!picture) return;  // no picture: the view rotates as it is
  // One bitmap backs all three pieces; each shows a different contents rect of it.
  auto bitmap = std::make_shared<const platform::Image>(std::move(*picture));
  pictureSize_ = rotating->bounds().size;
  for (int i = 0; i < 3; ++i) {
    auto piece = std::make_shared<View>();
    piece->layer()->setContents(bitmap);
    piece->layer()->setContentsScale(bitmap->scale());
    container->addSubview(piece);
    pieces_.push_back(piece);
  }
  // Before the animation no insets apply: the picture sits unstretched over the view's old frame
  // in the middle strip.
  layOutPieces(before_, {});
  rotating_ = rotating;
  // Kept so finish() gives the view back its own hidden state instead of always showing it.
  wasHidden_ = rotating->isHidden();
  rotating->setHidden(true);
}

void SnapshotRotation::willAnimateRotationToInterfaceOrientation(InterfaceOrientation, double) {
  auto rotating = rotating_.lock();
  auto delegate = delegate_.lock();
  // No pieces means willRotate took no picture; the view then rotates as it is.
  if (!rotating || pieces_.empty() || !delegate) return;
  auto container = delegate->containerViewForSnapshotRotation(*this);
  if (!container || !rotating->superview()) return;
  // Lays the view out now so its frame already reflects the container's new size when it is read.
  rotating->layoutIfNeeded();
  after_ = rotating->superview()->convertRect(rotating->frame(), container.get());
  layOutPieces(after_, delegate->fixedInsetsForSnapshotRotation(*this));
}

void SnapshotRotation::didRotateFromInterfaceOrientation(InterfaceOrientation) { finish(); }

void SnapshotRotation::layOutPieces(Rect frame, EdgeInsets fixed) {
  double w = pictureSize_.width;
  if (w <= 0 || pieces_.size() != 3) return;
  // left lies in [0, w] and right in [0, w - left], so the strips never overlap. With w 320,
  // insets 10 and 60 and a new width 480, the middle strip shows the picture from 10 to 260
  // stretched to 480 - 70 = 410.
  double left = std::clamp(fixed.left, 0.0, w), right = std::clamp(fixed.right, 0.0, w - left);
  double middle = std::max(0.0, frame.width() - left - right);
  // Strips of the picture, in its unit coordinates, and where each goes.
  const Rect parts[] = {{0, 0, left / w, 1}, {left / w, 0, (w - left - right) / w, 1}, {(w - right) / w, 0, right / w, 1}};
  const Rect frames[] = {{frame.minX(), frame.minY(), left, frame.height()},
                         {frame.minX() + left, frame.minY(), middle, frame.height()},
                         {frame.minX() + left + middle, frame.minY(), right, frame.height()}};
  for (int i = 0; i < 3; ++i) {
    pieces_[i]->layer()->setContentsRect(parts[i]);
    pieces_[i]->setFrame(frames[i]);
    // A strip of zero width in the picture is hidden rather than drawn as an empty view.
    pieces_[i]->setHidden(parts[i].width() <= 0);
  }
}

void SnapshotRotation::finish() {
  for (auto& piece : pieces_) piece->removeFromSuperview();
  pieces_.clear();
  // The view is only restored if it still exists; the weak reference is then dropped.
  if (auto rotating = rotating_.lock()) rotating->setHidden(wasHidden_);
  rotating_.reset();
}

}  // namespace platform::ui
