// The pictures the editing controller moves in place of a row or a section, and the section lookup
// of a section swipe.
#include <algorithm>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/image/image_view.h"
#include "platform/ui/picture/picture.h"
#include "platform/ui/window/screen.h"
#include "uikit/KorvelCollections/Screen/KRVCollectionViewEditingController.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"

using platform::ui::CollectionViewLayoutAttributes;
using platform::ui::Rect;
using platform::ui::UiImage;
using platform::ui::View;

// Builds the pictures that stand in for a swiped row or section, and finds the section under a
// swipe. snapshotWithIndexPath and snapshotWithSection each make a view framed like the item, or
// like the union of the section's element frames, and fill it with an image. Both then pass the
// view to installSnapshot, which takes the previous picture out of its superview, keeps the new
// one in cellSnapshot_ and invalidates the layout. A section's image comes from snapshotWithRect,
// which renders the collection view's layer with its frame, delegate, clipping and indicators
// changed for the drawing, then puts them back. applyLayerShadowing shades whichever picture is
// installed, and swipedSectionAtLocation maps a point to a section through the layout's
// attributes.
void KRVCollectionViewEditingController::installSnapshot(std::shared_ptr<View> snapshot) {
  // Only one picture is held at a time, so the one being replaced leaves its superview before the
  // new one is kept.
  if (cellSnapshot_) cellSnapshot_->removeFromSuperview();
  cellSnapshot_ = std::move(snapshot);
  // The layout is invalidated so that it is computed again with the new picture in place; without
  // a collection view the picture is still kept.
  if (const auto view = collectionView()) view->collectionViewLayout()->invalidateLayout();
}

std::shared_ptr<View> KRVCollectionViewEditingController::snapshotWithIndexPath(IndexPath indexPath) {
  const auto view = collectionView();
  // An empty view is installed and returned even when there is no collection view, no attributes
  // or no cell; it then has no frame from the layout, no image, or neither.
  auto snapshot = std::make_shared<View>();
  if (view) {
    // The picture takes the frame the layout gives the item, in the collection view's coordinates,
    // so it covers the cell it stands in for.
    if (const auto attributes = view->collectionViewLayout()->layoutAttributesForItemAtIndexPath(indexPath))
      snapshot->setFrame(attributes->frame());
    // Only a cell the view currently has can be drawn; for an item without one, the picture keeps
    // its frame but stays blank.
    if (const auto cell = view->cellForItemAtIndexPath(indexPath)) {
      // The picture is drawn at the main screen's scale so that its pixels match the cell's; if
      // the drawing fails, no image is added.
      const double scale = platform::ui::Screen::main().scale();
      if (auto picture = platform::ui::pictureOfView(*cell, scale); picture.ok()) {
        auto image = std::make_shared<platform::ui::ImageView>(
            UiImage(std::make_shared<const platform::Image>(std::move(picture.value()))));
        // The cell's bounds start at the picture's own origin, so the image fills the picture
        // exactly.
        image->setFrame(cell->bounds());
        snapshot->addSubview(image);
      }
    }
  }
  installSnapshot(snapshot);
  return snapshot;
}

std::shared_ptr<View> KRVCollectionViewEditingController::snapshotWithSection(int section) {
  // The section's extent is the union of every non-null element frame: rows, header and footer.
  // Example: a header at 0–20 and rows at 20–60 and 60–100, all 320 wide, give {0, 0, 320, 100}.
  std::optional<Rect> rect;
  for (const auto& attributes : attributesAtSection(section)) {
    // Missing attributes and null frames are skipped so that they cannot stretch the union.
    if (!attributes || attributes->frame().isNull()) continue;
    rect = rect ? rect->unionWith(attributes->frame()) : attributes->frame();
  }
  // With no element frame, the picture is a view of a default Rect and gets no image.
  auto snapshot = std::make_shared<View>(rect.value_or(Rect{}));
  if (rect) {
    // The image covers exactly rect, so the image view is set at the picture's origin with rect's
    // size.
    auto image = std::make_shared<platform::ui::ImageView>(snapshotWithRect(*rect));
    image->setFrame({0, 0, rect->width(), rect->height()});
    snapshot->addSubview(image);
  }
  installSnapshot(snapshot);
  return snapshot;
}

// Gathers the layout's attributes for every item the model counts in section, followed by the
// header's and then the footer's. Items or kinds the layout has no attributes for are left out,
// and with no view or no model the list is empty.
std::vector<std::shared_ptr<CollectionViewLayoutAttributes>> KRVCollectionViewEditingController::attributesAtSection(
    int section) {
  std::vector<std::shared_ptr<CollectionViewLayoutAttributes>> found;
  const auto view = collectionView();
  const auto data = model();
  if (!view || !data) return found;
  auto& layout = *view->collectionViewLayout();
  const int count = data->numberOfItemsInSection(*view, section);
  for (int item = 0; item < count; ++item)
    if (auto attributes = layout.layoutAttributesForItemAtIndexPath(IndexPath::forItem(item, section)))
      found.push_back(std::move(attributes));
  // Header and footer are looked up at item 0 of the section, the index path used for a section's
  // supplementary views.
  for (const char* kind : {platform::ui::kCollectionElementKindSectionHeader, platform::ui::kCollectionElementKindSectionFooter})
    if (auto attributes = layout.layoutAttributesForSupplementaryViewOfKind(kind, IndexPath::forItem(0, section)))
      found.push_back(std::move(attributes));
  return found;
}

