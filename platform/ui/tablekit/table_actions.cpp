// Table actions: handlers by object and class, and the delegate that runs them and forwards the rest.
#include "platform/ui/tablekit/table_actions.h"

#include <algorithm>

namespace platform::ui {

TableActions::TableActions(std::weak_ptr<TableViewDelegate> forwardDelegate) : forward_(std::move(forwardDelegate)) {}

void TableActions::attachToObject(const std::shared_ptr<TableCellObject>& object, TableObjectActions actions) {
  // Drops any earlier entry for this object, which makes this a replacement, and also prunes
  // entries whose object has gone, so the list does not fill with dead weak pointers.
  std::erase_if(objects_, [&](const ObjectActions& a) { return a.object.expired() || a.object.lock() == object; });
  objects_.push_back({object, std::move(actions)});
}

std::optional<TableObjectActions> TableActions::actionForObjectOrClassOfObject(const TableCellObject& object) const {
  // An object's own handlers win over any class handlers; objects are matched by address.
  for (const auto& entry : objects_)
    if (auto held = entry.object.lock(); held.get() == &object) return entry.actions;
  // Classes are searched newest first, so a later attachToClass overrides an earlier one that also
  // matches.
  for (auto it = classes_.rbegin(); it != classes_.rend(); ++it)
    if (it->matches(object)) return it->actions;
  return std::nullopt;
}

bool TableActions::isObjectActionable(const TableCellObject& object) const {
  auto actions = actionForObjectOrClassOfObject(object);
  // An entry whose handlers are all empty is found but does not make the object actionable.
  return actions && actions->any();
}

TableViewCellAccessoryType TableActions::accessoryTypeForObject(const TableCellObject& object) const {
  auto actions = actionForObjectOrClassOfObject(object);
  if (!actions) return TableViewCellAccessoryType::None;
  // A detail action alone gives a detail button; a detail action with a navigation gives a detail
  // disclosure button.
  if (actions->detailAction)
    return actions->navigateAction ? TableViewCellAccessoryType::DetailDisclosureButton
                                   : TableViewCellAccessoryType::DetailButton;
  if (actions->navigateAction) return TableViewCellAccessoryType::DisclosureIndicator;
  return TableViewCellAccessoryType::None;
}

TableViewCellSelectionStyle TableActions::selectionStyleForObject(const TableCellObject& object) const {
  auto actions = actionForObjectOrClassOfObject(object);
  // Only a tap or a navigation makes the row selectable; a detail action alone leaves it
  // unselectable, since that is reached by the accessory button.
  return actions && (actions->tapAction || actions->navigateAction) ? TableViewCellSelectionStyle::Default
                                                                    : TableViewCellSelectionStyle::None;
}

std::shared_ptr<TableCellObject> TableActions::objectAt(TableView& tableView, IndexPath indexPath) const {
  // Rows are only found when the table's data source is a TableViewModel; otherwise every row
  // counts as having no handlers.
  auto model = std::dynamic_pointer_cast<TableViewModel>(tableView.dataSource().lock());
  return model ? model->objectAtIndexPath(indexPath) : nullptr;
}

void TableActions::willDisplayCell(TableView& tableView, TableViewCell& cell, IndexPath indexPath) {
  // Rows without handlers keep whatever accessory and selection style the cell already had; the
  // forward delegate is called afterwards, so it can still change the cell.
  if (auto object = objectAt(tableView, indexPath); object && actionForObjectOrClassOfObject(*object)) {
    cell.setAccessoryType(accessoryTypeForObject(*object));
    cell.setSelectionStyle(selectionStyleForObject(*object));
  }
  if (auto forward = forward_.lock()) forward->willDisplayCell(tableView, cell, indexPath);
}

bool TableActions::shouldHighlightRowAtIndexPath(TableView& tableView, IndexPath indexPath) {
  // Refuses highlighting only for rows whose handlers lack both a tap and a navigation; every
  // other row defers to the forward delegate, or is highlighted when there is none.
  if (auto object = objectAt(tableView, indexPath); object && actionForObjectOrClassOfObject(*object)) {
    auto actions = actionForObjectOrClassOfObject(*object);
    if (!actions->tapAction && !actions->navigateAction) return false;
  }
  auto forward = forward_.lock();
  return forward ? forward->shouldHighlightRowAtIndexPath(tableView, indexPath) : true;
}

std::optional<IndexPath> TableActions::willSelectRowAtIndexPath(TableView& tableView, IndexPath indexPath) {
  auto forward = forward_.lock();
  // Without a forward delegate the row is selected as asked.
  return forward ? forward->willSelectRowAtIndexPath(tableView, indexPath) : std::optional(indexPath);
}

void TableActions::didSelectRowAtIndexPath(TableView& tableView, IndexPath indexPath) {
  // Keeps the table alive until this method returns, even if a handler drops the other references
  // to it.
  std::shared_ptr<View> keep = tableView.shared_from_this();
  if (auto object = objectAt(tableView, indexPath)) {
    if (auto actions = actionForObjectOrClassOfObject(*object)) {
      bool deselect = false;
      // The handler is called before the `||`, so both handlers always run, tap first; the row is
      // deselected if either returns true.
      if (actions->tapAction) deselect = actions->tapAction(object, indexPath) || deselect;
      if (actions->navigateAction) deselect = actions->navigateAction(object, indexPath) || deselect;
      if (deselect) tableView.deselectRowAtIndexPath(indexPath, true);
    }
  }
  // The forward delegate hears of the selection after the handlers have run.
  if (auto forward = forward_.lock()) forward->didSelectRowAtIndexPath(tableView, indexPath);
}

void TableActions::accessoryButtonTappedForRowWithIndexPath(TableView& tableView, IndexPath indexPath) {
  // Only the detail action answers the accessory button; tap and navigation handlers are not run
  // here.
  if (auto object = objectAt(tableView, indexPath))
    if (auto actions = actionForObjectOrClassOfObject(*object); actions && actions->detailAction)
      actions->detailAction(object, indexPath);
  if (auto forward = forward_.lock()) forward->accessoryButtonTappedForRowWithIndexPath(tableView, indexPath);
}

// The questions the actions do not answer themselves go to the forward delegate, if any.
#define FORWARD(call, fallback)                 \
  do {                                          \
    if (auto forward = forward_.lock()) return forward->call; \
    return fallback;                            \
  } while (false)

// Without a forward delegate these answers fall back to no height, no header or footer view, the
// row path unchanged, the Delete editing style and scrolling to the top allowed.
std::optional<double> TableActions::heightForRowAtIndexPath(TableView& t, IndexPath p) {
  FORWARD(heightForRowAtIndexPath(t, p), std::nullopt);
}
std::optional<double> TableActions::estimatedHeightForRowAtIndexPath(TableView& t, IndexPath p) {
  FORWARD(estimatedHeightForRowAtIndexPath(t, p), std::nullopt);
}
std::optional<double> TableActions::heightForHeaderInSection(TableView& t, int s) {
  FORWARD(heightForHeaderInSection(t, s), std::nullopt);
}
std::optional<double> TableActions::heightForFooterInSection(TableView& t, int s) {
  FORWARD(heightForFooterInSection(t, s), std::nullopt);
}
std::shared_ptr<View> TableActions::viewForHeaderInSection(TableView& t, int s) {
  FORWARD(viewForHeaderInSection(t, s), nullptr);
}
std::shared_ptr<View> TableActions::viewForFooterInSection(TableView& t, int s) {
  FORWARD(viewForFooterInSection(t, s), nullptr);
}
void TableActions::didEndDisplayingCell(TableView& t, TableViewCell& c, IndexPath p) {
  FORWARD(didEndDisplayingCell(t, c, p), void());
}
std::optional<IndexPath> TableActions::willDeselectRowAtIndexPath(TableView& t, IndexPath p) {
  FORWARD(willDeselectRowAtIndexPath(t, p), std::optional(p));
}
void TableActions::didDeselectRowAtIndexPath(TableView& t, IndexPath p) { FORWARD(didDeselectRowAtIndexPath(t, p), void()); }
TableViewCellEditingStyle TableActions::editingStyleForRowAtIndexPath(TableView& t, IndexPath p) {
  FORWARD(editingStyleForRowAtIndexPath(t, p), TableViewCellEditingStyle::Delete);
}
void TableActions::scrollViewDidScroll(ScrollView& s) { FORWARD(scrollViewDidScroll(s), void()); }
void TableActions::scrollViewWillBeginDragging(ScrollView& s) { FORWARD(scrollViewWillBeginDragging(s), void()); }
void TableActions::scrollViewWillEndDragging(ScrollView& s, Point v, Point& target) {
  FORWARD(scrollViewWillEndDragging(s, v, target), void());
}
void TableActions::scrollViewDidEndDragging(ScrollView& s, bool d) { FORWARD(scrollViewDidEndDragging(s, d), void()); }
void TableActions::scrollViewWillBeginDecelerating(ScrollView& s) { FORWARD(scrollViewWillBeginDecelerating(s), void()); }
void TableActions::scrollViewDidEndDecelerating(ScrollView& s) { FORWARD(scrollViewDidEndDecelerating(s), void()); }
void TableActions::scrollViewDidEndScrollingAnimation(ScrollView& s) {
  FORWARD(scrollViewDidEndScrollingAnimation(s), void());
}
bool TableActions::scrollViewShouldScrollToTop(ScrollView& s) { FORWARD(scrollViewShouldScrollToTop(s), true); }
void TableActions::scrollViewDidScrollToTop(ScrollView& s) { FORWARD(scrollViewDidScrollToTop(s), void()); }

#undef FORWARD

}  // namespace platform::ui
