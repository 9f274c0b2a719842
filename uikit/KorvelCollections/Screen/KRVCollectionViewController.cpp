// The list screen's controller: loading and wiring the collection view, the life cycle, and the
// sizes and selection answers it gives the collection view.
#include "uikit/KorvelCollections/Screen/KRVCollectionViewController.h"

#include "platform/base/assert.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/KorvelCollections/KRVCollectionViewCell.h"
#include "uikit/KorvelCollections/Screen/KRVCollectionViewEditingController.h"
#include "uikit/KorvelCollections/KRVCollectionViewFlowLayout.h"
#include "uikit/KorvelCollections/KRVCollectionViewLayoutAttributes.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"

using platform::ui::EdgeInsets;
using platform::ui::IndexPath;
using platform::ui::Size;

// Only an already loaded view is touched, because reading collectionView() here would build one.
KRVCollectionViewController::~KRVCollectionViewController() {
  if (!collectionView_) return;
  collectionView_->setDataSource({});
  collectionView_->setDelegate({});
}

// weak_from_this() has expired when no shared_ptr owns the controller. In that case it cannot hand
// itself out as a delegate, so the assert stops before the cast.
std::shared_ptr<KRVCollectionViewController> KRVCollectionViewController::self() {
  PLATFORM_ASSERT(!weak_from_this().expired(),
                  "KRVCollectionViewController: the collection view is made once the controller is held by a shared_ptr");
  return std::static_pointer_cast<KRVCollectionViewController>(sharedFromThis());
}

// --- Loading -------------------------------------------------------------------------------------

const std::shared_ptr<KRVCollectionView>& KRVCollectionViewController::collectionView() {
  // loadCollectionView installs and wires the view through setCollectionView before
  // collectionViewDidLoad runs, so the hook sees a wired view.
  if (!collectionView_) {
    loadCollectionView();
    collectionViewDidLoad();
  }
  return collectionView_;
}

void KRVCollectionViewController::loadCollectionView() {
  // collectionView_ is still empty here, so layout() returns layout_, making a kit flow layout if
  // none was set.
  auto view = std::make_shared<KRVCollectionView>(platform::ui::Rect{}, layout());
  view->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  setCollectionView(std::move(view));
}

void KRVCollectionViewController::setCollectionView(std::shared_ptr<KRVCollectionView> collectionView) {
  // Passing null only detaches the old view from the view tree, with no rewiring.
  if (collectionView == collectionView_) return;
  if (collectionView_) collectionView_->removeFromSuperview();
  collectionView_ = std::move(collectionView);
  if (!collectionView_) return;
  // The view is wired before it joins the view tree. If the controller's view is not loaded yet,
  // viewDidLoad adds it later.
  receivedCollectionView();
  if (isViewLoaded()) viewIfLoaded()->addSubview(collectionView_);
}

void KRVCollectionViewController::receivedCollectionView() {
  // The same shared pointer becomes the collection view's delegate, the style controller's
  // delegate and the ink delegate.
  const auto me = self();
  collectionView_->setDelegate(std::static_pointer_cast<platform::ui::CollectionViewDelegate>(me));
  collectionView_->setDataSource(model_);
  // The editing controller is built from the current model_, and setModel rebuilds it when the
  // model changes.
  installEditingController();
  auto style = std::make_shared<KRVCollectionViewStyleController>(collectionView_);
  style->setDelegate(std::static_pointer_cast<KRVCollectionViewStyleDelegate>(me));
  collectionView_->setStyleController(style);
  touchController_ = KRVInkTouchController::make(collectionView_, *KRVColorGroup::whiteColors(),
                                                 std::static_pointer_cast<KRVInkTouchControllerDelegate>(me));
  touchController_->setDelayResponseToTouch(true);
}

void KRVCollectionViewController::installEditingController() {
  collectionView_->setEditingController(KRVCollectionViewEditingController::make(collectionView_, model_));
}

// Without a collection view only the model is stored; receivedCollectionView picks it up when a
// view arrives.
void KRVCollectionViewController::setModel(std::shared_ptr<KRVCollectionViewModel> model) {
  model_ = std::move(model);
  if (!collectionView_) return;
  collectionView_->setDataSource(model_);
  installEditingController();
}

// Once a view exists layout_ is ignored, so setLayout after loading changes nothing the view uses.
std::shared_ptr<platform::ui::CollectionViewLayout> KRVCollectionViewController::layout() {
  if (collectionView_) return collectionView_->collectionViewLayout();
  if (!layout_) layout_ = std::make_shared<KRVCollectionViewFlowLayout>();
  return layout_;
}

