// The direct manipulation of a collection screen: entering and leaving editing, reordering rows by
// long-pressing and dragging them, and dismissing a row (or, outside editing, a whole section) by
// swiping it sideways off the screen. It works on snapshots: the row or section being handled is
// hidden by the flow layout and a picture of it moves instead, so the collection view changes only
// when the model commits a move or a removal. Every permission comes from the model; a model that
// gives no answer allows the action and is not told.
//
// A row dropped, thrown off or springing back is still animating when the next long press or swipe
// may begin: that pick-up first finishes the earlier one (its model hears the end or the cancel it
// is owed; a row thrown off flies on by itself), so that every begin the model heard gets an end or
// a cancel, and the earlier animation's end changes nothing of the new one.
//
// Main thread only. The collection view holds the controller; the controller holds the collection
// view and the model weakly, and its two recognisers, which it adds to the collection view and
// takes off again when it goes.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/animation/animation.h"
#include "platform/ui/gesture/long_press_gesture_recognizer.h"
#include "platform/ui/gesture/pan_gesture_recognizer.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/layer/layer.h"
#include "platform/ui/view/view.h"
#include "uikit/KorvelCollections/KRVCollectionView.h"

class KRVCollectionViewModel;

// The section number that names no section.
inline constexpr int KRVCollectionViewNoSection = -1;
// How far a row may be swiped before it turns and fades, in points.
inline constexpr double kKRVCollectionViewSwipeFreeDistance = 50;
// The key of the spring-back animation on the picture's layer.
inline constexpr const char* kKRVCollectionViewSpringBackAnimationKey = "KRVCollectionViewSpringBack";

