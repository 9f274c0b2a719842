// The sidebar: its rows and selection, its header and footer, and the layout of its view.
#include "uikit/Panel/ZANSidebarViewController.h"

#include <algorithm>

#include "uikit/Core/ZANUtils.h"
#include "uikit/Panel/ZANResourcesPanel.h"

using platform::ui::Rect;

// Runs the sidebar as a table controller whose rows are ZANSidebarCellObjects. Taps reach
// didTapItem through the table actions, and this controller is their forward delegate. viewDidLoad
// splits the view into a header, the table and, in the normal look only, a footer, and then pushes
// the stored rows and title into them. Rows, title and header image can therefore be set before
// the view loads. The selection lives in selectedObject_, is matched to rows by pointer, and
// viewWillAppear replays it onto the table.
ZANSidebarViewController::ZANSidebarViewController(ZANSidebarAppearance appearance)
    : ZANTableViewController(platform::ui::TableViewStyle::Plain), appearance_(appearance) {
  // Only the attic look is light; every other appearance value gets the dark theme.
  setUsesDarkTheme(appearance != kZANSidebarAppearanceAttic);
  tableActions_ = std::make_shared<platform::ui::TableActions>();
  // The actions belong to this controller, so their handler never outlives it.
  tableActions_->attachToClass<ZANSidebarCellObject>(
      {[this](const std::shared_ptr<platform::ui::TableCellObject>& object, platform::ui::IndexPath path) {
         return didTapItem(object, path);
       },
       {},
       {}});
  // The table must keep its selected row; viewWillAppear reselects selectedObject_ itself.
  setClearsSelectionOnViewWillAppear(false);
}

std::shared_ptr<ZANSidebarViewController> ZANSidebarViewController::makeWithStyle(platform::ui::TableViewStyle) {
  return std::make_shared<ZANSidebarViewController>(kZANSidebarAppearanceAttic);
}

void ZANSidebarViewController::setCellObjects(CellObjects objects) {
  cellObjects_ = std::move(objects);
  // The model takes base-class rows, so the list is copied into that type; the cell factory
  // chooses each row's cell.
  std::vector<std::shared_ptr<platform::ui::TableCellObject>> rows(cellObjects_.begin(), cellObjects_.end());
  setModel(std::make_shared<platform::ui::TableViewModel>(rows, cellFactory()));
  // Before the view loads there is no table yet; viewDidLoad calls this again with the stored
  // rows.
  if (tableView()) tableView()->reloadData();
}

std::optional<std::size_t> ZANSidebarViewController::indexOfObject(const std::shared_ptr<ZANSidebarCellObject>& object) const {
  if (!object) return std::nullopt;
  // Matches by pointer, so a different object with the same title and tag is not found.
  auto found = std::find(cellObjects_.begin(), cellObjects_.end(), object);
  if (found == cellObjects_.end()) return std::nullopt;
  return static_cast<std::size_t>(found - cellObjects_.begin());
}

void ZANSidebarViewController::selectObject(const std::shared_ptr<ZANSidebarCellObject>& object, bool animated) {
  selectObjectAtIndex(indexOfObject(object), animated);
}

void ZANSidebarViewController::selectItemWithTag(std::int64_t tag, bool animated) {
  auto found = std::find_if(cellObjects_.begin(), cellObjects_.end(),
                            [tag](const auto& object) { return object && object->tag() == tag; });
  selectObjectAtIndex(found == cellObjects_.end() ? std::nullopt
                                                  : std::optional<std::size_t>(found - cellObjects_.begin()),
                      animated);
}

void ZANSidebarViewController::selectObjectAtIndex(std::optional<std::size_t> index, bool animated) {
  // Example: with three rows, index 2 selects the last row; index 3 or no index falls through and
  // clears the selection.
  if (index && *index < cellObjects_.size()) {
    selectedObject_ = cellObjects_[*index];
    if (tableView())
      tableView()->selectRowAtIndexPath(platform::ui::IndexPath{0, static_cast<int>(*index)}, animated,
                                        platform::ui::TableViewScrollPosition::Middle);
    return;
  }
  selectedObject_ = nullptr;
  if (tableView())
    if (auto selected = tableView()->indexPathForSelectedRow()) tableView()->deselectRowAtIndexPath(*selected, animated);
}

void ZANSidebarViewController::setTitle(std::optional<std::string> title) {
  ZANTableViewController::setTitle(std::move(title));
  refreshHeaderText();
}

void ZANSidebarViewController::refreshHeaderText() {
  if (auto header = std::dynamic_pointer_cast<ZANSidebarHeaderView>(headerView_)) header->setText(this->title());
}

// The attic header is 160 points high and the normal one 60.
double ZANSidebarViewController::heightForHeaderView() const { return appearance_ == kZANSidebarAppearanceAttic ? 160 : 60; }
// The footer is 44 points on a pad and 46 elsewhere; only the normal look builds one.
double ZANSidebarViewController::heightForFooterView() const { return ZANIsPad() ? 44 : 46; }

