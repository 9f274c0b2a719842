// The compose sheet of the social framework: a card over the dimmed host with a bar (Cancel, the
// sheet's title, Post), an editable text view, an optional count of the characters left and a
// list of configuration rows under the text. A row's tap handler may push a configuration
// controller onto the card's own navigation stack; popping returns to the sheet.
//
// Subclasses override configurationItems (read when the view loads and on
// reloadConfigurationItems), isContentValid (asked by validateContent, which enables Post),
// didSelectPost (the default completes the request with no items) and didSelectCancel (the default
// cancels the request with a user-cancelled error), and textViewDidChange (call the base first).
//
// Main thread only, as every view controller. The sheet owns its views and its card's navigation
// controller; it is the text view's delegate and the configuration table's data source and
// delegate, each held weakly by the view.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ext/compose/compose_sheet_item.h"
#include "platform/ext/host/extension_view_controller.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "platform/ui/table/table_view.h"
#include "platform/ui/text/label.h"
#include "platform/ui/text/text_view.h"

namespace platform {

// The error a cancelled compose sheet ends its request with.
inline constexpr const char* kComposeSheetErrorDomain = "NSCocoaErrorDomain";
inline constexpr std::int64_t kComposeSheetUserCancelledError = 3072;

// Where the card stands in the sheet's root view.
inline constexpr double kComposeSheetCardMargin = 16;
inline constexpr double kComposeSheetCardTop = 64;
inline constexpr double kComposeSheetTextHeight = 168;
inline constexpr double kComposeSheetRowHeight = 44;

class ComposeServiceViewController : public ExtensionViewController,
                                     public ui::TextViewDelegate,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate {
 public:
  ComposeServiceViewController();
  ~ComposeServiceViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void setTitle(std::optional<std::string> title) override;

  // --- What the subclass provides -----------------------------------------------------------
  virtual std::vector<std::shared_ptr<ComposeSheetConfigurationItem>> configurationItems() { return {}; }
  virtual bool isContentValid() { return true; }
  virtual void didSelectPost();
  virtual void didSelectCancel();
  // After every edit of the user's; the base validates the content again.
  void textViewDidChange(ui::TextView& textView) override;

  // --- Views ---------------------------------------------------------------------------------
  const std::shared_ptr<ui::TextView>& textView();
  // The text view's text.
  std::string contentText();
  const std::shared_ptr<ui::View>& cardView();
  const std::shared_ptr<ui::TableView>& configurationTable();
  const std::shared_ptr<ui::NavigationController>& sheetNavigationController();
  const std::shared_ptr<ui::BarButtonItem>& postButton() const { return postButton_; }
  const std::shared_ptr<ui::BarButtonItem>& cancelButton() const { return cancelButton_; }

  // --- Hooks -----------------------------------------------------------------------------------
  // Asks isContentValid again and enables Post by the answer.
  void validateContent();
  // Shown under the text when set; a negative count is drawn in red.
  const std::optional<std::int64_t>& charactersRemaining() const { return charactersRemaining_; }
  void setCharactersRemaining(std::optional<std::int64_t> count);
  // Reads configurationItems again and redraws the rows.
  void reloadConfigurationItems();
  const std::vector<std::shared_ptr<ComposeSheetConfigurationItem>>& shownConfigurationItems() const { return items_; }
  // Runs the tap handler of the row at `index` as a tap on the row would; false when there is none.
  bool tapConfigurationItem(std::size_t index);
  void pushConfigurationViewController(const std::shared_ptr<ui::ViewController>& controller);
  void popConfigurationViewController();

  // --- The configuration table ---------------------------------------------------------------
  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;

 private:
  class ContentController;

  void buildSheet();
  void layoutCard();
  void updateCountLabel();

  std::shared_ptr<ContentController> content_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<ui::View> card_;
  std::shared_ptr<ui::TextView> textView_;
  std::shared_ptr<ui::Label> countLabel_;
  std::shared_ptr<ui::TableView> table_;
  std::shared_ptr<ui::BarButtonItem> postButton_;
  std::shared_ptr<ui::BarButtonItem> cancelButton_;
  std::vector<std::shared_ptr<ComposeSheetConfigurationItem>> items_;
  std::optional<std::int64_t> charactersRemaining_;
};

}  // namespace platform