class KRVCollectionViewEditingController : public KRVCollectionViewEditing,
                                           public platform::ui::GestureRecognizerDelegate,
                                           public platform::ui::AnimationDelegate,
                                           public std::enable_shared_from_this<KRVCollectionViewEditingController> {
  struct Passkey {};

 public:
  using IndexPath = platform::ui::IndexPath;
  using Point = platform::ui::Point;
  using GestureRecognizer = platform::ui::GestureRecognizer;
  using GestureState = platform::ui::GestureRecognizerState;

  // Adds a long-press and a pan recogniser to the collection view and registers the information
  // bar for both of its kinds.
  static std::shared_ptr<KRVCollectionViewEditingController> make(const std::shared_ptr<KRVCollectionView>& collectionView,
                                                                  const std::shared_ptr<KRVCollectionViewModel>& model);
  KRVCollectionViewEditingController(Passkey, const std::shared_ptr<KRVCollectionView>& collectionView,
                                     const std::shared_ptr<KRVCollectionViewModel>& model);
  ~KRVCollectionViewEditingController() override;
  KRVCollectionViewEditingController(const KRVCollectionViewEditingController&) = delete;
  KRVCollectionViewEditingController& operator=(const KRVCollectionViewEditingController&) = delete;

  std::shared_ptr<KRVCollectionView> collectionView() const { return collectionView_.lock(); }
  std::shared_ptr<KRVCollectionViewModel> model() const { return model_.lock(); }
  std::optional<IndexPath> reorderableCellIndexPath() const override { return reorderableCellIndexPath_; }
  std::optional<IndexPath> panningCellIndexPath() const override { return panningCellIndexPath_; }
  // KRVCollectionViewNoSection while no section is swiped.
  int panningSectionIndex() const { return panningSection_; }
  std::optional<int> panningSection() const override;
  const std::shared_ptr<platform::ui::LongPressGestureRecognizer>& longPressGestureRecognizer() const {
    return longPressGestureRecognizer_;
  }
  const std::shared_ptr<platform::ui::PanGestureRecognizer>& panGestureRecognizer() const {
    return panGestureRecognizer_;
  }
  // The picture being moved, if any.
  const std::shared_ptr<platform::ui::View>& cellSnapshot() const { return cellSnapshot_; }
  bool isReordering() const { return isReordering_; }

  // --- Editing mode ------------------------------------------------------------------------------
  bool isEditing() const { return editing_; }
  void setEditing(bool editing) { setEditing(editing, false); }
  // Multiple selection exactly while editing, the selection cleared, every row inlaid (or none);
  // the model hears will-begin (will-end) at once and did-begin (did-end) once the rows are in place.
  void setEditing(bool editing, bool animated) override;

  // --- Gesture targets -----------------------------------------------------------------------------
  void handleLongPressGesture(platform::ui::LongPressGestureRecognizer& recognizer);
  void handlePanGesture(platform::ui::PanGestureRecognizer& recognizer);
  void panToReorderWithRecognizer(platform::ui::PanGestureRecognizer& recognizer);
  void panToDismissWithRecognizer(platform::ui::PanGestureRecognizer& recognizer);

  // --- Gesture arbitration -------------------------------------------------------------------------
  // The long press only while editing; the pan while editing or when swiping is allowed.
  std::optional<bool> gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
  std::optional<bool> shouldRecognizeSimultaneouslyWith(GestureRecognizer&, GestureRecognizer&) override { return true; }
  // Every other pan (the collection view's scrolling) waits for this controller's pan to fail.
  std::optional<bool> shouldBeRequiredToFailBy(GestureRecognizer& recognizer, GestureRecognizer& other) override;

  // --- Steps ---------------------------------------------------------------------------------------
  // The reorder step: commits a move to the row under the finger when the model allows it, no move
  // is being committed and no batch of the model runs (the next movement of the finger tries again).
  void invalidateLayoutIfNecessary();
  // Cancels the recogniser's gesture (turning it off and on again).
  void exitPanToDismissWithRecognizer(GestureRecognizer& recognizer);
  // A swing about a point 400 points below the row, and a shift of at least 50 points.
  platform::ui::AffineTransform transformItemDismissalToTranslationX(double translationX) const;
  // Half the collection view's width.
  double distanceThresholdForDismissal() const;
  // 1 up to 50 points, falling to 0.5 at the threshold and staying there. A collection view 100
  // points wide or narrower leaves no room to fade: the row keeps alpha 1.
  double dismissalAlphaForTranslationX(double translationX) const;
  // The model removes the row or section; the picture flies off and goes.
  void animateFinalItemDismissalToTranslationX(double translationX);
  // The picture springs back, overshooting by the momentum, and the model hears of the cancel (at
  // once when the picture has not moved).
  void restorePanningItemIfNecessaryWithMomentumX(double momentumX);
  void cancelPanningItem();
  // Drops the picture and what it stood for; the hidden rows show again.
  void restoreEditingItem();
  void animationDidStop(const platform::ui::Animation& animation, bool finished) override;

  // --- Snapshots -----------------------------------------------------------------------------------
  // A picture of the row in a view at the row's place; the layout hides the row from now on.
  std::shared_ptr<platform::ui::View> snapshotWithIndexPath(IndexPath indexPath);
  // A picture of the section (items, header, footer) in a view over their union.
  std::shared_ptr<platform::ui::View> snapshotWithSection(int section);
  // The collection view's content in `rect` (content coordinates) at the screen's scale, drawn while
  // the list reaches as far down as the screen does, so that rows its bounds cut off are drawn too;
  // nothing when it cannot be drawn. The collection view's delegate, offset, frame, clipping,
  // indicators and its layer's rasterisation are as before afterwards.
  std::optional<platform::ui::UiImage> snapshotWithRect(platform::ui::Rect rect);
  // The attributes of the section's items, then its header's and footer's.
  std::vector<std::shared_ptr<platform::ui::CollectionViewLayoutAttributes>> attributesAtSection(int section);
  // The section whose element is under the point; KRVCollectionViewNoSection when none is.
  int swipedSectionAtLocation(Point location);
  void applyLayerShadowing(platform::ui::Layer& layer);

 private:
  class SpringBackEnd;
  // What the last pick-up still animates on screen.
  enum class Settling { None, Dropping, FlyingOff, SpringingBack };

  void setUp(const std::shared_ptr<KRVCollectionView>& collectionView);
  // Brings what an earlier pick-up still animates to its end at once, before a new one begins.
  void finishSettling();
  // The end of a drop: the model hears the drag ended, the row shows again, scrolling comes back.
  void finishDrop();
  void springBackDidStop(const std::shared_ptr<platform::ui::View>& snapshot, const platform::ui::Animation& animation,
                         bool finished);
  // One reading of a swipe: the state, the sideways translation, the velocity and the location.
  void panToDismiss(GestureState state, double translationX, Point velocity, Point location,
                    GestureRecognizer& recognizer);
  void beginPanToDismiss(Point velocity, Point location, GestureRecognizer& recognizer);
  // The move that empties a section: it goes, and the row joins the target's section.
  void commitSectionEmptyingMove(IndexPath current, IndexPath target);
  void commitMove(IndexPath current, IndexPath target);
  void didCommitMove(IndexPath current, IndexPath target);
  // Replaces the picture (removing any earlier one) and hides what it stands for.
  void installSnapshot(std::shared_ptr<platform::ui::View> snapshot);

  std::weak_ptr<KRVCollectionView> collectionView_;
  std::weak_ptr<KRVCollectionViewModel> model_;
  std::optional<IndexPath> reorderableCellIndexPath_;
  std::optional<IndexPath> panningCellIndexPath_;
  int panningSection_ = KRVCollectionViewNoSection;
  bool editing_ = false;
  std::shared_ptr<platform::ui::LongPressGestureRecognizer> longPressGestureRecognizer_;
  std::shared_ptr<platform::ui::PanGestureRecognizer> panGestureRecognizer_;
  Point selectedCellLocation_;
  Point initialCellLocation_;
  std::shared_ptr<platform::ui::View> cellSnapshot_;
  bool isReordering_ = false;
  Settling settling_ = Settling::None;
  // The delegate of the running spring-back (animations hold their delegates weakly).
  std::shared_ptr<platform::ui::AnimationDelegate> springBackEnd_;
};
