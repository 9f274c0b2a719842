// The collection cell: hosting a content view, applying the row's attributes (background,
// divider, accessory, editing controls, colours, first-appearance fade) and laying them out.
#include "uikit/KorvelCollections/KRVCollectionViewCell.h"

#include "platform/base/bundle.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/transaction.h"
#include "platform/ui/animation/view_animation.h"
#include "uikit/ContentViews/ZANTextContentView.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/KorvelCollections/KRVCollectionView.h"
#include "uikit/KorvelCollections/KRVCollectionViewLayoutAttributes.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleDelegate.h"

using platform::ui::AffineTransform;
using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::UiImage;
using platform::ui::ViewAnimation;
using platform::ui::IndexPath;

namespace {

// The distance an editing control sits off its place while hidden; the reorder control is pushed
// towards the leading edge and the selector towards the trailing edge.
constexpr double kControlHiddenShift = 16;
// The distance the accessory moves, towards the leading side, while the selector takes its place.
constexpr double kAccessoryHiddenShift = 24;
// Icon types and tone handed to KRVIcon and the grey colour group for the three accessory images;
// only setAccessoryType reads them.
constexpr KRVIconType kDisclosureIconType = 10;
constexpr KRVIconType kCheckmarkIconType = 8;
constexpr KRVIconType kInfoIconType = 17;
constexpr std::int64_t kDisclosureTone = 6;

// Without a main bundle there is no image at all, and the controls are made with an empty image
// and so a zero size.
std::optional<UiImage> namedImage(const char* name) {
  auto bundle = platform::Bundle::mainBundle();
  if (!bundle) return std::nullopt;
  return UiImage::named(name, *bundle);
}

// Shrinks the rect by the insets, for example {0, 0, 320, 44} with left 16 and right 8 gives {16,
// 0, 296, 44}; nothing clamps the result when the insets are wider than the rect.
Rect insetRect(const Rect& rect, const platform::ui::EdgeInsets& insets) {
  return {rect.origin.x + insets.left, rect.origin.y + insets.top, rect.size.width - insets.left - insets.right,
          rect.size.height - insets.top - insets.bottom};
}

// Runs `changes` with layer actions off, as one transaction.
template <typename Changes>
void withoutActions(const Changes& changes) {
  // Begin and commit bracket the changes, so the new controls take their hidden alpha and offset
  // at once instead of animating from their defaults.
  platform::ui::Transaction::begin();
  platform::ui::Transaction::setDisableActions(true);
  changes();
  platform::ui::Transaction::commit();
}

}  // namespace

// A cell with an empty frame; its real size arrives with its layout attributes.
std::shared_ptr<KRVCollectionViewCell> KRVCollectionViewCellClass::makeCell() const {
  return std::make_shared<KRVCollectionViewCell>();
}

double KRVCollectionViewCellClass::heightForObject(const std::shared_ptr<ZANContentViewObject>& object, double itemWidth,
                                                  IndexPath indexPath,
                                                  const std::shared_ptr<KRVCollectionView>& collectionView) const {
  // Forwards to the cell's static rule, so a subclass's class object can override the height
  // without touching the cell.
  return KRVCollectionViewCell::heightForObject(object, itemWidth, indexPath, collectionView);
}

const KRVCollectionViewCellClass& KRVCollectionViewCell::cellClass() {
  // One shared class object, built on the first call; the language makes that first construction
  // happen once.
  static const KRVCollectionViewCellClass instance;
  return instance;
}

// The background, divider and ink views are only built here and take the frame's size;
// installSubviews puts them in the tree later.
KRVCollectionViewCell::KRVCollectionViewCell(Rect frame)
    : CollectionViewCell(frame),
      backgroundImageView_(std::make_shared<ImageView>(Rect{{0, 0}, frame.size})),
      dividerView_(std::make_shared<ImageView>(Rect{{0, 0}, frame.size})),
      inkView_(std::make_shared<KRVInkView>(Rect{{0, 0}, frame.size}, std::optional<Color>{})) {
  // Unclipped so that the background, grown by its outsets in layoutSubviews, can draw beyond the
  // cell's bounds.
  setClipsToBounds(false);
  // The ink ripple never spreads wider than the cell's starting width.
  inkView_->setMaxRippleRadius(frame.size.width);
}

