// The alert's tables for its custom content: a plain table over one of the kit's table models, and
// the row heights the kit's cell factory gives that model's rows.
#include "uikit/Dialogs/ZANAlertView.h"

#include "platform/ui/tablekit/cell_factory.h"

using platform::ui::TableView;

namespace {
// Keys under which a table keeps its model and actions.
const char kTableModelKey = 0;
const char kTableActionsKey = 0;
}  // namespace

std::shared_ptr<TableView> ZANAlertView::tableViewWithModel(
    const std::shared_ptr<platform::ui::TableViewModel>& model, const std::shared_ptr<platform::ui::TableActions>& actions,
    const std::shared_ptr<platform::ui::TableViewDelegate>& delegate) {
  auto table = std::make_shared<TableView>(platform::ui::Rect{}, platform::ui::TableViewStyle::Plain);
  table->setScrollEnabled(false);
  table->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
  table->setDataSource(model);
  if (actions) {
    actions->setForwardDelegate(delegate);
    table->setDelegate(actions);
  } else {
    table->setDelegate(delegate);
  }
  // The table holds its data source and delegate weakly: it keeps the model and the actions alive
  // itself, so that a caller may hand over the only references. The delegate stays the caller's.
  auto& associations = table->observable();
  if (model) associations.setAssociatedObject(&kTableModelKey, model, platform::ui::AssociationPolicy::Retain);
  if (actions) associations.setAssociatedObject(&kTableActionsKey, actions, platform::ui::AssociationPolicy::Retain);
  return table;
}

std::shared_ptr<TableView> ZANAlertView::tableViewWithModel(const std::shared_ptr<platform::ui::TableViewModel>& model,
                                                            const std::shared_ptr<platform::ui::TableActions>& actions) {
  return tableViewWithModel(model, actions, sharedAs<ZANAlertView>());
}

std::optional<double> ZANAlertView::heightForRowAtIndexPath(TableView& tableView, platform::ui::IndexPath indexPath) {
  const auto model = std::dynamic_pointer_cast<platform::ui::TableViewModel>(tableView.dataSource().lock());
  if (!model) return 0.0;
  return platform::ui::TableCellFactory::tableViewHeightForRowAtIndexPath(tableView, indexPath, *model);
}
