// The card cell: content view hosting, selection, layout on the card and the editing transition.
#include "uikit/Tables/ZANCardTableViewCell.h"

#include <typeinfo>

#include "platform/ui/animation/transaction.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/tablekit/table_actions.h"
#include "platform/ui/tablekit/table_model.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Tables/ZANTableCellStyle.h"

using platform::ui::IndexPath;
using platform::ui::Rect;
using platform::ui::TableView;
using platform::ui::TableViewCellAccessoryType;

ZANCardTableViewCell::ZANCardTableViewCell(platform::ui::TableViewCellStyle style,
                                           std::optional<std::string> reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
  // The cell never draws the table's own selection style. Whether it selects at all is decided in
  // setSelected.
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
}

std::shared_ptr<ZANCardTableViewCell> ZANCardTableViewCell::make(platform::ui::TableViewCellStyle style,
                                                                 std::optional<std::string> reuseIdentifier) {
  return std::make_shared<ZANCardTableViewCell>(style, std::move(reuseIdentifier));
}

platform::ui::TableCellClass ZANCardTableViewCell::cellClass() {
  platform::ui::TableCellClass cellClass;
  cellClass.name = "ZANCardTableViewCell";
  // Every cell this class makes uses the Default style and keeps the identifier it is given.
  // Because the object's class is added to the reuse identifier, objects of different classes do
  // not share cells.
  cellClass.make = [](const std::string& identifier) {
    return make(platform::ui::TableViewCellStyle::Default, identifier);
  };
  cellClass.heightForObject = &ZANCardTableViewCell::heightForObject;
  cellClass.appendObjectClassToReuseIdentifier = true;
  return cellClass;
}

Rect ZANCardTableViewCell::contentBoundsWithTableView(TableView& tableView,
                                                      const platform::ui::TableCellObject& object) {
  // The content area is the table's bounds less the cell style's insets. For example, a 320 wide
  // table with 8 point side insets gives a width of 304 before any accessory is taken off.
  const auto insets = ZANTableCellStyle::cellStyleForTableView(&tableView).contentViewInsetsForTableView(tableView);
  const Rect b = tableView.bounds();
  Rect bounds{b.minX() + insets.left, b.minY() + insets.top, b.width() - insets.left - insets.right,
              b.height() - insets.top - insets.bottom};
  // The width is reduced only when the table's delegate is still alive and offers TableActions.
  // Other accessory types keep the full width.
  if (auto actions = std::dynamic_pointer_cast<platform::ui::TableActions>(tableView.delegate().lock())) {
    switch (actions->accessoryTypeForObject(object)) {
      case TableViewCellAccessoryType::DisclosureIndicator:
        bounds.size.width -= kZANCardTableViewCellDisclosureIndicatorWidth;
        break;
      case TableViewCellAccessoryType::DetailDisclosureButton:
        bounds.size.width -= kZANCardTableViewCellDetailDisclosureIndicatorWidth;
        break;
      default: break;
    }
  }
  return bounds;
}

std::optional<double> ZANCardTableViewCell::heightForObject(const platform::ui::TableCellObject& object, IndexPath,
                                                            TableView& tableView) {
  auto* contentObject = dynamic_cast<const ZANContentViewObject*>(&object);
  // Objects that do not host a content view get no height from this class.
  if (!contentObject) return std::nullopt;
  const double width = contentBoundsWithTableView(tableView, object).width();
  const double height = contentObject->contentViewClass().heightForObject(*contentObject, width).value_or(0);
  // The content view class is asked for its height at the content width. A missing answer becomes
  // 0, and the result never falls below minimumCellHeight().
  return std::max(height, minimumCellHeight());
}

bool ZANCardTableViewCell::shouldUpdateCellWithObject(const std::shared_ptr<platform::ui::TableCellObject>& object) {
  // A non-content object casts to null, so this also returns true and leaves the cell unchanged.
  return updateWithContentViewObject(std::dynamic_pointer_cast<ZANContentViewObject>(object));
}

bool ZANCardTableViewCell::updateWithContentViewObject(const std::shared_ptr<ZANContentViewObject>& object) {
  if (!object) return true;  // nothing to host: the cell stays as it is
  const ZANContentViewClass& viewClass = object->contentViewClass();
  // Exactly the object's class: a view of a subclass or a base class is replaced.
  if (cardContentView_ && &cardContentView_->contentViewClass() != &viewClass) {
    cardContentView_->removeFromSuperview();
    cardContentView_.reset();
  }
  if (!cardContentView_) {
    cardContentView_ = viewClass.makeView(contentView()->bounds());
    // The new view fills the content view and resizes with it, so the width and height given at
    // creation do not need updating later.
    cardContentView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                          platform::ui::kAutoresizingFlexibleHeight);
    contentView()->addSubview(cardContentView_);
  }
  cardContentView_->updateViewWithObject(object);
  // The view is marked for layout so the new object's content is placed at the next pass.
  cardContentView_->setNeedsLayout();
  return true;
}

void ZANCardTableViewCell::setSelected(bool selected, bool animated) {
  // A cell that cannot act on its object is never shown as selected, even when the table asks for
  // it.
  TableViewCell::setSelected(selected && cellIsActionable(), animated);
}