void KRVCollectionViewCell::installSubviews() const {
  // The flag makes the call idempotent, so every accessor and entry point can call it first
  // without adding the views twice.
  if (subviewsInstalled_) return;
  subviewsInstalled_ = true;
  // The const accessors need to install views too, hence the cast away from const.
  auto* self = const_cast<KRVCollectionViewCell*>(this);
  self->setBackgroundView(backgroundImageView_);
  contentView();
  // The divider and then the ink are added last, so the ink is the topmost of these subviews.
  self->addSubview(dividerView_);
  self->addSubview(inkView_);
}

const std::shared_ptr<KRVInkView>& KRVCollectionViewCell::inkView() const {
  installSubviews();
  return inkView_;
}

const std::shared_ptr<platform::ui::ImageView>& KRVCollectionViewCell::dividerView() const {
  installSubviews();
  return dividerView_;
}

bool KRVCollectionViewCell::isRightToLeft() const { return zan_shouldRelayoutSubviewsForRTL(*this); }

double KRVCollectionViewCell::heightForObject(const std::shared_ptr<ZANContentViewObject>& object, double itemWidth,
                                             IndexPath, const std::shared_ptr<KRVCollectionView>&) {
  // A null object, or a content view class that gives no height, yields 0.
  if (!object) return 0;
  return object->contentViewClass().heightForObject(*object, itemWidth).value_or(0);
}

void KRVCollectionViewCell::updateCellWithObject(const std::shared_ptr<ZANContentViewObject>& object) {
  if (!object) return;
  installSubviews();
  const ZANContentViewClass& viewClass = object->contentViewClass();
  // A hosted view of another class cannot show this object, so it leaves the tree and a fresh one
  // is made below.
  if (objectContentView_ && !viewClass.isClassOfView(*objectContentView_)) {
    objectContentView_->removeFromSuperview();
    objectContentView_.reset();
  }
  const auto& area = contentView();
  if (!objectContentView_) {
    // The content area is sized first so that the new view is made at the area's bounds, and
    // autoresizing then keeps it filling the area.
    area->setFrame(insetRect(bounds(), contentViewInsets()));
    area->setClipsToBounds(true);
    objectContentView_ = viewClass.makeView(area->bounds());
    objectContentView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                            platform::ui::kAutoresizingFlexibleHeight);
    // This runs once objectContentView_ is set, because it reads that member to reach the labels.
    updateLabelBackgroundColor();
    area->addSubview(objectContentView_);
  }
  // Interaction and selection are set again on each update, because a kept view still holds the
  // previous row's state.
  objectContentView_->setUserInteractionEnabled(shouldEnableCellInteractions());
  objectContentView_->setSelected(isSelected());
  objectContentView_->updateViewWithObject(object);
  objectContentView_->setNeedsLayout();
}

