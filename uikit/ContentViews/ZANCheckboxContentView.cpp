// The checkbox row view.
#include "uikit/ContentViews/ZANCheckboxContentView.h"

#include <cmath>
#include <typeinfo>

#include "platform/ui/animation/transaction.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANResources.h"

using platform::ui::Rect;

namespace {

// The gap between the text and a trailing box.
constexpr double kTrailingBoxMargin = 10;

}  // namespace

// Checked and unchecked each map to one named sprite sheet from the shared resources.
std::optional<platform::ui::UiImage> ZANCheckboxContentViewClass::checkboxSpriteSheetForChecked(bool checked) const {
  return ZANResources::sharedInstance()->imageWithResourceName(
      checked ? "zan_sprite_check__hide" : "zan_sprite_check__show", std::nullopt);
}

ZANTextContentViewClass::EdgeInsets ZANCheckboxContentViewClass::textInsetsFromObject(
    const ZANContentViewObject* object) const {
  // Starts from the text class's insets for the object, then makes room for the box.
  EdgeInsets insets = ZANTextContentViewClass::textInsetsFromObject(object);
  const auto* checkbox = dynamic_cast<const ZANCheckboxContentViewObject*>(object);
  const double boxWidth = checkbox ? checkbox->checkboxSize().width : 24;
  if (checkbox && checkbox->checkboxIsLeading()) {
    // A leading box replaces the left inset, not adds to it. With no checkbox object or a trailing
    // box, the right inset grows by the box width plus 10, e.g. 24 + 10 = 34.
    insets.left = checkbox->imageMargin() + boxWidth;
  } else {
    insets.right += boxWidth + kTrailingBoxMargin;
  }
  return insets;
}

const ZANCheckboxContentViewClass& ZANCheckboxContentView::viewClass() {
  static const ZANContentViewClassFor<ZANCheckboxContentView, ZANCheckboxContentViewClass> instance;
  return instance;
}

std::shared_ptr<ZANCheckboxContentView> ZANCheckboxContentView::make(Rect frame) {
  return ZANMakeContentView<ZANCheckboxContentView>(frame);
}

ZANCheckboxContentViewObject* ZANCheckboxContentView::checkboxObject() const {
  // Null when there is no object or the object is no checkbox object.
  return dynamic_cast<ZANCheckboxContentViewObject*>(object().get());
}

void ZANCheckboxContentView::initWithFrame() {
  ZANTextContentView::initWithFrame();
  // Starts with the unchecked sheet and a fixed 24×24 frame until layoutSubviews places it from
  // the object.
  checkboxView_ = std::make_shared<PVXSpritedAnimationView>(checkboxViewClass().checkboxSpriteSheetForChecked(false));
  checkboxView_->setFrame({16, 16, 24, 24});
  checkboxView_->setTintColor(KRVColorGroup::zantorBlueColors()->regularColor());
  // The box's sprite sits in its final place at once rather than sliding there on the first pass;
  // its size never changes afterwards.
  platform::ui::Transaction::begin();
  platform::ui::Transaction::setDisableActions(true);
  checkboxView_->layoutIfNeeded();
  platform::ui::Transaction::commit();
  addSubview(checkboxView_);
}

void ZANCheckboxContentView::updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) {
  ZANTextContentView::updateViewWithObject(object);
  auto* checkbox = checkboxObject();
  if (!checkbox) return;
  // Registers this view as the object's delegate, so checked changes reach
  // checkboxObjectDidUpdateChecked.
  checkbox->setDelegate(std::dynamic_pointer_cast<ZANCheckboxContentViewDelegate>(shared_from_this()));
  setAccessibilityIdentifier(checkbox->accessibilityIdentifier());
  checkboxView_->setSpriteSheetImage(checkboxViewClass().checkboxSpriteSheetForChecked(checkbox->isChecked()));
  checkboxView_->setTintColor(checkbox->checkboxColor());
}

void ZANCheckboxContentView::prepareForReuse() {
  // Must run before the base reset, which drops the object; after that, checkboxObject() could no
  // longer reach it to clear the delegate.
  if (auto* checkbox = checkboxObject()) checkbox->setDelegate({});
  setAccessibilityIdentifier(std::nullopt);
  ZANTextContentView::prepareForReuse();
}

void ZANCheckboxContentView::layoutSubviews() {
  ZANTextContentView::layoutSubviews();
  checkboxView_->setFrame(frameForCheckboxView());
  // Runs only when the dynamic type is exactly this class, not for subclasses.
  if (typeid(*this) == typeid(ZANCheckboxContentView)) zan_relayoutSubviewsForRTL(*this);
}

Rect ZANCheckboxContentView::frameForCheckboxView() const {
  const auto* checkbox = checkboxObject();
  const platform::ui::Size box = checkbox ? checkbox->checkboxSize() : platform::ui::Size{24, 24};
  const auto padding = textViewClass().padding().value_or(platform::ui::EdgeInsets{});
  const Rect bounds = this->bounds();
  // A leading box sits at the left padding; otherwise it sits flush against the right padding.
  const double x = checkbox && checkbox->checkboxIsLeading() ? padding.left : bounds.width() - box.width - padding.right;
  // Centred vertically and floored: a height of 50 with a 24 box gives y = 13.
  return {x, std::floor((bounds.height() - box.height) / 2), box.width, box.height};
}

void ZANCheckboxContentView::checkboxObjectDidUpdateChecked(ZANCheckboxContentViewObject&, bool checked,
                                                            bool animated) {
  updateCheckmarkWithChecked(checked, animated);
}

void ZANCheckboxContentView::updateCheckmarkWithChecked(bool checked, bool animated) {
  // The qualified call reads the view's own traits past any override; only the selected bit
  // changes.
  const auto own = View::accessibilityTraits();
  setAccessibilityTraits(checked ? own | platform::ui::kAccessibilityTraitSelected
                                 : own & ~platform::ui::kAccessibilityTraitSelected);
  auto sheet = checkboxViewClass().checkboxSpriteSheetForChecked(checked);
  if (!animated) {
    checkboxView_->setSpriteSheetImage(std::move(sheet));
    return;
  }
  // A weak reference, so the pending completion does not keep the box view alive; the new sheet
  // replaces the old only once the current animation ends.
  std::weak_ptr<PVXSpritedAnimationView> box = checkboxView_;
  checkboxView_->startAnimatingWithCompletion([box, sheet = std::move(sheet)] {
    if (auto view = box.lock()) view->setSpriteSheetImage(sheet);
  });
}