// Only a real change acts. Before the view loads, the flag is just stored and viewWillAppear
// starts handling later. Here collectionView() may build the list.
void KRVCollectionViewController::setRespondsToKeyboardEvents(bool responds) {
  if (responds == respondsToKeyboardEvents_) return;
  respondsToKeyboardEvents_ = responds;
  if (!isViewLoaded()) return;
  if (responds)
    zan_startHandlingKeyboardEventsWithDelegate(collectionView(),
                                                std::static_pointer_cast<ZANScrollViewKeyboardManagerDelegate>(self()));
  else
    zan_stopHandlingKeyboardEvents(*collectionView());
}

// collectionView() builds on first read and is non-const, so the const override casts constness
// away. Asking for the primary scroll view can load the list.
std::shared_ptr<platform::ui::ScrollView> KRVCollectionViewController::navigationPrimaryScrollView() const {
  return const_cast<KRVCollectionViewController*>(this)->collectionView();
}

// --- Life cycle ----------------------------------------------------------------------------------

void KRVCollectionViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // Any value set before loading is overwritten here, so it must be set after this call.
  clearsSelectionOnViewWillAppear_ = true;
  const auto& view = viewIfLoaded();
  const auto& list = collectionView();
  view->addSubview(list);
  // The list fills the view's bounds at load time. Later resizing relies on the list's own
  // autoresizing mask.
  list->setFrame(view->bounds());
}

void KRVCollectionViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Handling starts on every appearance and stops in viewWillDisappear, so it runs only while the
  // screen is visible.
  if (respondsToKeyboardEvents_)
    zan_startHandlingKeyboardEventsWithDelegate(collectionView(),
                                                std::static_pointer_cast<ZANScrollViewKeyboardManagerDelegate>(self()));
  if (clearsSelectionOnViewWillAppear_)
    for (const IndexPath& path : collectionView()->indexPathsForSelectedItems())
      collectionView()->deselectItemAtIndexPath(path, animated);
}

void KRVCollectionViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // collectionView_ is read directly so that disappearing never builds a view.
  if (respondsToKeyboardEvents_ && collectionView_) zan_stopHandlingKeyboardEvents(*collectionView_);
}

void KRVCollectionViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  // The style controller's invalidation flag is reset after every layout pass.
  if (collectionView_ && collectionView_->styleController()) collectionView_->styleController()->setShouldInvalidateLayout(false);
}

// --- Sizes ---------------------------------------------------------------------------------------

Size KRVCollectionViewController::sizeForObject(const Object& object, IndexPath indexPath) {
  const auto& view = collectionView();
  const auto& style = view->styleController();
  // Without a style controller every row, header and footer gets a zero size.
  if (!style) return {};
  const double width = style->cellWidthAtSectionIndex(indexPath.section);
  EdgeInsets insets;
  const auto attributes = view->collectionViewLayout()->layoutAttributesForItemAtIndexPath(indexPath);
  // Content insets apply only when the layout returns kit attributes for the path; otherwise they
  // stay zero.
  if (const auto* kit = dynamic_cast<const KRVCollectionViewLayoutAttributes*>(attributes.get()))
    insets = style->contentViewInsetsForCellWithAttribute(*kit);
  // The base cell class is used when there is no model, no item at the path, or no answer from the
  // model.
  const KRVCollectionViewCellClass* cellClass = &KRVCollectionViewCell::cellClass();
  if (model_) {
    // The cell class of the section's item at that path (for a header or footer, its first item).
    if (const auto item = model_->itemAtIndexPath(indexPath))
      if (const auto* answer = model_->cellClassForContentViewObject(*view, *item)) cellClass = answer;
  }
  // The cell is measured at its content width. For example, width 320 with insets 16 and 16
  // measures at 288, and the top and bottom insets are then added back to the height.
  double height = cellClass->heightForObject(object, width - insets.left - insets.right, indexPath, view);
  if (style->willAnimateCellsOnAppearance()) height += style->animateCellsOnAppearancePadding();
  return {width, insets.top + insets.bottom + height};
}

Size KRVCollectionViewController::inlaidSizeForObject(const Object&, Size size, IndexPath indexPath) {
  const auto& view = collectionView();
  const auto& style = view->styleController();
  // Rows that are not inlaid, or lists without a style controller, keep their size unchanged; the
  // width never changes.
  if (!style || !style->isItemInlaidAtIndexPath(indexPath)) return size;
  const double gap = kKRVCollectionViewCellStyleCardSectionInset;
  const int section = indexPath.section;
  const int item = indexPath.item();
  const bool header = model_ && model_->hasHeaderInSection(section);
  const bool footer = model_ && model_->hasFooterInSection(section);
  const int count = view->numberOfItemsInSection(section);
  double top = 0, bottom = 0;
  // A gap above exists when there is a header or an earlier item; for item 0 the neighbour checked
  // is item -1. Example: item 1 of 3 with item 0 inlaid and item 2 not gives top 4, bottom 8,
  // growing the row by 12.
  if (header || item >= 1) top = style->isItemInlaidAtIndexPath(IndexPath::forItem(item - 1, section)) ? gap / 2 : gap;
  // A gap below exists when there is a footer or a later item; for the last item the neighbour
  // checked is item count.
  if (footer || item < count - 1)
    bottom = style->isItemInlaidAtIndexPath(IndexPath::forItem(item + 1, section)) ? gap / 2 : gap;
  return {size.width, size.height + top + bottom};
}