platform::ui::EdgeInsets KRVCollectionViewCell::contentViewInsets() const {
  // The math works in leading and trailing terms and maps back to left and right at the end.
  const bool rtl = isRightToLeft();
  double leading = rtl ? contentViewInsets_.right : contentViewInsets_.left;
  double trailing = rtl ? contentViewInsets_.left : contentViewInsets_.right;
  // A control widens the insets only while editing, when the mask asks for it and after it has
  // been made.
  const bool reorderShows = editing_ && shouldShowReorderControl() && editingReorderImageView_;
  const bool selectorShows = editing_ && shouldShowSelectorControl() && editingSelectorImageView_;
  if (reorderShows) leading += accessoryInsets_.left + editingReorderImageView_->bounds().size.width;
  // The selector and the accessory share the trailing side, so only one of them is counted, and
  // the selector wins. For example, left to right with a stored right inset of 16, an accessory 12
  // wide and an accessory inset of 10, the result's right is 38.
  if (selectorShows) {
    trailing += accessoryInsets_.right + editingSelectorImageView_->bounds().size.width;
  } else if (accessoryType_ != KRVCollectionViewCellAccessoryNone && accessoryImageView_) {
    trailing += accessoryInsets_.right + accessoryImageView_->bounds().size.width;
  }
  EdgeInsets insets = contentViewInsets_;
  // In right to left the leading amount becomes the right inset; for example, a reorder control 24
  // wide with an accessory left inset of 8 on a stored right of 16 gives a right of 48.
  insets.left = rtl ? trailing : leading;
  insets.right = rtl ? leading : trailing;
  return insets;
}

void KRVCollectionViewCell::setEditing(bool editing, bool) {
  // The animated flag is dropped; the fades and shifts happen in applyLayoutAttributes.
  editing_ = editing;
  updateInterfaceForEditing();
}

void KRVCollectionViewCell::updateInterfaceForEditing() {
  installSubviews();
  // Interaction follows the new mode even when editing ends; ending editing neither removes nor
  // hides the controls here.
  if (objectContentView_) objectContentView_->setUserInteractionEnabled(shouldEnableCellInteractions());
  if (!editing_) return;
  const bool rtl = isRightToLeft();
  // The sign of the offset flips in right to left, so hidden controls always sit outward towards
  // their own edge.
  const double d = rtl ? -kControlHiddenShift : kControlHiddenShift;
  using namespace platform::ui;
  withoutActions([&] {
    // Each control is made only once; later calls reuse it, and applyLayoutAttributes turns it on
    // or off.
    if (shouldShowReorderControl() && !editingReorderImageView_) {
      editingReorderImageView_ = std::make_shared<ImageView>(namedImage(kKRVCollectionsCellReorderImageName));
      editingReorderImageView_->setAlpha(0);
      // It starts invisible and pushed towards the leading side; applyLayoutAttributes later
      // brings it to identity and full alpha.
      editingReorderImageView_->setTransform(AffineTransform::translation(-d, 0));
      updateAccessoryView(*editingReorderImageView_, true);
      // The flexible trailing margin keeps it pinned to the leading edge, and the flexible top and
      // bottom margins keep its vertical place as the height changes.
      editingReorderImageView_->setAutoresizingMask(
          (rtl ? kAutoresizingFlexibleLeftMargin : kAutoresizingFlexibleRightMargin) | kAutoresizingFlexibleTopMargin |
          kAutoresizingFlexibleBottomMargin);
      addSubview(editingReorderImageView_);
    }
    if (shouldShowSelectorControl() && !editingSelectorImageView_) {
      // It starts with the unselected image; setSelected crossfades it later.
      editingSelectorImageView_ = std::make_shared<ImageView>(namedImage(kKRVCollectionsCellUnselectedImageName));
      editingSelectorImageView_->setAlpha(0);
      editingSelectorImageView_->setTransform(AffineTransform::translation(d, 0));
      updateAccessoryView(*editingSelectorImageView_, false);
      editingSelectorImageView_->setAutoresizingMask(
          (rtl ? kAutoresizingFlexibleRightMargin : kAutoresizingFlexibleLeftMargin) | kAutoresizingFlexibleTopMargin |
          kAutoresizingFlexibleBottomMargin);
      addSubview(editingSelectorImageView_);
    }
  });
}

