// Swipe to dismiss: the user throws a whole section (one card) off the screen sideways. A
// horizontal pan on the controller's view takes a still image of the section, hides its real rows,
// and moves, tilts and fades the image with the finger; on release the card either flies off and
// the delegate is told to delete the section, or springs back and the rows show again. Whether a
// section may go is asked of the delegate, a view controller whose view carries the pan.
//
// Main thread only. The animations object holds its delegate and its table weakly and the
// controller's view and its recogniser strongly. Made with make(), as the recogniser targets it.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/animation/animation.h"
#include "platform/ui/gesture/pan_gesture_recognizer.h"
#include "platform/ui/image/image_view.h"
#include "platform/ui/table/index_path.h"
#include "uikit/Tables/ZANTableViewDismissDelegate.h"

class ZANTableView;

class ZANTableViewAnimations : public ZANTableViewDismissDelegate,
                               public platform::ui::AnimationDelegate,
                               public platform::ui::GestureRecognizerDelegate,
                               public std::enable_shared_from_this<ZANTableViewAnimations> {
 public:
  // `delegate` must be a view controller: its view carries the pan (disabled until switched on).
  static std::shared_ptr<ZANTableViewAnimations> make(const std::shared_ptr<ZANTableViewDismissDelegate>& delegate,
                                                      const std::shared_ptr<ZANTableView>& tableView);
  ZANTableViewAnimations(std::weak_ptr<ZANTableViewDismissDelegate> delegate, std::weak_ptr<ZANTableView> tableView,
                         std::shared_ptr<platform::ui::View> controllerView);
  ~ZANTableViewAnimations() override;

  std::weak_ptr<ZANTableViewDismissDelegate> delegate() const { return delegate_; }
  std::weak_ptr<ZANTableView> tableView() const { return tableView_; }
  const std::shared_ptr<platform::ui::View>& controllerView() const { return controllerView_; }
  const std::shared_ptr<platform::ui::PanGestureRecognizer>& panGesture() const { return panGesture_; }

  bool enableSwipeToDismissSection() const { return enabled_; }
  // Also switches the recogniser on or off.
  void setEnableSwipeToDismissSection(bool enable);

  // No unless switched on; then the delegate's answer. The notices go to the delegate with this
  // object's own table and section, whatever the arguments.
  bool tableViewCanSwipeToDismissAtSection(ZANTableView& tableView, int section) override;
  void tableViewWillBeginSwipeToDismissAtSection(ZANTableView& tableView, int section) override;
  void tableViewDidEndSwipeToDismissAtSection(ZANTableView& tableView, int section) override;
  void tableViewDidCancelSwipeToDismissAtSection(ZANTableView& tableView, int section) override;

  bool swipeToDismissAllowed();
  // Half the controller view's width.
  double distanceThresholdForDismissal() const;
  // 1 up to 50 points, falling to 0.5 at the threshold and beyond; 1 on views too narrow to have a
  // fading stretch (100 points or less).
  double dismissalAlphaForTranslationX(double x) const;
  // The row under the point, else the first visible row of the section whose header is under it.
  std::optional<platform::ui::IndexPath> indexPathForSectionAtPoint(platform::ui::Point point) const;

  void handlePan(platform::ui::PanGestureRecognizer& recognizer);
  // The pan begins only for a mostly sideways movement, and alongside the table's own scrolling
  // pan, which would otherwise take every drag that starts on the table.
  std::optional<bool> gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) override;
  std::optional<bool> shouldRecognizeSimultaneouslyWith(platform::ui::GestureRecognizer& recognizer,
                                                        platform::ui::GestureRecognizer& other) override;
  // The section's still image, drawn from the table's layer.
  std::optional<platform::ui::UiImage> snapshotWithRect(platform::ui::Rect rect);
  void animateFinalCardDismissalToTranslationX(double x);
  void restorePanningCardIfNecessaryWithMomentumX(double momentum);
  void restorePanningCard();
  void animationDidStop(const platform::ui::Animation& animation, bool finished) override;

  int dismissSection() const { return dismissSection_; }
  const std::shared_ptr<platform::ui::ImageView>& dismissSnapshotView() const { return dismissSnapshotView_; }
  const std::vector<platform::ui::IndexPath>& dismissIndexPaths() const { return dismissIndexPaths_; }

 private:
  void began(platform::ui::Point location);
  void changed(double translation);
  void ended(double translation, double velocity);
  // Hands the table layer back the rasterisation it had before the swipe.
  void restoreRasterization();

  std::weak_ptr<ZANTableViewDismissDelegate> delegate_;
  std::weak_ptr<ZANTableView> tableView_;
  std::shared_ptr<platform::ui::View> controllerView_;
  std::shared_ptr<platform::ui::PanGestureRecognizer> panGesture_;
  bool enabled_ = false;
  int dismissSection_ = 0;
  // A card is out, from the delegate's will-begin until it is thrown off or restored: the cancel
  // notice comes only after a will-begin, and only once.
  bool swiping_ = false;
  std::shared_ptr<platform::ui::ImageView> dismissSnapshotView_;
  std::vector<platform::ui::IndexPath> dismissIndexPaths_;
  struct Rasterization {
    bool shouldRasterize;
    double scale;
  };
  std::optional<Rasterization> savedRasterization_;
};
