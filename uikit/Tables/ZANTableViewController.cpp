// The base table screen: its table, model, card style, delegate answers, appearance, rotation and
// the navigation header's shadow.
#include "uikit/Tables/ZANTableViewController.h"

#include <algorithm>
#include <limits>

#include "platform/ui/gesture/screen_edge_pan_gesture_recognizer.h"
#include "uikit/ContentViews/ZANSectionHeaderContentView.h"
#include "uikit/UINavigation/ZANUINavigation.h"
#include "uikit/UINavigation/ZANUINavigationDependency.h"

using platform::ui::IndexPath;
using platform::ui::TableView;

// The style is only stored here for loadTableView; no table exists until the view loads or a table
// is set.
ZANTableViewController::ZANTableViewController(platform::ui::TableViewStyle style) : tableViewStyle_(style) {
  setEdgesForExtendedLayout(platform::ui::kRectEdgeNone);
}

// Clears both roles on a table that may still be held elsewhere, so it no longer calls back into
// this controller once it is gone.
ZANTableViewController::~ZANTableViewController() {
  if (tableView_) {
    tableView_->setDataSource({});
    tableView_->setDelegate({});
  }
}

void ZANTableViewController::loadTableView() {
  tableView_ = std::make_shared<ZANTableView>(platform::ui::Rect{}, tableViewStyle_);
}

platform::ui::SnapshotRotation& ZANTableViewController::snapshotRotation() {
  // Made on first use: the rotation holds the controller weakly, which needs its shared pointer.
  if (!snapshotRotation_)
    snapshotRotation_ = std::make_unique<platform::ui::SnapshotRotation>(
        std::dynamic_pointer_cast<platform::ui::SnapshotRotationDelegate>(sharedFromThis()));
  return *snapshotRotation_;
}

// The model when there is one, else the controller itself, whose data source answers no rows.
std::shared_ptr<platform::ui::TableViewDataSource> ZANTableViewController::dataSourceForTable() {
  if (model_) return model_;
  return std::dynamic_pointer_cast<platform::ui::TableViewDataSource>(sharedFromThis());
}

// Before the view loads the model is only stored; viewDidLoad hands it to the table through
// dataSourceForTable. A null model puts the controller back as data source.
void ZANTableViewController::setModel(std::shared_ptr<platform::ui::TableViewModel> model) {
  model_ = std::move(model);
  if (isViewLoaded() && tableView_) tableView_->setDataSource(dataSourceForTable());
}

// Repeating the current value does nothing, so keyboard handling is never started twice. Before
// the view loads only the flag changes, and viewDidLoad starts the handling.
void ZANTableViewController::setRespondsToKeyboardEvents(bool responds) {
  if (responds == respondsToKeyboardEvents_) return;
  respondsToKeyboardEvents_ = responds;
  if (!isViewLoaded() || !tableView_) return;
  if (responds)
    zan_startHandlingKeyboardEventsWithDelegate(
        tableView_, std::dynamic_pointer_cast<ZANScrollViewKeyboardManagerDelegate>(sharedFromThis()));
  else
    zan_stopHandlingKeyboardEvents(*tableView_);
}

void ZANTableViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  if (!tableView_) loadTableView();
  // Replaces the table's zero frame with the view's bounds; the flexible mask then keeps it
  // filling the view as the view resizes.
  tableView_->setFrame(view()->bounds());
  // The height and header answers below look the style up from the table with
  // cellStyleForTableView, not from cellStyle_.
  tableView_->setCellStyle(cellStyle_);
  tableView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  tableView_->setDelegate(std::dynamic_pointer_cast<platform::ui::TableViewDelegate>(sharedFromThis()));
  tableView_->setDataSource(dataSourceForTable());
  view()->addSubview(tableView_);
  // Made only after the table exists and has been added to the view, because the animations object
  // holds that table and this controller as its delegate.
  tableViewAnimations_ = ZANTableViewAnimations::make(
      std::dynamic_pointer_cast<ZANTableViewDismissDelegate>(sharedFromThis()), tableView_);
  cellStyle_->prepareTableView(*tableView_);
  if (respondsToKeyboardEvents_)
    zan_startHandlingKeyboardEventsWithDelegate(
        tableView_, std::dynamic_pointer_cast<ZANScrollViewKeyboardManagerDelegate>(sharedFromThis()));
}

void ZANTableViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  tableView_->setShowsVerticalScrollIndicator(true);
  if (tableView_->numberOfSections() == 0) {
    tableView_->reloadData();
  } else if (clearsSelectionOnViewWillAppear_) {
    // Runs only when the table already has sections; a freshly reloaded table has no selection to
    // clear.
    if (auto selected = tableView_->indexPathForSelectedRow()) tableView_->deselectRowAtIndexPath(*selected, animated);
  }
}

void ZANTableViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  tableView_->flashScrollIndicators();
  // The shadow updates in scrollViewWillEndDragging and scrollViewDidScroll run only while this
  // flag is set, so scrolling an off-screen table leaves the header alone.
  viewVisible_ = true;
}

void ZANTableViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  tableView_->setShowsVerticalScrollIndicator(false);
  viewVisible_ = false;
}

void ZANTableViewController::willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                                              double duration) {
  ViewController::willRotateToInterfaceOrientation(orientation, duration);
  // The first rotation call creates the rotation object; the will, animate and did steps all go to
  // that same object after the base class has had them.
  snapshotRotation().willRotateToInterfaceOrientation(orientation, duration);
}

void ZANTableViewController::willAnimateRotationToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                                                       double duration) {
  ViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
  snapshotRotation().willAnimateRotationToInterfaceOrientation(orientation, duration);
}

void ZANTableViewController::didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) {
  ViewController::didRotateFromInterfaceOrientation(from);
  snapshotRotation().didRotateFromInterfaceOrientation(from);
}

int ZANTableViewController::numberOfRowsInSection(TableView&, int) { return 0; }

std::shared_ptr<platform::ui::TableViewCell> ZANTableViewController::cellForRowAtIndexPath(TableView&, IndexPath) {
  // Never asked for: the controller answers no rows.
  return std::make_shared<platform::ui::TableViewCell>();
}

// The card's extra height is added to the plain rowHeight when there is no model, else to the
// factory's height. For example, an extra 10 on a table whose rowHeight is 44 gives 54.
std::optional<double> ZANTableViewController::heightForRowAtIndexPath(TableView& tableView, IndexPath indexPath) {
  const auto& style = ZANTableCellStyle::cellStyleForTableView(&tableView);
  const double extra = style.extraHeightForCellAtIndexPath(indexPath, tableView);
  if (!model_) return extra + tableView.rowHeight();
  return extra + cellFactory_->tableViewHeightForRowAtIndexPath(tableView, indexPath, *model_);
}

std::optional<double> ZANTableViewController::heightForHeaderInSection(TableView& tableView, int section) {
  std::optional<std::string> title;
  // With no model the title stays empty, and the style alone chooses the header height.
  if (model_) title = model_->titleForHeaderInSection(tableView, section);
  return ZANTableCellStyle::cellStyleForTableView(&tableView).tableViewHeightForHeaderInSection(tableView, section, title);
}

std::optional<double> ZANTableViewController::heightForFooterInSection(TableView& tableView, int section) {
  return ZANTableCellStyle::cellStyleForTableView(&tableView).tableViewHeightForFooterInSection(tableView, section);
}

std::shared_ptr<platform::ui::View> ZANTableViewController::viewForHeaderInSection(TableView& tableView, int section) {
  if (tableView.numberOfSections() == 0) return nullptr;
  auto* table = dynamic_cast<ZANTableView*>(&tableView);
  // A header registered earlier is reused, so a section keeps one header view across calls.
  if (table)
    if (auto registered = table->zan_headerViewForSection(section)) return registered;
  if (!model_) return nullptr;
  const auto title = model_->titleForHeaderInSection(tableView, section);
  if (!title || title->empty()) return nullptr;
  auto object = ZANSectionHeaderContentViewObject::objectWithTitle<ZANSectionHeaderContentViewObject>(*title, 0);
  auto header = cellStyle_->tableViewViewForContentViewObject(tableView, object, section);
  // Only a ZANTableView can hold the header; on a plain TableView a new header is made on every
  // call.
  if (table) table->registerHeaderView(header, section);
  return header;
}

// Every section gets a fresh empty footer view; how tall it is comes from
// heightForFooterInSection.
std::shared_ptr<platform::ui::View> ZANTableViewController::viewForFooterInSection(TableView&, int) {
  return std::make_shared<platform::ui::View>();
}

void ZANTableViewController::willDisplayCell(TableView& tableView, platform::ui::TableViewCell& cell,
                                             IndexPath indexPath) {
  cellStyle_->tableViewWillDisplayCell(tableView, cell, indexPath);
}

