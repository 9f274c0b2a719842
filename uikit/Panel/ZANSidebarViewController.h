// The sidebar: a simple navigation list for the side panel. A table of rows (title, icon,
// highlighted icon, tag) under a header that shows the controller's title; in the normal look
// (dark) a footer holds a settings button, in the attic look (light) the taller header scrolls
// with the rows and there is no footer. It tells its delegate which row was chosen and when
// settings was tapped.
//
// Main thread only. Held by std::shared_ptr; the delegate is held weakly. The look is fixed at
// creation.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/tablekit/table_actions.h"
#include "uikit/Panel/ZANSidebarCellObject.h"
#include "uikit/Panel/ZANSidebarFooterView.h"
#include "uikit/Panel/ZANSidebarHeaderView.h"
#include "uikit/Tables/ZANTableViewController.h"

class ZANSidebarViewController;

// Both optional: a delegate says which it answers.
class ZANSidebarViewControllerDelegate {
 public:
  virtual ~ZANSidebarViewControllerDelegate() = default;
  virtual bool respondsToDidSelectCellObject() const { return false; }
  // A row was tapped.
  virtual void sidebarViewControllerDidSelectCellObject(ZANSidebarViewController&,
                                                        const std::shared_ptr<ZANSidebarCellObject>&) {}
  virtual bool respondsToDidTapSettings() const { return false; }
  // The settings button was tapped.
  virtual void didTapSettingsInSidebarViewController(ZANSidebarViewController&) {}
};

class ZANSidebarViewController : public ZANTableViewController {
 public:
  using CellObjects = std::vector<std::shared_ptr<ZANSidebarCellObject>>;

  // A plain table in the given look; the normal look is dark. Rows stay selected across
  // appearances.
  explicit ZANSidebarViewController(ZANSidebarAppearance appearance);
  // The attic look (the table style is ignored).
  static std::shared_ptr<ZANSidebarViewController> makeWithStyle(platform::ui::TableViewStyle style);

  ZANSidebarAppearance sideBarAppearance() const { return appearance_; }
  std::weak_ptr<ZANSidebarViewControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<ZANSidebarViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  const CellObjects& cellObjects() const { return cellObjects_; }
  // A new model of the rows (the cell factory its delegate) for the table, which reloads.
  void setCellObjects(CellObjects objects);
  const std::shared_ptr<ZANSidebarCellObject>& selectedObject() const { return selectedObject_; }
  void setSelectedObject(const std::shared_ptr<ZANSidebarCellObject>& object) { selectObject(object, false); }
  void selectObject(const std::shared_ptr<ZANSidebarCellObject>& object, bool animated);
  // The first row carrying the tag; none clears the selection.
  void selectItemWithTag(std::int64_t tag, bool animated);
  // A row of the list is selected (and scrolled to the middle); an index outside it clears the
  // selection and deselects the table's selected row.
  void selectObjectAtIndex(std::optional<std::size_t> index, bool animated);
  // Read when the view loads.
  void setHeaderBackgroundImage(std::optional<platform::ui::UiImage> image) { headerBackgroundImage_ = std::move(image); }

  void setTitle(std::optional<std::string> title) override;
  virtual double heightForHeaderView() const;
  virtual double heightForFooterView() const;
  virtual std::shared_ptr<platform::ui::View> headerWithFrame(platform::ui::Rect frame);
  virtual std::shared_ptr<platform::ui::View> footerWithFrame(platform::ui::Rect frame);

  const std::shared_ptr<platform::ui::TableActions>& tableActions() const { return tableActions_; }
  // Nothing until the view loads.
  const std::shared_ptr<platform::ui::View>& headerView() const { return headerView_; }
  const std::shared_ptr<platform::ui::View>& footerView() const { return footerView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The tap action of every row: the row becomes the selection and the delegate hears of it, when
  // it listens. Leaves the row selected.
  bool didTapItem(const std::shared_ptr<platform::ui::TableCellObject>& object, platform::ui::IndexPath indexPath);
  void didTapSettings();

 private:
  std::optional<std::size_t> indexOfObject(const std::shared_ptr<ZANSidebarCellObject>& object) const;
  void refreshHeaderText();

  ZANSidebarAppearance appearance_;
  std::weak_ptr<ZANSidebarViewControllerDelegate> delegate_;
  CellObjects cellObjects_;
  std::shared_ptr<ZANSidebarCellObject> selectedObject_;
  std::optional<platform::ui::UiImage> headerBackgroundImage_;
  std::shared_ptr<platform::ui::TableActions> tableActions_;
  std::shared_ptr<platform::ui::View> headerView_;
  std::shared_ptr<platform::ui::View> footerView_;
};