void KRVCollectionViewCell::setAccessoryType(KRVCollectionViewCellAccessoryType type) {
  installSubviews();
  accessoryType_ = type;
  // The accessory view is built on the first type other than None and then kept; it is hidden
  // without animation so it does not fade in before attributes place it.
  if (type != KRVCollectionViewCellAccessoryNone && !accessoryImageView_) {
    accessoryImageView_ = std::make_shared<ImageView>(Rect{});
    accessoryImageView_->setUserInteractionEnabled(false);
    ViewAnimation::performWithoutAnimation([&] { accessoryImageView_->setAlpha(0); });
    addSubview(accessoryImageView_);
  }
  if (!accessoryImageView_) return;
  switch (type) {
    // For None the view is kept but emptied and hidden.
    case KRVCollectionViewCellAccessoryNone:
      accessoryImageView_->setImage(std::nullopt);
      accessoryImageView_->setAlpha(0);
      break;
    // The disclosure image is tinted by a grey tone and mirrored in right to left; for the visible
    // types only the image changes here, and alpha is left to applyLayoutAttributes.
    case KRVCollectionViewCellAccessoryDisclosureIndicator: {
      auto image = KRVIcon::imageWithType(kDisclosureIconType, KRVColorGroup::greyColors()->colorWithTone(kDisclosureTone));
      if (image && isRightToLeft()) image = ZANFlippedImageForRTL(*image);
      accessoryImageView_->setImage(image);
      break;
    }
    case KRVCollectionViewCellAccessoryCheckmark:
      accessoryImageView_->setImage(KRVIcon::templateImageWithType(kCheckmarkIconType));
      break;
    case KRVCollectionViewCellAccessoryInfo:
      accessoryImageView_->setImage(KRVIcon::templateImageWithType(kInfoIconType));
      break;
    // An unknown type keeps whatever image the view already had.
    default:
      break;
  }
  // It is placed again because the new image may have another size.
  updateAccessoryView(*accessoryImageView_, false);
}

void KRVCollectionViewCell::updateAccessoryView(ImageView& view, bool leading) {
  ViewAnimation::performWithoutAnimation([&] {
    // The view's size follows its image and becomes zero when there is none.
    const platform::ui::Size size = view.image() ? view.image()->size() : platform::ui::Size{};
    Rect viewBounds = view.bounds();
    viewBounds.size = size;
    view.setBounds(viewBounds);
    const Rect cellBounds = bounds();
    const double offset = size.width / 2 + (leading ? accessoryInsets_.left : accessoryInsets_.right);
    // The view goes to the left side when exactly one of leading and right-to-left holds. For
    // example, a trailing view 12 wide in a 320-wide left-to-right cell with a right inset of 10
    // gets an offset of 16 and an x of 304.
    const double x = (leading != isRightToLeft()) ? cellBounds.minX() + offset : cellBounds.maxX() - offset;
    view.setCenter({x, cellBounds.midY()});
  });
}