std::shared_ptr<platform::ui::TableViewCell> ZANTableViewController::tableViewModel(
    platform::ui::TableViewModel&, TableView& tableView, IndexPath,
    const std::shared_ptr<platform::ui::TableCellObject>& object) {
  return cellFactory_->cellForTableView(tableView, object);
}

// Subclasses override this to let sections go; with false the swipe never starts.
bool ZANTableViewController::tableViewCanSwipeToDismissAtSection(ZANTableView&, int) { return false; }

void ZANTableViewController::tableViewDidEndSwipeToDismissAtSection(ZANTableView& tableView, int section) {
  auto mutableModel = std::dynamic_pointer_cast<platform::ui::MutableTableViewModel>(model_);
  if (!mutableModel) return;  // only a mutable model can lose a section
  // deleteSections gets exactly the sections the model reports as removed, so the table's section
  // count stays equal to the model's. An empty result leaves the table untouched.
  const auto removed = mutableModel->removeSectionAtIndex(section);
  if (!removed.empty()) tableView.deleteSections(removed, platform::ui::TableViewRowAnimation::Automatic);
}

std::shared_ptr<platform::ui::View> ZANTableViewController::containerViewForSnapshotRotation(
    platform::ui::SnapshotRotation&) {
  return view();
}

std::shared_ptr<platform::ui::View> ZANTableViewController::rotatingViewForSnapshotRotation(
    platform::ui::SnapshotRotation&) {
  return tableView_;
}

platform::ui::EdgeInsets ZANTableViewController::fixedInsetsForSnapshotRotation(platform::ui::SnapshotRotation& rotation) {
  if (!tableView_) return {};
  const auto cells = tableView_->visibleCells();
  if (cells.empty()) return {};
  // Starts at infinity so the first cell sets the value; the empty check above stops infinity from
  // reaching the arithmetic.
  double leftmost = std::numeric_limits<double>::infinity();
  for (const auto& cell : cells) {
    const auto& content = cell->contentView();
    // Finds the right edge of each cell's content in table coordinates and keeps the leftmost one,
    // where the accessory strip begins.
    leftmost = std::min(leftmost, content->convertPoint({content->bounds().width(), 0}, tableView_.get()).x);
  }
  const double right = tableView_->bounds().width() - leftmost;
  const double narrower = std::min(rotation.frameBeforeRotation().width(), rotation.frameAfterRotation().width());
  // Example: a table 320 wide whose content ends at 280 gives right = 40. If the widths before and
  // after rotation are 320 and 480, the narrower is 320, so the left inset is 320 − 40 − 1 = 279
  // and the right inset is 40. Both are clamped at zero.
  return {0, std::max(0.0, narrower - right - 1.0), 0, std::max(0.0, right)};
}

void ZANTableViewController::setNavigationBarBottomShadowHidden(bool hidden, bool animated) {
  auto container = zan_navigationController(*this);
  if (!container) return;
  auto header = std::dynamic_pointer_cast<ZANUINavigationDependency>(container->headerView());
  if (!header) return;
  // Each setter is called only when the header says it responds to it. The offset is sent on every
  // call, not just when it changes.
  if (header->respondsToSetBottomShadowHidden()) header->setBottomShadowHidden(hidden, animated);
  if (header->respondsToSetBottomShadowOffset()) header->setBottomShadowOffset(headerShadowOffset_);
}

bool ZANTableViewController::scrollViewShouldScrollToTop(platform::ui::ScrollView&) {
  // Scrolling to the top ends at offset 0, so the shadow is hidden at once rather than when the
  // scroll finishes.
  if (scrollViewUpdatesHeaderShadow_) setNavigationBarBottomShadowHidden(true, true);
  return true;
}

void ZANTableViewController::scrollViewWillEndDragging(platform::ui::ScrollView&, platform::ui::Point,
                                                       platform::ui::Point& targetContentOffset) {
  // Uses the offset where deceleration will stop, so the shadow already matches where the table
  // comes to rest.
  if (viewVisible_ && scrollViewUpdatesHeaderShadow_)
    setNavigationBarBottomShadowHidden(targetContentOffset.y <= 0, true);
}

void ZANTableViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  // Only while the finger drags; once it lifts, scrollViewWillEndDragging has already set the
  // shadow for the final offset.
  if (viewVisible_ && scrollView.isDragging() && scrollViewUpdatesHeaderShadow_)
    setNavigationBarBottomShadowHidden(scrollView.contentOffset().y <= 0, true);
}