// Returns false as soon as any link is missing. That covers no parent table, a data source that is
// not a table model, a delegate without TableActions, a cell not in the table, or no object at
// that path. It returns true only when the object is actionable and an action is found that has
// any behaviour.
bool ZANCardTableViewCell::cellIsActionable() const {
  TableView* table = ZANTableCellStyle::parentTableViewForCell(*this);
  if (!table) return false;
  auto model = std::dynamic_pointer_cast<platform::ui::TableViewModel>(table->dataSource().lock());
  auto actions = std::dynamic_pointer_cast<platform::ui::TableActions>(table->delegate().lock());
  if (!model || !actions) return false;
  auto path = table->indexPathForCell(*this);
  if (!path) return false;
  auto object = model->objectAtIndexPath(*path);
  if (!object || !actions->isObjectActionable(*object)) return false;
  auto found = actions->actionForObjectOrClassOfObject(*object);
  return found && found->any();
}

void ZANCardTableViewCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  // The base cell resets first, then the hosted view clears its own state, including its link to
  // the old object.
  if (cardContentView_) cardContentView_->prepareForReuse();
}

void ZANCardTableViewCell::layoutSubviews() {
  // Only an editing transition animates the new frames.
  auto layOut = [this] {
    TableViewCell::layoutSubviews();
    ZANTableCellStyle::cellStyleForTableView(ZANTableCellStyle::parentTableViewForCell(*this)).layoutSubviewsOfCell(*this);
  };
  // Outside an editing transition, layout runs without animation, so frames change at once.
  if (stateTransitioning_) layOut();
  else platform::ui::ViewAnimation::performWithoutAnimation(layOut);
  // Only this exact class mirrors itself for right-to-left here. Subclasses such as the
  // transparent cell skip this step.
  if (typeid(*this) == typeid(ZANCardTableViewCell)) zan_relayoutSubviewsForRTL(*this);
}

void ZANCardTableViewCell::setEditing(bool editing, bool animated) {
  // If the editing state is not changing, nothing is moved.
  if (editing == isEditing()) return;
  const ZANTableViewCellState state = editing ? kZANTableViewCellStateShowingEditControl : kZANTableViewCellStateDefault;
  // The transition flag is set before the base class changes editing, so any layout it starts runs
  // animated.
  willTransitionToState(state);
  TableViewCell::setEditing(editing, animated);
  if (animated) {
    platform::ui::Transaction::begin();
    // An animated change lays out inside its own transaction, so the new frames animate together.
    // Without animation, layout waits for the next pass.
    layoutIfNeeded();
    platform::ui::Transaction::commit();
  }
  didTransitionToState(state);
}

void ZANCardTableViewCell::willTransitionToState(ZANTableViewCellState state) {
  stateTransitioning_ = true;
  // On a pad only the return to the default state moves anything. The background is inset on both
  // sides: a 300 wide frame with a 10 point inset becomes x + 10 and 280 wide. The content view is
  // left in place.
  if (ZANIsPad()) {
    if (state == kZANTableViewCellStateDefault && backgroundView()) {
      Rect frame = backgroundView()->frame();
      backgroundView()->setFrame({frame.minX() + kZANCardTableViewCellEditingInset, frame.minY(),
                                  frame.width() - 2 * kZANCardTableViewCellEditingInset, frame.height()});
    }
    return;
  }
  const Rect frame = contentView()->frame();
  // The state is tested as a bit mask. Showing the edit control moves the content view to the
  // editing offset, and any other state puts it back at x = 0. Its y and size are kept.
  const double x = (state & kZANTableViewCellStateShowingEditControl) ? kZANCardTableViewCellEditingOffsetX : 0.0;
  contentView()->setFrame({x, frame.minY(), frame.width(), frame.height()});
}

// The flag is cleared only after the transition, so later layouts are again made without
// animation.
void ZANCardTableViewCell::didTransitionToState(ZANTableViewCellState) { stateTransitioning_ = false; }

ZANTransparentTableViewCell::ZANTransparentTableViewCell(platform::ui::TableViewCellStyle style,
                                                         std::optional<std::string> reuseIdentifier)
    : ZANCardTableViewCell(style, std::move(reuseIdentifier)) {}

std::shared_ptr<ZANTransparentTableViewCell> ZANTransparentTableViewCell::make(
    platform::ui::TableViewCellStyle style, std::optional<std::string> reuseIdentifier) {
  auto cell = std::make_shared<ZANTransparentTableViewCell>(style, std::move(reuseIdentifier));
  // Views join a tree only once they are held by their shared pointer.
  cell->setBackgroundView(std::make_shared<platform::ui::View>());
  return cell;
}

platform::ui::TableCellClass ZANTransparentTableViewCell::cellClass() {
  // The transparent cell keeps the card cell's height and reuse-identifier rules, and changes only
  // the class name and what make builds.
  auto cellClass = ZANCardTableViewCell::cellClass();
  cellClass.name = "ZANTransparentTableViewCell";
  cellClass.make = [](const std::string& identifier) {
    return make(platform::ui::TableViewCellStyle::Default, identifier);
  };
  return cellClass;
}

std::shared_ptr<ZANDisclosureAccessoryView> ZANDisclosureAccessoryView::accessoryView() {
  // The accessory view's image comes from the shared resources.
  return std::make_shared<ZANDisclosureAccessoryView>(ZANResources::sharedInstance()->cellDisclosureAccessoryImage());
}
