/*
 * Builds and runs the compose sheet. loadView makes a translucent full-screen root and calls
 * buildSheet, which puts the text view, a hidden count label and a non-scrolling table into one
 * content view. That view becomes the root of a navigation controller placed inside a rounded
 * card. viewDidLoad then makes the sheet the delegate and data source and reads the configuration
 * items, and viewDidLayoutSubviews sizes the card to the bar, the text and one row per item. The
 * textView, cardView, configurationTable and sheetNavigationController accessors load the view
 * first, so they work before the sheet is shown.
 */
#include "platform/ext/compose/compose_service_view_controller.h"

#include "platform/ui/navigation/navigation_bar.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/window/screen.h"

namespace platform {

// The root of the card's navigation stack: the text, the count and the configuration rows.
class ComposeServiceViewController::ContentController : public ui::ViewController {
 public:
  // Holds the content view built by buildSheet and hands it over as its own view on load, so the
  // navigation controller shows it as its root screen.
  explicit ContentController(std::shared_ptr<ui::View> content) : content_(std::move(content)) {}
  void loadView() override { setView(content_); }

 private:
  std::shared_ptr<ui::View> content_;
};

ComposeServiceViewController::ComposeServiceViewController() = default;
ComposeServiceViewController::~ComposeServiceViewController() = default;

void ComposeServiceViewController::loadView() {
  // The root fills the main screen and resizes with its parent, and its translucent background
  // dims the host behind the card.
  auto root = std::make_shared<ui::View>(ui::Screen::main().bounds());
  root->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  root->setBackgroundColor(ui::Color::white(0, 0.4));
  setView(root);
  // buildSheet reads view()->bounds(), so it must run after setView.
  buildSheet();
}

void ComposeServiceViewController::buildSheet() {
  // The card is inset by the margin on both sides, so a 375-point-wide root gives 375 - 2*16 =
  // 343.
  const double width = view()->bounds().size.width - 2 * kComposeSheetCardMargin;
  auto content = std::make_shared<ui::View>(ui::Rect(0, 0, width, kComposeSheetTextHeight));
  content->setBackgroundColor(ui::Color::white(1));

  textView_ = std::make_shared<ui::TextView>(ui::Rect(0, 0, width, kComposeSheetTextHeight));
  textView_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  content->addSubview(textView_);

  countLabel_ = std::make_shared<ui::Label>();
  countLabel_->setFont(ui::Font::systemFont(12));
  countLabel_->setTextAlignment(ui::TextAlignment::Right);
  countLabel_->setHidden(true);
  content->addSubview(countLabel_);

  // The table starts right under the text with no height, and layoutCard later gives it one row
  // height per item. Scrolling is off because the card grows to show every row.
  table_ = std::make_shared<ui::TableView>(ui::Rect(0, kComposeSheetTextHeight, width, 0), ui::TableViewStyle::Plain);
  table_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  table_->setRowHeight(kComposeSheetRowHeight);
  table_->setScrollEnabled(false);
  // Cells registered under "ComposeSheetItem" use the Value1 style, whose detail label
  // cellForRowAtIndexPath fills with the item's value.
  table_->registerCellClass("ComposeSheetItem", [](const std::string& identifier) {
    return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1, identifier);
  });
  content->addSubview(table_);

  content_ = std::make_shared<ContentController>(content);
  // The text starts under the bar, not behind it.
  content_->setEdgesForExtendedLayout(ui::kRectEdgeNone);
  // The button actions capture only a weak pointer, so the bar items the sheet owns do not keep it
  // alive, and a tap after the sheet is gone does nothing.
  auto self = sharedFromThis();
  std::weak_ptr<ComposeServiceViewController> weak = std::static_pointer_cast<ComposeServiceViewController>(self);
  cancelButton_ = ui::BarButtonItem::withTitle("Cancel", ui::BarButtonItemStyle::Plain, self, [weak](const auto&) {
    if (auto sheet = weak.lock()) sheet->didSelectCancel();
  });
  postButton_ = ui::BarButtonItem::withTitle("Post", ui::BarButtonItemStyle::Done, self, [weak](const auto&) {
    if (auto sheet = weak.lock()) sheet->didSelectPost();
  });
  content_->navigationItem()->setLeftBarButtonItem(cancelButton_);
  content_->navigationItem()->setRightBarButtonItem(postButton_);
  // A title set before the view loaded is carried into the bar here, and later titles go through
  // setTitle.
  content_->navigationItem()->setTitle(title());