std::optional<Size> KRVCollectionViewController::sizeForItemAtIndexPath(CollectionView&, Layout& layout,
                                                                        IndexPath indexPath) {
  // Without a model the flow layout's fixed item size is used, or zero for any other layout.
  if (!model_) {
    const auto* flow = dynamic_cast<const KRVCollectionViewFlowLayout*>(&layout);
    return flow ? flow->itemSize() : Size{};
  }
  const Object object = model_->itemAtIndexPath(indexPath);
  // The natural size is computed first, then grown by the inlay gaps.
  return inlaidSizeForObject(object, sizeForObject(object, indexPath), indexPath);
}

std::optional<EdgeInsets> KRVCollectionViewController::insetForSectionAtIndex(CollectionView&, Layout&, int section) {
  const auto& style = collectionView()->styleController();
  // Without a style controller, sections get zero insets.
  return style ? style->insetsAtSectionIndex(section) : EdgeInsets{};
}

std::optional<double> KRVCollectionViewController::minimumLineSpacingForSectionAtIndex(CollectionView&, Layout& layout,
                                                                                      int) {
  const auto* flow = dynamic_cast<const KRVCollectionViewFlowLayout*>(&layout);
  // A layout that is not a kit flow layout gets zero line spacing.
  if (!flow) return 0.0;
  const auto& style = collectionView()->styleController();
  if (style && style->cellLayoutType() == KRVCollectionViewCellLayoutTypeGrid) return style->gridPadding();
  return flow->minimumLineSpacing();
}

std::optional<Size> KRVCollectionViewController::referenceSizeForHeaderInSection(CollectionView&, Layout& layout,
                                                                                 int section) {
  if (!model_) {
    const auto* flow = dynamic_cast<const KRVCollectionViewFlowLayout*>(&layout);
    return flow ? flow->headerReferenceSize() : Size{};
  }
  // A header is measured as if it were item 0 of its section, so the width, insets and cell class
  // come from that path. The footer below works the same way.
  if (!model_->hasHeaderInSection(section)) return Size{};
  return sizeForObject(model_->headerInSection(section), IndexPath::forItem(0, section));
}

std::optional<Size> KRVCollectionViewController::referenceSizeForFooterInSection(CollectionView&, Layout& layout,
                                                                                 int section) {
  if (!model_) {
    const auto* flow = dynamic_cast<const KRVCollectionViewFlowLayout*>(&layout);
    return flow ? flow->footerReferenceSize() : Size{};
  }
  if (!model_->hasFooterInSection(section)) return Size{};
  return sizeForObject(model_->footerInSection(section), IndexPath::forItem(0, section));
}

// --- Selection -----------------------------------------------------------------------------------

bool KRVCollectionViewController::canEditItemAtIndexPath(IndexPath indexPath) {
  // A missing model, or a model with no answer, counts as false.
  return model_ && model_->canEditItemAtIndexPath(*collectionView(), indexPath).value_or(false);
}

bool KRVCollectionViewController::canSelectItemDuringEditingAtIndexPath(IndexPath indexPath) {
  return model_ && model_->canSelectItemDuringEditingAtIndexPath(*collectionView(), indexPath).value_or(false);
}

bool KRVCollectionViewController::shouldSelectItemAtIndexPath(CollectionView&, IndexPath indexPath) {
  // Outside editing every row can be selected. While editing, a row must be both editable and
  // selectable during editing.
  if (!collectionView()->isEditing()) return true;
  return canEditItemAtIndexPath(indexPath) && canSelectItemDuringEditingAtIndexPath(indexPath);
}

bool KRVCollectionViewController::shouldDeselectItemAtIndexPath(CollectionView& collectionView, IndexPath) {
  // The view passed in is read, not collectionView(), so the answer follows that view's own
  // setting.
  return collectionView.allowsMultipleSelection();
}

std::optional<KRVCollectionViewCellStyle> KRVCollectionViewController::cellStyleForSection(KRVCollectionView& collectionView,
                                                                                           int) {
  const auto& style = collectionView.styleController();
  // Without a style controller the answer is Default, which still counts as an answer rather than
  // leaving the property to the style controller.
  return style ? style->cellStyle() : KRVCollectionViewCellStyleDefault;
}
