// The side view's content view.
#include "uikit/Panel/SideViewContent/ZANSideViewContentView.h"

#include "uikit/Core/ZANUtils.h"
#include "uikit/Panel/SideView/ZANSideViewCell.h"

namespace {
// The carousel's fixed height, used both for its frame and for its background viewport.
constexpr double kCarouselHeight = 152;
constexpr double kCarouselBackgroundOutset = 20;
}  // namespace

// setUp calls shared_from_this, which needs the view already owned by a shared_ptr, so it runs
// after construction and not in the constructor.
std::shared_ptr<ZANSideViewContentView> ZANSideViewContentView::make(platform::ui::Rect frame,
                                                                     std::shared_ptr<const KRVColorGroup> colorGroup) {
  auto view = std::make_shared<ZANSideViewContentView>(frame);
  view->setUp(std::move(colorGroup));
  return view;
}

ZANSideViewContentView::ZANSideViewContentView(platform::ui::Rect frame) : platform::ui::View(frame) {}

// The subviews get empty frames here. layoutSubviews sizes them from the display options.
void ZANSideViewContentView::setUp(std::shared_ptr<const KRVColorGroup> colorGroup) {
  carouselView_ = ZANSideViewCarouselView::make({});
  carouselView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  // Display options start at 0: nothing above the list until they say otherwise.
  carouselView_->setHidden(true);

  headerButton_ = ZANSideViewSignInHeader::make({}, std::move(colorGroup));
  headerButton_->setHidden(true);
  headerButton_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);

  // Rows and items touch with no spacing. The section inset's only non-zero side is 8.
  collectionViewLayout_ = std::make_shared<ZANSideViewFlowLayout>();
  collectionViewLayout_->setMinimumInteritemSpacing(0);
  collectionViewLayout_->setMinimumLineSpacing(0);
  collectionViewLayout_->setScrollDirection(platform::ui::CollectionViewScrollDirection::Vertical);
  collectionViewLayout_->setSectionInset({0, 0, 8, 0});

  // The list takes this view's background colour as it stands when setUp runs.
  collectionView_ = std::make_shared<platform::ui::CollectionView>(platform::ui::Rect{}, collectionViewLayout_);
  collectionView_->setAlwaysBounceVertical(true);
  collectionView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                       platform::ui::kAutoresizingFlexibleHeight);
  collectionView_->setBackgroundColor(backgroundColor());
  collectionView_->setScrollsToTop(false);
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setAccessibilityIdentifier(kZANSidePanelAccessibilityIdentifier);

  // The list is added first, so the carousel and the header are stacked above it.
  addSubview(collectionView_);
  addSubview(carouselView_);
  addSubview(headerButton_);

  // The controller holds its delegate weakly: hand it this view under the view's own ownership.
  std::shared_ptr<KRVInkTouchControllerDelegate> delegate(shared_from_this(), this);
  // Ink is drawn with the white colour group. The delayed response keeps a touch from inking at
  // once, before the controller decides.
  inkTouchController_ = KRVInkTouchController::make(collectionView_, *KRVColorGroup::whiteColors(), delegate);
  inkTouchController_->setDelayResponseToTouch(true);
}

void ZANSideViewContentView::setDisplayOptions(ZANSideViewDisplayOptions options) {
  // Skipping an unchanged value avoids needless visibility changes and a layout pass.
  if (options == displayOptions_) return;
  displayOptions_ = options;
  headerButton_->setHidden((options & ZANSideViewDisplayOptionSignInHeader) == 0);
  carouselView_->setHidden((options & ZANSideViewDisplayOptionCarousel) == 0);
  setNeedsLayout();
}

// Each shown band pushes the list down. With bounds 0,0,320,600 and only the carousel, the
// carousel covers 0 to 152 and the list starts at 152 with height 448. With both bands, the
// carousel starts below the header's height.
void ZANSideViewContentView::layoutSubviews() {
  platform::ui::View::layoutSubviews();
  const platform::ui::Rect b = bounds();
  double top = 0;
  if (displayOptions_ & ZANSideViewDisplayOptionSignInHeader) {
    const double height = ZANHeaderMinHeight();
    headerButton_->setFrame({b.origin.x, b.origin.y, b.size.width, height});
    top = height;
  }
  if (displayOptions_ & ZANSideViewDisplayOptionCarousel) {
    carouselView_->setFrame({b.origin.x, top, b.size.width, kCarouselHeight});
    carouselView_->setBackgroundViewportHeight(kCarouselHeight, kCarouselBackgroundOutset);
    top += kCarouselHeight;
  }
  collectionView_->setFrame({b.origin.x, b.origin.y + top, b.size.width, b.size.height - top});
}

// Reads the controller's gesture location in the list's coordinates. A missing recognizer, or a
// point over no row, gives no index path.
std::optional<platform::ui::IndexPath> ZANSideViewContentView::touchedIndexPath(KRVInkTouchController& controller) const {
  const auto& recognizer = controller.gestureRecognizer();
  if (!recognizer) return std::nullopt;
  return collectionView_->indexPathForItemAtPoint(recognizer->locationInView(collectionView_.get()));
}

std::optional<bool> ZANSideViewContentView::shouldInkTouchControllerProcessInkTouches(KRVInkTouchController& controller) {
  return touchedIndexPath(controller).has_value();
}

// The location argument is not used; the row comes from the recognizer's own location. A cell that
// is not a ZANSideViewCell gives no ink view.
std::shared_ptr<KRVInkView> ZANSideViewContentView::inkTouchControllerInkViewAtTouchLocation(KRVInkTouchController& controller,
                                                                                             platform::ui::Point) {
  const auto path = touchedIndexPath(controller);
  if (!path) return nullptr;
  auto cell = std::dynamic_pointer_cast<ZANSideViewCell>(collectionView_->cellForItemAtIndexPath(*path));
  return cell ? cell->inkView() : nullptr;
}