  navigation_ = ui::NavigationController::withRoot(content_);
  card_ = std::make_shared<ui::View>();
  card_->setBackgroundColor(ui::Color::white(1));
  card_->setClipsToBounds(true);
  card_->layer()->setCornerRadius(13);
  // The navigation controller is added as a child before its view enters the card and is told of
  // its parent afterwards, the containment order view controllers expect.
  view()->addSubview(card_);
  addChildViewController(navigation_);
  card_->addSubview(navigation_->view());
  navigation_->didMoveToParentViewController(self);
}

void ComposeServiceViewController::viewDidLoad() {
  ExtensionViewController::viewDidLoad();
  // With the sheet as the text view's delegate, every edit reaches textViewDidChange and so
  // validateContent.
  textView_->setDelegate(std::static_pointer_cast<ComposeServiceViewController>(sharedFromThis()));
  auto self = std::static_pointer_cast<ComposeServiceViewController>(sharedFromThis());
  table_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self));
  table_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self));
  // Fills items_ and reloads the table first, then sets Post's initial enabled state from
  // isContentValid.
  reloadConfigurationItems();
  validateContent();
}

void ComposeServiceViewController::viewDidLayoutSubviews() {
  ExtensionViewController::viewDidLayoutSubviews();
  layoutCard();
}

void ComposeServiceViewController::layoutCard() {
  // There is nothing to lay out until buildSheet has made the card.
  if (!card_) return;
  const auto bounds = view()->bounds();
  const double width = bounds.size.width - 2 * kComposeSheetCardMargin;
  // A hidden bar takes no height.
  const double barHeight = navigation_->isNavigationBarHidden() ? 0 : navigation_->navigationBar()->frame().size.height;
  const double rows = kComposeSheetRowHeight * static_cast<double>(items_.size());
  // For example, a 44-point bar, the 168-point text and two 44-point rows give 44 + 168 + 88 =
  // 300, with the card placed at (16, 64).
  const double height = barHeight + kComposeSheetTextHeight + rows;
  card_->setFrame(ui::Rect(kComposeSheetCardMargin, kComposeSheetCardTop, width, height));
  navigation_->view()->setFrame(ui::Rect(0, 0, width, height));
  textView_->setFrame(ui::Rect(0, 0, width, kComposeSheetTextHeight));
  // The count is 80 wide and 16 high, 8 points in from the right edge and 20 above the bottom of
  // the text area; on a 343-wide card it sits at x 255, y 148.
  countLabel_->setFrame(ui::Rect(width - 88, kComposeSheetTextHeight - 20, 80, 16));
  table_->setFrame(ui::Rect(0, kComposeSheetTextHeight, width, rows));
}

void ComposeServiceViewController::setTitle(std::optional<std::string> title) {
  ExtensionViewController::setTitle(title);
  // content_ is null before the view loads, and buildSheet then takes the stored title from
  // title().
  if (content_) content_->navigationItem()->setTitle(std::move(title));
}

void ComposeServiceViewController::didSelectPost() {
  // Without an extension context, neither Post nor Cancel does anything.
  if (auto context = extensionContext()) context->completeRequestReturningItems({});
}

void ComposeServiceViewController::didSelectCancel() {
  if (auto context = extensionContext()) {
    context->cancelRequestWithError(
        Error::withDescription(kComposeSheetErrorDomain, kComposeSheetUserCancelledError, "The user cancelled."));
  }
}

void ComposeServiceViewController::textViewDidChange(ui::TextView&) { validateContent(); }

// Loads the view first, so callers get the built text view even before the sheet is shown.
const std::shared_ptr<ui::TextView>& ComposeServiceViewController::textView() {
  loadViewIfNeeded();
  return textView_;
}

std::string ComposeServiceViewController::contentText() { return textView()->text(); }