// Renders the part of the collection view inside rect into an image at screen scale. It returns
// nothing when there is no view, when rect is empty, or when the image context cannot begin.
std::optional<UiImage> KRVCollectionViewEditingController::snapshotWithRect(Rect rect) {
  const auto view = collectionView();
  if (!view || rect.isEmpty()) return std::nullopt;
  const double scale = platform::ui::Screen::main().scale();
  if (!platform::ui::beginImageContext(rect.size, false, scale).ok()) return std::nullopt;
  auto* context = platform::ui::GraphicsContext::current();
  // Shifting by rect's origin puts rect's top-left at the context's (0, 0), so only that region
  // lands inside the image.
  context->translate(-rect.minX(), -rect.minY());

  // As tall as the screen, so that the rows of the section that the list's own bounds cut off have
  // cells to draw; the list keeps its width, so that its rows keep their layout. The layout pass
  // runs while the delegate is still there to size the rows.
  const Rect frame = view->frame();
  // The screen's bounds are converted into the view's coordinate space so that both heights are
  // compared in the same units.
  const Rect screen = view->convertRectFromScreen(platform::ui::Screen::main().bounds());
  // Example: a 320×300 list on a 568-tall screen grows to 320×568 for the drawing, while a list
  // taller than the screen keeps its height.
  view->setFrame({frame.origin, {frame.width(), std::max(frame.height(), screen.height())}});
  view->layoutIfNeeded();

  // Unclipped and without indicators, so that the rows of the section on screen are drawn whole;
  // nothing of this is told to the delegate, and all of it is put back.
  const auto delegate = view->delegate();
  view->setDelegate({});
  // Every property changed below is saved first and restored after the image is taken. The offset
  // and frame are restored before the delegate comes back.
  const auto offset = view->contentOffset();
  const bool clips = view->clipsToBounds();
  const bool vertical = view->showsVerticalScrollIndicator();
  const bool horizontal = view->showsHorizontalScrollIndicator();
  auto& layer = *view->layer();
  const bool rasterized = layer.shouldRasterize();
  const double rasterizationScale = layer.rasterizationScale();
  view->setClipsToBounds(false);
  view->setShowsVerticalScrollIndicator(false);
  view->setShowsHorizontalScrollIndicator(false);
  layer.renderInContext(*context);
  layer.setRasterizationScale(scale);
  layer.setShouldRasterize(true);
  // The image is read while the context is still current; the context ends only after everything
  // is restored, and the read's result decides whether an image is returned.
  auto picture = platform::ui::imageFromCurrentImageContext();

  view->setContentOffset(offset);
  view->setFrame(frame);
  view->setShowsVerticalScrollIndicator(vertical);
  view->setShowsHorizontalScrollIndicator(horizontal);
  view->setDelegate(delegate);
  view->setClipsToBounds(clips);
  // The layer goes back to the rasterisation it had, not merely to none.
  layer.setShouldRasterize(rasterized);
  layer.setRasterizationScale(rasterizationScale);
  platform::ui::endImageContext();
  if (!picture.ok()) return std::nullopt;
  return UiImage(std::make_shared<const platform::Image>(std::move(picture.value())));
}

// Gives the installed picture a shadow at 0.2 opacity, one point below it, with a shadow path made
// from its bounds rectangle; without a picture nothing is changed.
void KRVCollectionViewEditingController::applyLayerShadowing(platform::ui::Layer&) {
  if (!cellSnapshot_) return;
  auto& layer = *cellSnapshot_->layer();
  layer.setShadowColor(platform::ui::Color::white(0));
  layer.setShadowOpacity(0.2);
  layer.setShadowOffset({0, 1});
  layer.setShadowPath(platform::ui::Path::rect(cellSnapshot_->bounds()));
}

int KRVCollectionViewEditingController::swipedSectionAtLocation(Point location) {
  const auto view = collectionView();
  if (!view) return KRVCollectionViewNoSection;
  // The search area starts at the view's frame origin and spans its content size. The first
  // attributes whose non-null frame contains location name the section, and a point over no
  // element gives KRVCollectionViewNoSection.
  const Rect area{view->frame().origin, view->contentSize()};
  for (const auto& attributes : view->collectionViewLayout()->layoutAttributesForElementsInRect(area))
    if (!attributes->frame().isNull() && attributes->frame().contains(location)) return attributes->indexPath().section;
  return KRVCollectionViewNoSection;
}
