// The base view controller of the kit's table screens. It owns a ZANTableView, a table model of
// the table-model kit as the table's data source, a cell style that gives the table its card look,
// and the animations object that swipes sections away (off until switched on, and no section may
// go unless a subclass says so). It answers the table's delegate questions from the cell style and
// the kit's cell factory, keeps the rows clear of the keyboard when asked to, rotates with a still
// image of the table, and shows or hides the bottom shadow of an enclosing older navigation
// container's header as the table scrolls. Meant to be subclassed (the side panel's sidebar is).
//
// Main thread only. Held by std::shared_ptr (the table, the model and the animations hold it
// weakly). The model may be set before or after the view loads; the table follows it.
#pragma once

#include <memory>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/tablekit/snapshot_rotation.h"
#include "platform/ui/tablekit/table_model.h"
#include "platform/ui/window/interface.h"
#include "uikit/Core/Keyboard/ZANScrollViewKeyboardManager.h"
#include "uikit/Navigation/ZANNavigationCustomization.h"
#include "uikit/Tables/ZANTableCellFactory.h"
#include "uikit/Tables/ZANTableCellStyle.h"
#include "uikit/Tables/ZANTableView.h"
#include "uikit/Tables/ZANTableViewAnimations.h"
#include "uikit/Tables/ZANTableViewDismissDelegate.h"