const std::shared_ptr<ui::View>& ComposeServiceViewController::cardView() {
  loadViewIfNeeded();
  return card_;
}

const std::shared_ptr<ui::TableView>& ComposeServiceViewController::configurationTable() {
  loadViewIfNeeded();
  return table_;
}

const std::shared_ptr<ui::NavigationController>& ComposeServiceViewController::sheetNavigationController() {
  loadViewIfNeeded();
  return navigation_;
}

void ComposeServiceViewController::validateContent() {
  loadViewIfNeeded();
  // postButton_ only exists once buildSheet has run, which is why the view is loaded first.
  postButton_->setEnabled(isContentValid());
}

void ComposeServiceViewController::setCharactersRemaining(std::optional<std::int64_t> count) {
  charactersRemaining_ = count;
  updateCountLabel();
}

void ComposeServiceViewController::updateCountLabel() {
  // Before the view loads there is no label yet. The stored count is shown later, because
  // viewDidLoad's reloadConfigurationItems calls updateCountLabel.
  if (!countLabel_) return;
  // An unset count hides the label. For example, -3 shows "-3" in red and 12 shows "12" in grey.
  countLabel_->setHidden(!charactersRemaining_);
  if (!charactersRemaining_) return;
  countLabel_->setText(std::to_string(*charactersRemaining_));
  countLabel_->setTextColor(*charactersRemaining_ < 0 ? ui::Color::rgba(0.9, 0.1, 0.1) : ui::Color::white(0.5));
}

void ComposeServiceViewController::reloadConfigurationItems() {
  loadViewIfNeeded();
  // Items being replaced lose their observer, so a change to an item no longer shown does not
  // reload the table.
  for (const auto& item : items_) item->setChangeObserver(nullptr);
  items_ = configurationItems();
  std::weak_ptr<ui::TableView> table = table_;
  for (const auto& item : items_) {
    if (!item) continue;
    // The observer holds the table weakly, and any field change on any item reloads all rows.
    item->setChangeObserver([table] {
      if (auto shown = table.lock()) shown->reloadData();
    });
  }
  // Null entries got no observer and are dropped here, so the row count matches only real items.
  std::erase(items_, nullptr);
  table_->reloadData();
  updateCountLabel();
  // The card's height depends on the number of items, so a new layout is requested.
  view()->setNeedsLayout();
}

bool ComposeServiceViewController::tapConfigurationItem(std::size_t index) {
  // An out-of-range index, or a row without a tap handler, returns false and runs nothing.
  if (index >= items_.size() || !items_[index]->tapHandler()) return false;
  // Copied first: the handler may replace the items.
  auto handler = items_[index]->tapHandler();
  handler();
  return true;
}

void ComposeServiceViewController::pushConfigurationViewController(const std::shared_ptr<ui::ViewController>& controller) {
  if (!controller) return;
  // Inside the card every screen starts under the bar.
  controller->setEdgesForExtendedLayout(ui::kRectEdgeNone);
  sheetNavigationController()->pushViewController(controller, true);
}

void ComposeServiceViewController::popConfigurationViewController() {
  // Pops only when a configuration controller sits above the root, so the sheet's own screen is
  // never popped.
  if (sheetNavigationController()->viewControllers().size() > 1) navigation_->popViewController(true);
}

int ComposeServiceViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(items_.size()); }

std::shared_ptr<ui::TableViewCell> ComposeServiceViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                      ui::IndexPath indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier("ComposeSheetItem", indexPath);
  // at() throws when the row is past the end of items_.
  const auto& item = items_.at(static_cast<std::size_t>(indexPath.row));
  cell->textLabel()->setText(item->title());
  // A pending value shows an ellipsis where the platform shows a spinner.
  cell->detailTextLabel()->setText(item->valuePending() ? std::optional<std::string>("\u2026") : item->value());
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  return cell;
}

void ComposeServiceViewController::didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) {
  // Deselects at once so the row does not stay highlighted. A row without a handler simply does
  // nothing.
  tableView.deselectRowAtIndexPath(indexPath, false);
  (void)tapConfigurationItem(static_cast<std::size_t>(indexPath.row));
}

}  // namespace platform