void KRVCollectionViewCell::applyLayoutAttributes(const platform::ui::CollectionViewLayoutAttributes& attributes) {
  installSubviews();
  // Base attributes first, so bounds() already has the new size for the divider and the placement
  // below.
  CollectionViewCell::applyLayoutAttributes(attributes);
  if (const auto* kit = dynamic_cast<const KRVCollectionViewLayoutAttributes*>(&attributes)) {
    const KRVCollectionViewElementKind kind = kit->elementKind();
    // A change of kind or index path, or no earlier path, means the cell now shows another row.
    if (kind != elementKind_ || !indexPath_ || !(*indexPath_ == kit->indexPath())) {
      // Another row: its accessory and controls are made afresh.
      accessoryType_ = KRVCollectionViewCellAccessoryNone;
      for (auto* control : {&accessoryImageView_, &editingReorderImageView_, &editingSelectorImageView_}) {
        if (*control) (*control)->removeFromSuperview();
        // The removed controls are rebuilt as needed by setAccessoryType and setEditing below.
        control->reset();
      }
      elementKind_ = kind;
      indexPath_ = kit->indexPath();
    }
    const KRVCollectionViewOrdinalPosition position = kit->sectionOrdinalPosition();
    const auto& styleController = kit->styleController();
    if (styleController) {
      // A row the data source no longer holds keeps its last look.
      auto collectionView = styleController->collectionView();
      auto model = collectionView ? std::dynamic_pointer_cast<KRVCollectionViewModel>(collectionView->dataSource().lock())
                                  : nullptr;
      // Returning here also skips the frame and control updates at the end of this method.
      if (model && !model->isValidIndexPath(kit->indexPath())) return;
    }
    // The insets must be set before setAccessoryType, because that call places the accessory using
    // them.
    accessoryInsets_ = kit->accessoryInsets();
    setAccessoryType(kit->accessoryType());
    // Only items take the state mask and the editing mode; headers and footers keep theirs.
    if (kind == KRVCollectionViewElementKindItem) {
      cellStateMask_ = kit->cellStateMask();
      setEditing(kit->isEditing());
    }
    if (styleController) {
      backgroundImageView_->setImage(KRVCollectionViewStyleController::cellBackgroundImageWithStyleController(
          *styleController, position, kit->indexPath(), kind));
      // The old divider layer is always removed, and a new one is made only for a non-empty cell,
      // so a zero-sized cell shows none until its next attributes.
      if (dividerLayer_) dividerLayer_->removeFromSuperlayer();
      if (!bounds().isEmpty()) {
        dividerLayer_ = KRVCollectionViewStyleController::dividerLineWithStyleController(*styleController, bounds(),
                                                                                        position, kit->indexPath(), kind);
        if (dividerLayer_) dividerView_->layer()->addSublayer(dividerLayer_);
      }
      contentViewInsets_ = styleController->contentViewInsetsForCellWithAttribute(*kit);
      backgroundImageViewOutsets_ = styleController->backgroundImageViewOutsetsForCellWithAttribute(*kit);
      // The colour is worked out before the labels take it, and the ink colour is chosen
      // separately.
      setInnerBackgroundColorWithStyleControler(*styleController, kit->indexPath(), kind);
      updateLabelBackgroundColor();
      updateInkLayerWithStyleControler(*styleController, position, kit->indexPath());
      // The ink is cleared so that no ripple carries over from the previous row.
      inkView_->reset();
      updateAppearanceAnimationWithStyleController(*styleController, kit->animateCellsOnAppearanceDelay());
    }
  }
  // The content area is set again after the controls may have changed, because their widths feed
  // contentViewInsets.
  contentView()->setFrame(insetRect(bounds(), contentViewInsets()));
  // The hidden shifts take the same signs as their starting offsets in updateInterfaceForEditing;
  // in left to right a hidden reorder sits at x -16 and a hidden selector at x +16.
  const double s = isRightToLeft() ? -1 : 1;
  const auto shows = [&](bool wanted) { return editing_ && wanted; };
  if (editingReorderImageView_) {
    const bool on = shows(shouldShowReorderControl());
    editingReorderImageView_->setAlpha(on ? 1 : 0);
    editingReorderImageView_->setTransform(on ? AffineTransform::identity()
                                              : AffineTransform::translation(-kControlHiddenShift * s, 0));
  }
  if (editingSelectorImageView_) {
    const bool on = shows(shouldShowSelectorControl());
    editingSelectorImageView_->setAlpha(on ? 1 : 0);
    editingSelectorImageView_->setTransform(on ? AffineTransform::identity()
                                               : AffineTransform::translation(kControlHiddenShift * s, 0));
  }
  if (accessoryImageView_) {
    // The selector takes the accessory's place whenever the row is selectable.
    const bool yields = shouldShowSelectorControl();
    accessoryImageView_->setAlpha(yields || accessoryType_ == KRVCollectionViewCellAccessoryNone ? 0 : 1);
    // The yielding accessory moves by -24 in left to right. The check reads the mask, not
    // editing_, so a selectable row hides its accessory outside editing too.
    accessoryImageView_->setTransform(yields ? AffineTransform::translation(-kAccessoryHiddenShift * s, 0)
                                             : AffineTransform::identity());
  }
  setNeedsLayout();
}

