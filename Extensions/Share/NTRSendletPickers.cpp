/*
 * Implements the two share-sheet pickers over a shared base that builds a plain, white table and
 * makes the controller its data source and delegate. Each subclass shows one row per record in its
 * array, ticks the rows whose ids are selected and, on a tap, updates its selection before telling
 * its weakly held delegate. tapRow lets code replay a user tap. It goes through tableView(), so
 * the view is loaded before any row is touched.
 */
#include "Extensions/Share/NTRSendletPickers.h"

#include "Extensions/Share/NTRSendletConstants.h"
#include "platform/ui/window/screen.h"

using platform::ui::IndexPath;
using platform::ui::TableView;
using platform::ui::TableViewCell;
using platform::ui::TableViewCellAccessoryType;

namespace {
// The registration in setUpTable and the dequeue in cellForRowAtIndexPath must use the same
// identifier, or no cell class is found for the row.
constexpr const char* kAccountCell = "AccountCell";
constexpr const char* kLabelCell = "LabelCell";
}  // namespace

// The table starts at the main screen's bounds and resizes with its container, so the card's size
// decides what is shown.
void NTRSendletPickerController::loadView() {
  table_ = std::make_shared<TableView>(platform::ui::Screen::main().bounds(), platform::ui::TableViewStyle::Plain);
  table_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  setView(table_);
}

// loadViewIfNeeded runs loadView on first use, so table_ is never returned before it is created.
const std::shared_ptr<TableView>& NTRSendletPickerController::tableView() {
  loadViewIfNeeded();
  return table_;
}

// The controller is cast to both table roles because it inherits each of them. reloadData runs
// last, after the data source is set, so that rows match arrays handed over before the view
// loaded.
void NTRSendletPickerController::setUpTable(const char* reuseIdentifier) {
  auto self = sharedFromThis();
  table_->setDataSource(std::dynamic_pointer_cast<platform::ui::TableViewDataSource>(self));
  table_->setDelegate(std::dynamic_pointer_cast<platform::ui::TableViewDelegate>(self));
  table_->registerCellClass(reuseIdentifier, [](const std::string& identifier) {
    return std::make_shared<TableViewCell>(platform::ui::TableViewCellStyle::Default, identifier);
  });
  table_->setBackgroundColor(platform::ui::Color::white(1));
  table_->reloadData();
}

// A zero height leaves no gap above the single section.
std::optional<double> NTRSendletPickerController::heightForHeaderInSection(TableView&, int) { return 0.0; }

// Only section 0 exists. Selection and the report are done without animation. The deselect leaves
// no row highlighted, while the tick still shows the choice.
void NTRSendletPickerController::tapRow(int row) {
  auto& table = *tableView();
  const IndexPath path = IndexPath::forRow(row, 0);
  table.selectRowAtIndexPath(path, false, platform::ui::TableViewScrollPosition::None);
  didSelectRowAtIndexPath(table, path);
  table.deselectRowAtIndexPath(path, false);
}

// ---- Account picker

void NTRSendletAccountPickerController::viewDidLoad() {
  // The base setup runs first, then the table is wired with this picker's cell identifier.
  NTRSendletPickerController::viewDidLoad();
  setUpTable(kAccountCell);
  setTitle(NTRSendletConstants::accountString());
}

// One section, with a row per account in the order given.
int NTRSendletAccountPickerController::numberOfRowsInSection(TableView&, int) {
  return static_cast<int>(accounts_.size());
}

std::shared_ptr<TableViewCell> NTRSendletAccountPickerController::cellForRowAtIndexPath(TableView& tableView,
                                                                                        IndexPath indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kAccountCell, indexPath);
  // Rows index accounts_ directly, so after setAccounts the table must be reloaded before rows are
  // drawn again.
  const auto& account = accounts_.at(static_cast<std::size_t>(indexPath.row));
  cell->textLabel()->setText(account->accountName());
  cell->textLabel()->setTextColor(platform::ui::Color::black());
  // An empty selection ticks no row. An account without an id never matches, because its optional
  // id compares unequal to any string.
  const bool ticked = !selectedAccountId_.empty() && account->accountId() == selectedAccountId_;
  cell->setAccessoryType(ticked ? TableViewCellAccessoryType::Checkmark : TableViewCellAccessoryType::None);
  return cell;
}

void NTRSendletAccountPickerController::didSelectRowAtIndexPath(TableView&, IndexPath indexPath) {
  // Rows outside the array are ignored, which covers any number passed to tapRow.
  if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= accounts_.size()) return;
  // An account without an id stores an empty selection, and then no row shows a tick. The delegate
  // is only called while something still owns it; the choice is stored either way.
  selectedAccountId_ = accounts_[static_cast<std::size_t>(indexPath.row)]->accountId().value_or("");
  if (auto delegate = delegate_.lock()) delegate->accountPickerControllerDidSelectAccount(*this);
}

// ---- Label picker

void NTRSendletLabelPickerController::viewDidLoad() {
  NTRSendletPickerController::viewDidLoad();
  setUpTable(kLabelCell);
  setTitle(NTRSendletConstants::labelString());
}

// One section, with a row per label in the order given.
int NTRSendletLabelPickerController::numberOfRowsInSection(TableView&, int) { return static_cast<int>(labels_.size()); }

std::shared_ptr<TableViewCell> NTRSendletLabelPickerController::cellForRowAtIndexPath(TableView& tableView,
                                                                                      IndexPath indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kLabelCell, indexPath);
  const auto& label = labels_.at(static_cast<std::size_t>(indexPath.row));
  const auto name = label->name();
  // A label with no name gets no text. Otherwise the shortened name is shown.
  cell->textLabel()->setText(name ? std::optional(NTRSendletConstants::shownLabelName(*name)) : std::nullopt);
  const auto id = label->labelId().value_or("");
  const bool ticked = !id.empty() && selectedLabelIds_.contains(id);
  cell->setAccessoryType(ticked ? TableViewCellAccessoryType::Checkmark : TableViewCellAccessoryType::None);
  return cell;
}

void NTRSendletLabelPickerController::didSelectRowAtIndexPath(TableView& tableView, IndexPath indexPath) {
  if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= labels_.size()) return;
  // Toggling works like this: with the set {"a"}, tapping "a" erases it, while tapping "b" erases
  // nothing and so inserts "b".
  const auto id = labels_[static_cast<std::size_t>(indexPath.row)]->labelId().value_or("");
  // A label without an id cannot be ticked.
  if (!id.empty() && !selectedLabelIds_.erase(id)) selectedLabelIds_.insert(id);
  // The delegate is told after the set changes, so it reads the new selection.
  if (auto delegate = delegate_.lock()) delegate->labelPickerControllerDidSelectLabel(*this);
  // Only the tapped row is redrawn, which is enough because a tap changes only that row's tick.
  tableView.reloadRowsAtIndexPaths({indexPath}, platform::ui::TableViewRowAnimation::None);
}