// Any appearance that is not the attic gets the normal header.
std::shared_ptr<platform::ui::View> ZANSidebarViewController::headerWithFrame(Rect frame) {
  return ZANSidebarHeaderView::make(frame, appearance_ == kZANSidebarAppearanceAttic ? kZANSidebarAppearanceAttic
                                                                                     : kZANSidebarAppearanceNormal);
}

std::shared_ptr<platform::ui::View> ZANSidebarViewController::footerWithFrame(Rect frame) {
  return ZANSidebarFooterView::make(frame);
}

void ZANSidebarViewController::viewDidLoad() {
  ZANTableViewController::viewDidLoad();
  const bool attic = appearance_ == kZANSidebarAppearanceAttic;
  view()->setAccessibilityViewIsModal(true);

  // The platform's controllers answer the status bar style, so the view needs no room for the
  // status bar of older systems.
  Rect r = view()->bounds();
  const double headerHeight = heightForHeaderView();
  const Rect headerRect{r.minX(), r.minY(), r.width(), headerHeight};
  // Example, normal look in a 280 x 568 view: the header is {0, 0, 280, 60} and the rest starts at
  // y 60, 508 high; a 46-point footer then sits at y 522, leaving the table {0, 60, 280, 462}.
  r = {r.minX(), r.minY() + headerHeight, r.width(), r.height() - headerHeight};
  Rect footerRect;
  if (!attic) {
    const double footerHeight = heightForFooterView();
    footerRect = {r.minX(), r.maxY() - footerHeight, r.width(), footerHeight};
    r.size.height -= footerHeight;
  }

  auto& table = *tableView();
  // The table's delegate is the table actions, which route row taps to didTapItem; sharedFromThis
  // needs this controller to be held by a shared_ptr.
  tableActions_->setForwardDelegate(std::dynamic_pointer_cast<platform::ui::TableViewDelegate>(sharedFromThis()));
  table.setDelegate(tableActions_);
  table.setFrame(r);
  table.setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  table.setScrollsToTop(false);
  table.setBackgroundColor(attic ? ZANResourcesPanel::atticPanelColorForSidebarBackground()
                                 : ZANResourcesPanel::panelColorForSidebarBackground());

  headerView_ = headerWithFrame(headerRect);
  if (auto header = std::dynamic_pointer_cast<ZANSidebarHeaderView>(headerView_))
    header->setHeaderBackgroundImage(headerBackgroundImage_);
  headerView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  if (attic) {
    // In the attic look the table starts at the top and takes back the header's height, and the
    // header scrolls with the rows as the table's header.
    table.setFrame({r.minX(), 0, r.width(), r.height() + headerHeight});
    table.setTableHeaderView(headerView_);
  } else {
    view()->addSubview(headerView_);
  }

  if (!attic) {
    footerView_ = footerWithFrame(footerRect);
    footerView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleTopMargin);
    view()->addSubview(footerView_);
    if (auto footer = std::dynamic_pointer_cast<ZANSidebarFooterView>(footerView_)) {
      // Held weakly so the button's action does not keep the controller alive; once the controller
      // is gone, a tap does nothing.
      std::weak_ptr<ZANSidebarViewController> weak =
          std::static_pointer_cast<ZANSidebarViewController>(sharedFromThis());
      footer->settingsButton()->addTarget(
          sharedFromThis(),
          [weak](platform::ui::Control&, const platform::ui::Event*) {
            if (auto self = weak.lock()) self->didTapSettings();
          },
          platform::ui::kControlEventTouchUpInside);
    }
  }

  // Rows and a title stored before the view loaded now reach the table and the header.
  setCellObjects(cellObjects_);
  refreshHeaderText();
}

void ZANSidebarViewController::viewWillAppear(bool animated) {
  ZANTableViewController::viewWillAppear(animated);
  // Reselects without animation; if the selected object has left the list, the selection is
  // cleared instead.
  selectObjectAtIndex(indexOfObject(selectedObject_), false);
}

bool ZANSidebarViewController::didTapItem(const std::shared_ptr<platform::ui::TableCellObject>& object,
                                          platform::ui::IndexPath) {
  auto row = std::dynamic_pointer_cast<ZANSidebarCellObject>(object);
  auto delegate = delegate_.lock();
  // A tap changes the selection only when a delegate exists and says it takes row selections;
  // otherwise selectedObject_ stays as it was.
  if (row && delegate && delegate->respondsToDidSelectCellObject()) {
    selectedObject_ = row;
    delegate->sidebarViewControllerDidSelectCellObject(*this, row);
  }
  return false;
}

void ZANSidebarViewController::didTapSettings() {
  if (auto delegate = delegate_.lock(); delegate && delegate->respondsToDidTapSettings())
    delegate->didTapSettingsInSidebarViewController(*this);
}