void KRVCollectionViewCell::setInnerBackgroundColorWithStyleControler(const KRVCollectionViewStyleController& controller,
                                                                      IndexPath indexPath,
                                                                      KRVCollectionViewElementKind kind) {
  // The style controller's colour is the default, and it is what an item or an unrecognised kind
  // keeps unless the delegate answers.
  std::optional<Color> color = controller.innerBackgroundColor();
  auto collectionView = controller.collectionView();
  auto delegate = controller.delegate().lock();
  std::optional<std::optional<Color>> answer;
  if (kind == KRVCollectionViewElementKindFooter) {
    // A detached footer or header takes the collection view's own background, or no colour when
    // there is no collection view.
    if (controller.sectionFooterStyleAtSection(indexPath.section) == KRVCollectionViewSectionElementStyleDetached)
      color = collectionView ? collectionView->backgroundColor() : std::nullopt;
    if (delegate && collectionView) answer = delegate->innerBackgroundColorForFooterAtSection(*collectionView, indexPath.section);
  } else if (kind == KRVCollectionViewElementKindHeader) {
    if (controller.sectionHeaderStyleAtSection(indexPath.section) == KRVCollectionViewSectionElementStyleDetached)
      color = collectionView ? collectionView->backgroundColor() : std::nullopt;
    if (delegate && collectionView) answer = delegate->innerBackgroundColorForHeaderAtSection(*collectionView, indexPath.section);
  } else if (kind == KRVCollectionViewElementKindItem) {
    if (delegate && collectionView) answer = delegate->innerBackgroundColorAtIndexPath(*collectionView, indexPath);
  }
  // The delegate's answer, when there is one, overrides both the controller's colour and the
  // detached fallback.
  if (answer) color = *answer;
  innerBackgroundColor_ = color;
}

void KRVCollectionViewCell::updateLabelBackgroundColor() {
  auto* text = dynamic_cast<ZANTextContentView*>(objectContentView_.get());
  // Only text content views have labels to colour; other hosted views are left alone.
  if (!text) return;
  if (text->textLabel()) text->textLabel()->setBackgroundColor(innerBackgroundColor_);
  if (text->detailTextLabel()) text->detailTextLabel()->setBackgroundColor(innerBackgroundColor_);
}

void KRVCollectionViewCell::updateInkLayerWithStyleControler(const KRVCollectionViewStyleController& controller,
                                                             KRVCollectionViewOrdinalPosition, IndexPath indexPath) {
  std::optional<Color> color = controller.innerBackgroundColor();
  auto collectionView = controller.collectionView();
  // The item query is asked whatever the element kind, and the position argument is unused.
  if (auto delegate = controller.delegate().lock(); delegate && collectionView) {
    if (auto answer = delegate->innerBackgroundColorAtIndexPath(*collectionView, indexPath)) color = *answer;
  }
  // Exact white, however it was made, inks grey; no colour at all inks as the grey group too.
  const bool white = !color || *color == Color::white(1) || *color == Color::rgba(1, 1, 1, 1);
  // Any other colour picks the group matching it, and that group's button ink colour is used.
  const auto group = white ? KRVColorGroup::greyColors() : KRVColorGroup::colorGroupFromTargetColor(*color);
  inkView_->setInkColor(group->buttonInkColor());
}

void KRVCollectionViewCell::updateAppearanceAnimationWithStyleController(
    const KRVCollectionViewStyleController& controller, double delay) {
  // The content and the divider start hidden only when the controller wants the fade.
  if (!controller.shouldAnimateCellsOnAppearance()) return;
  contentView()->setAlpha(0);
  dividerView_->setAlpha(0);
  // Once the controller says it will run the fade itself, the cell stops after hiding them.
  if (controller.willAnimateCellsOnAppearance()) return;
  auto content = contentView();
  auto divider = dividerView_;
  // The closure captures shared pointers, so the views live until the animation ends.
  ViewAnimation::animate(controller.animateCellsOnAppearanceDuration(), delay, platform::ui::view_animation_option::kCurveEaseOut,
                         [content, divider] {
                           content->setAlpha(1);
                           divider->setAlpha(1);
                         });
}

