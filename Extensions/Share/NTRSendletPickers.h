// The two list screens the share sheet pushes inside its card: the account picker (one account,
// ticked) and the label picker (any number of the account's labels, ticked). Plain single-section
// tables over arrays the sheet hands them; every choice goes to the sheet through the delegate,
// which updates its own state and its rows.
//
// Main thread only. The delegate is held weakly; the pickers hold their rows' records.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Source/Model/NTRAccount.h"
#include "Source/Model/NTRLabel.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/table/table_view.h"

class NTRSendletAccountPickerController;
class NTRSendletLabelPickerController;

class NTRSendletAccountPickerControllerDelegate {
 public:
  virtual ~NTRSendletAccountPickerControllerDelegate() = default;
  virtual void accountPickerControllerDidSelectAccount(NTRSendletAccountPickerController& picker) = 0;
};

class NTRSendletLabelPickerControllerDelegate {
 public:
  virtual ~NTRSendletLabelPickerControllerDelegate() = default;
  virtual void labelPickerControllerDidSelectLabel(NTRSendletLabelPickerController& picker) = 0;
};

// What both pickers share: a plain table as the root view, white, without section header.
class NTRSendletPickerController : public platform::ui::ViewController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate {
 public:
  void loadView() override;
  const std::shared_ptr<platform::ui::TableView>& tableView();
  std::optional<double> heightForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  // A tap on the row as the user makes it: selects, reports, deselects.
  void tapRow(int row);

 protected:
  void setUpTable(const char* reuseIdentifier);

 private:
  std::shared_ptr<platform::ui::TableView> table_;
};

class NTRSendletAccountPickerController : public NTRSendletPickerController {
 public:
  std::shared_ptr<NTRSendletAccountPickerControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NTRSendletAccountPickerControllerDelegate>& delegate) { delegate_ = delegate; }
  const std::string& selectedAccountId() const { return selectedAccountId_; }
  void setSelectedAccountId(std::string id) { selectedAccountId_ = std::move(id); }
  const std::vector<std::shared_ptr<NTRAccount>>& accounts() const { return accounts_; }
  void setAccounts(std::vector<std::shared_ptr<NTRAccount>> accounts) { accounts_ = std::move(accounts); }

  void viewDidLoad() override;
  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tableView,
                                                                      platform::ui::IndexPath indexPath) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) override;

 private:
  std::weak_ptr<NTRSendletAccountPickerControllerDelegate> delegate_;
  std::string selectedAccountId_;
  std::vector<std::shared_ptr<NTRAccount>> accounts_;
};

class NTRSendletLabelPickerController : public NTRSendletPickerController {
 public:
  std::shared_ptr<NTRSendletLabelPickerControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NTRSendletLabelPickerControllerDelegate>& delegate) { delegate_ = delegate; }
  const std::vector<std::shared_ptr<NTRLabel>>& labels() const { return labels_; }
  void setLabels(std::vector<std::shared_ptr<NTRLabel>> labels) { labels_ = std::move(labels); }
  // Changed in place: the sheet fills it, each tap toggles one id.
  std::set<std::string>& selectedLabelIds() { return selectedLabelIds_; }

  void viewDidLoad() override;
  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tableView,
                                                                      platform::ui::IndexPath indexPath) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) override;

 private:
  std::weak_ptr<NTRSendletLabelPickerControllerDelegate> delegate_;
  std::vector<std::shared_ptr<NTRLabel>> labels_;
  std::set<std::string> selectedLabelIds_;
};