class ZANTableViewController : public platform::ui::ViewController,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate,
                               public platform::ui::TableViewModelDelegate,
                               public platform::ui::SnapshotRotationDelegate,
                               public ZANNavigationDependency,
                               public ZANTableViewDismissDelegate,
                               public ZANScrollViewKeyboardManagerDelegate {
 public:
  // Grouped unless another style is given; the controller's view does not extend under bars.
  explicit ZANTableViewController(platform::ui::TableViewStyle style = platform::ui::TableViewStyle::Grouped);
  ~ZANTableViewController() override;

  platform::ui::TableViewStyle tableViewStyle() const { return tableViewStyle_; }
  // Nothing until the view loads (or loadTableView runs).
  const std::shared_ptr<ZANTableView>& tableView() const { return tableView_; }
  void setTableView(std::shared_ptr<ZANTableView> tableView) { tableView_ = std::move(tableView); }
  // Makes the table: a ZANTableView with a zero frame and the controller's style. viewDidLoad calls
  // it only while there is no table.
  virtual void loadTableView();

  const std::shared_ptr<platform::ui::TableViewModel>& model() const { return model_; }
  // Once the view has loaded the table's data source follows: the model, or the controller for none.
  void setModel(std::shared_ptr<platform::ui::TableViewModel> model);
  const std::shared_ptr<ZANTableCellStyle>& cellStyle() const { return cellStyle_; }
  // The factory that makes the rows' cells and heights (the model's delegate).
  const std::shared_ptr<ZANTableCellFactory>& cellFactory() const { return cellFactory_; }
  // Made when the view loads.
  const std::shared_ptr<ZANTableViewAnimations>& tableViewAnimations() const { return tableViewAnimations_; }
  platform::ui::SnapshotRotation& snapshotRotation();

  bool clearsSelectionOnViewWillAppear() const { return clearsSelectionOnViewWillAppear_; }
  void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelectionOnViewWillAppear_ = clears; }
  bool scrollViewUpdatesHeaderShadow() const { return scrollViewUpdatesHeaderShadow_; }
  void setScrollViewUpdatesHeaderShadow(bool updates) { scrollViewUpdatesHeaderShadow_ = updates; }
  double headerShadowOffset() const { return headerShadowOffset_; }
  void setHeaderShadowOffset(double offset) { headerShadowOffset_ = offset; }
  bool respondsToKeyboardEvents() const { return respondsToKeyboardEvents_; }
  void setRespondsToKeyboardEvents(bool responds);
  platform::ui::StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(platform::ui::StatusBarStyle style) { statusBarStyle_ = style; }
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override { return statusBarStyle_; }
  bool usesDarkTheme() const { return cellStyle_->usesDarkTheme(); }
  void setUsesDarkTheme(bool dark) { cellStyle_->setUsesDarkTheme(dark); }
  bool isViewVisible() const { return viewVisible_; }
  std::shared_ptr<platform::ui::ScrollView> navigationPrimaryScrollView() const override { return tableView_; }

  // --- Life cycle ---
  void viewDidLoad() override;
  // Shows the vertical indicator; reloads a table that has no sections, else deselects the
  // selected row when asked to.
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation, double duration) override;
  void willAnimateRotationToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                                 double duration) override;
  void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) override;

  // --- The data source while there is no model: no rows ---
  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tableView,
                                                                     platform::ui::IndexPath indexPath) override;

  // --- The table's delegate ---
  // The card's extra height and the row's own, from its cell class.
  std::optional<double> heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                platform::ui::IndexPath indexPath) override;
  std::optional<double> heightForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  std::optional<double> heightForFooterInSection(platform::ui::TableView& tableView, int section) override;
  // The section's registered header, else a new one for a titled section (registered); none for
  // an untitled section or a table without sections.
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView& tableView, int section) override;
  void willDisplayCell(platform::ui::TableView& tableView, platform::ui::TableViewCell& cell,
                       platform::ui::IndexPath indexPath) override;
  bool scrollViewShouldScrollToTop(platform::ui::ScrollView& scrollView) override;
  void scrollViewWillEndDragging(platform::ui::ScrollView& scrollView, platform::ui::Point velocity,
                                 platform::ui::Point& targetContentOffset) override;
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

  // --- The model's delegate: the factory's cell for the object ---
  std::shared_ptr<platform::ui::TableViewCell> tableViewModel(
      platform::ui::TableViewModel& model, platform::ui::TableView& tableView, platform::ui::IndexPath indexPath,
      const std::shared_ptr<platform::ui::TableCellObject>& object) override;

  // --- Swipe to dismiss: no section may go; a thrown-off section leaves the model and the table ---
  bool tableViewCanSwipeToDismissAtSection(ZANTableView& tableView, int section) override;
  void tableViewDidEndSwipeToDismissAtSection(ZANTableView& tableView, int section) override;

  // --- Snapshot rotation ---
  std::shared_ptr<platform::ui::View> containerViewForSnapshotRotation(platform::ui::SnapshotRotation&) override;
  std::shared_ptr<platform::ui::View> rotatingViewForSnapshotRotation(platform::ui::SnapshotRotation&) override;
  // Keeps the strip right of the visible rows' content (their accessories) unstretched.
  platform::ui::EdgeInsets fixedInsetsForSnapshotRotation(platform::ui::SnapshotRotation& rotation) override;

  // Tells the enclosing older navigation container's header, when there is one.
  void setNavigationBarBottomShadowHidden(bool hidden, bool animated);

 private:
  std::shared_ptr<platform::ui::TableViewDataSource> dataSourceForTable();

  platform::ui::TableViewStyle tableViewStyle_;
  std::shared_ptr<ZANTableView> tableView_;
  std::shared_ptr<platform::ui::TableViewModel> model_;
  std::shared_ptr<ZANTableCellStyle> cellStyle_ = std::make_shared<ZANTableCellStyle>();
  std::shared_ptr<ZANTableCellFactory> cellFactory_ = std::make_shared<ZANTableCellFactory>();
  std::shared_ptr<ZANTableViewAnimations> tableViewAnimations_;
  std::unique_ptr<platform::ui::SnapshotRotation> snapshotRotation_;
  bool clearsSelectionOnViewWillAppear_ = true;
  bool scrollViewUpdatesHeaderShadow_ = true;
  double headerShadowOffset_ = 0.0;
  bool respondsToKeyboardEvents_ = false;
  platform::ui::StatusBarStyle statusBarStyle_ = platform::ui::StatusBarStyle::Default;
  bool viewVisible_ = false;
};