void KRVCollectionViewCell::setSelected(bool selected) {
  // The base class and the hosted view hear every change; only the selector image depends on
  // editing.
  CollectionViewCell::setSelected(selected);
  if (objectContentView_) objectContentView_->setSelected(selected);
  // The image swaps only while editing, for a selectable row, once the selector has been made.
  if (!editing_ || !shouldShowSelectorControl() || !editingSelectorImageView_) return;
  auto selector = editingSelectorImageView_;
  ViewAnimation::transition(platform::ui::LayerAnimations::of(*selector->layer()), kKRVCollectionViewAnimationDuration,
                            platform::ui::view_animation_option::kTransitionCrossDissolve, [this, selector, selected] {
                              selector->setImage(namedImage(selected ? kKRVCollectionsCellSelectedImageName
                                                                     : kKRVCollectionsCellUnselectedImageName));
                              setNeedsLayout();
                            });
}

void KRVCollectionViewCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  // The hosted view is kept for the next row and only reset; updateCellWithObject replaces it if
  // the class differs.
  if (objectContentView_) objectContentView_->prepareForReuse();
  updateInterfaceForEditing();
  inkView_->reset();
  // The cell is shown again in case it was hidden while in use.
  setHidden(false);
}

void KRVCollectionViewCell::layoutSubviews() {
  installSubviews();
  CollectionViewCell::layoutSubviews();
  const Rect cellBounds = bounds();
  // The frames are set here as well as in applyLayoutAttributes, so a bounds change alone keeps
  // them right.
  contentView()->setFrame(insetRect(cellBounds, contentViewInsets()));
  const EdgeInsets& out = backgroundImageViewOutsets_;
  // The background grows by its outsets; for example, bounds of {0, 0, 320, 44} with 4 on each
  // side give {-4, -4, 328, 52}.
  backgroundImageView_->setFrame({cellBounds.origin.x - out.left, cellBounds.origin.y - out.top,
                                  cellBounds.size.width + out.left + out.right,
                                  cellBounds.size.height + out.top + out.bottom});
  // The ink and the divider always cover the bounds exactly.
  inkView_->setFrame(cellBounds);
  dividerView_->setFrame(cellBounds);
}

std::optional<std::string> KRVCollectionViewCell::accessibilityLabel() const {
  // Without a hosted view there is no label, and likewise no value below.
  return objectContentView_ ? objectContentView_->accessibilityLabel() : std::nullopt;
}

std::optional<std::string> KRVCollectionViewCell::accessibilityValue() const {
  return objectContentView_ ? objectContentView_->accessibilityValue() : std::nullopt;
}

platform::ui::AccessibilityTraits KRVCollectionViewCell::accessibilityTraits() const {
  const auto traits = objectContentView_ ? objectContentView_->accessibilityTraits() : platform::ui::kAccessibilityTraitNone;
  // The hosted view's traits win unless it reports none, and then the base cell's traits are used.
  return traits != platform::ui::kAccessibilityTraitNone ? traits : CollectionViewCell::accessibilityTraits();
}

bool KRVCollectionViewCell::becomeFirstResponder() {
  // The cell can take focus only through its hosted view, and refuses without one.
  return objectContentView_ ? objectContentView_->becomeFirstResponder() : false;
}

bool KRVCollectionViewCell::resignFirstResponder() {
  // The base class always resigns first; the result returned is the hosted view's, or false
  // without one.
  CollectionViewCell::resignFirstResponder();
  return objectContentView_ ? objectContentView_->resignFirstResponder() : false;
}
