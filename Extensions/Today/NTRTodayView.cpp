/*
 * Builds the widget's root view: a row of four create buttons with captions, a section header, a
 * container of note rows and a show-all row under them. setNotes swaps the rows in the container,
 * and both layoutSubviews and sizeThatFits use planRows, so the height reported to the widget
 * equals the height laid out. Button taps and the show-all row's tap are forwarded to the
 * delegate, and there is nothing to forward when it is gone. Views must come from make(), because
 * setUp needs the view already held by a shared_ptr.
 */
#include "Extensions/Today/NTRTodayView.h"

#include <cmath>
#include <limits>

#include "Extensions/Today/NTRTodayViewConstants.h"
#include "platform/ui/window/screen.h"
#include "uikit/Core/Buttons/KRVButton.h"

using namespace platform::ui;

namespace {

constexpr double kUnboundedHeight = std::numeric_limits<double>::max();

// Half of `space` rounded to a whole point, or 0 when that is not above 0.
double centredOffset(double space) {
  // Example: space 20.3 rounds to 20 and gives 10; negative space gives 0, so a caption wider than
  // its cell starts at the cell's left edge.
  const double offset = std::round(space) / 2;
  return offset > 0 ? offset : 0;
}

}  // namespace

std::shared_ptr<NTRTodayView> NTRTodayView::make() {
  auto view = std::make_shared<NTRTodayView>();
  // setUp runs after the shared_ptr exists, because it takes shared_from_this for the show-all
  // row's delegate and the button handlers.
  view->setUp();
  return view;
}

NTRTodayView::NTRTodayView()
    : notesContainer_(std::make_shared<View>()),
      buttonsContainer_(std::make_shared<View>()),
      sectionHeader_(std::make_shared<Label>()) {}

void NTRTodayView::setUp() {
  addSubview(notesContainer_);
  addSubview(buttonsContainer_);

  sectionHeader_->setTextColor(NTRTodayViewConstants::sectionHeaderTitleColor());
  sectionHeader_->setFont(Font::systemFont(12));
  sectionHeader_->setAccessibilityTraits(kAccessibilityTraitHeader);
  addSubview(sectionHeader_);

  // The order of these calls gives the cells' order from left to right: note, list, photo, audio.
  createButtonWithImage(NTRTodayViewConstants::createNoteImage(), NTRTodayViewConstants::createNoteString(),
                        NTRTodayViewConstants::createNoteAccessibilityString(), &NTRTodayView::handleCreateNote);
  createButtonWithImage(NTRTodayViewConstants::createListImage(), NTRTodayViewConstants::createListString(),
                        NTRTodayViewConstants::createListAccessibilityString(), &NTRTodayView::handleCreateList);
  createButtonWithImage(NTRTodayViewConstants::createPhotoImage(), NTRTodayViewConstants::createPhotoString(),
                        NTRTodayViewConstants::createPhotoAccessibilityString(), &NTRTodayView::handleCreatePhoto);
  createButtonWithImage(NTRTodayViewConstants::createAudioImage(), NTRTodayViewConstants::createAudioString(),
                        NTRTodayViewConstants::createAudioAccessibilityString(), &NTRTodayView::handleCreateAudio);

  showAllNotesRow_ = NTRTodayNoteRowView::make();
  showAllNotesRow_->setContent(AttributedString(NTRTodayViewConstants::showAllNotesString()));
  showAllNotesRow_->setContentColor(NTRTodayViewConstants::sectionHeaderTitleColor());
  // This view is the show-all row's delegate, so a tap on that row reaches handleShowNotes through
  // todayNoteRowViewDidSelect.
  showAllNotesRow_->setDelegate(std::static_pointer_cast<NTRTodayView>(shared_from_this()));
  addSubview(showAllNotesRow_);
}

void NTRTodayView::createButtonWithImage(const std::optional<UiImage>& image, const std::string& title,
                                         const std::string& accessibilityLabel, void (NTRTodayView::*action)()) {
  auto button = KRVButton::floatingButtonMiniSize(true);
  button->setContentEdgeInsets({0, 0, 0, 0});
  button->setBackgroundColor(NTRTodayViewConstants::createButtonBackgroundColor());
  button->setEnabledBackgroundColor(NTRTodayViewConstants::createButtonBackgroundColor());
  button->setShouldRaiseOnTouch(false);
  button->setAccessibilityLabel(accessibilityLabel);
  button->setImage(image, kControlStateNormal);
  button->setElevation(0, kControlStateNormal);
  std::weak_ptr<NTRTodayView> weak = std::static_pointer_cast<NTRTodayView>(shared_from_this());
  // Captures the view weakly so the button does not keep it alive; the member pointer picks which
  // handle method runs.
  button->addTarget(shared_from_this(), [weak, action](Control&, const Event*) {
    if (auto view = weak.lock()) ((*view).*action)();
  }, kControlEventTouchUpInside);
  button->layer()->setBorderWidth(1);
  button->layer()->setBorderColor(NTRTodayViewConstants::createButtonBorderColor());

  auto caption = std::make_shared<Label>();
  caption->setNumberOfLines(1);
  caption->setText(title);
  caption->setTextColor(NTRTodayViewConstants::createButtonLabelColor());
  caption->setFont(Font::systemFont(10));
  caption->setIsAccessibilityElement(false);

  auto cell = std::make_shared<View>();
  cell->addSubview(button);
  cell->addSubview(caption);
  buttonsContainer_->addSubview(cell);
}

void NTRTodayView::setNotes(const std::optional<std::vector<std::shared_ptr<NTRTodayNoteRowView>>>& notes) {
  // The subview list is taken first, because removing rows changes the container's subviews.
  const auto old = notesContainer_->subviews();
  for (const auto& row : old) row->removeFromSuperview();
  // No rows, or an empty list, shows one centred "No notes" row instead; that row has no delegate,
  // so tapping it does nothing.
  if (!notes || notes->empty()) {
    auto row = NTRTodayNoteRowView::make();
    row->setContent(AttributedString(NTRTodayViewConstants::noNotesString()));
    row->setContentColor(NTRTodayViewConstants::noContentColor());
    row->setContentAlignment(TextAlignment::Center);
    notesContainer_->addSubview(row);
    return;
  }
  for (const auto& row : *notes) notesContainer_->addSubview(row);
}

double NTRTodayView::maxWidgetHeight() { return Screen::main().bounds().height() - kNTRTodaySpaceBelowWidget; }

// Running total starts from the show-all row and the rows' top offset; a row is shown only if it
// fits under maxWidgetHeight. Example with a maximum of 300 and a start of 140: rows of 60, 120
// and 80 reach 200, then 320 fails, so the 120 row is hidden, and 280 fits.
NTRTodayView::RowPlan NTRTodayView::planRows(double w) const {
  RowPlan plan;
  const double maximum = maxWidgetHeight();
  plan.showAllHeight = showAllNotesRow_->sizeThatFits({w, kUnboundedHeight}).height;
  double total = plan.showAllHeight + kNTRTodayRowsTop;
  for (const auto& row : notesContainer_->subviews()) {
    const double h = row->sizeThatFits({w, kUnboundedHeight}).height;
    // A row that does not fit is hidden; a later, lower row may still fit.
    const bool fits = total + h <= maximum;
    plan.shown.push_back(fits);
    plan.heights.push_back(fits ? h : 0);
    total += fits ? h : 0;
  }
  return plan;
}

void NTRTodayView::layoutSubviews() {
  View::layoutSubviews();
  const double w = bounds().width() - kNTRTodayViewHorizontalInset;

  const auto& cells = buttonsContainer_->subviews();
  if (!cells.empty()) {
    // Cells share the width evenly, rounded to whole points: w = 300 over 4 cells gives 75.
    const double c = std::round(static_cast<float>(w) / static_cast<float>(cells.size()));
    const double buttonX = centredOffset(c - kNTRTodayButtonSize);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const auto& cell = cells[i];
      cell->setFrame({c * static_cast<double>(i), 0, c, kNTRTodayButtonCellHeight});
      const auto& parts = cell->subviews();
      // A cell without both a button and a caption keeps its frame but its parts are not placed.
      if (parts.size() < 2) continue;
      parts[0]->setFrame({buttonX, 0, kNTRTodayButtonSize, kNTRTodayButtonSize});
      const Size caption = parts[1]->sizeThatFits({c, kUnboundedHeight});
      // The caption is centred across the cell and its bottom sits kNTRTodayCaptionBottomSpace
      // above the cell's bottom.
      parts[1]->setFrame({centredOffset(c - caption.width),
                          kNTRTodayButtonCellHeight - caption.height - kNTRTodayCaptionBottomSpace, caption.width,
                          caption.height});
    }
  }
  buttonsContainer_->setFrame({0, kNTRTodayButtonsTop, w, kNTRTodayButtonCellHeight});
  sectionHeader_->setFrame({0, kNTRTodaySectionHeaderTop, w, kNTRTodaySectionHeaderHeight});

  const RowPlan plan = planRows(w);
  double y = 0;
  bool anyShown = false;
  const auto& rows = notesContainer_->subviews();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // plan entries line up with rows by index because both come from the container's subviews in
    // the same order, and nothing changes them between the two reads.
    rows[i]->setHidden(!plan.shown[i]);
    anyShown = anyShown || plan.shown[i];
    // Hidden rows get zero height, so the rows after them close the gap.
    rows[i]->setFrame({0, y, w, plan.heights[i]});
    y += plan.heights[i];
  }
  // The header hides when not even one row fits.
  sectionHeader_->setHidden(!anyShown);
  notesContainer_->setFrame({0, kNTRTodayRowsTop, w, y});
  // The show-all row sits directly under the last shown row.
  showAllNotesRow_->setFrame({0, kNTRTodayRowsTop + y, w, plan.showAllHeight});
}

Size NTRTodayView::sizeThatFits(Size size) const {
  // The same sum that layoutSubviews lays out, so the widget asks for exactly the space the shown
  // rows use.
  const RowPlan plan = planRows(size.width - kNTRTodayViewHorizontalInset);
  double total = plan.showAllHeight + kNTRTodayRowsTop;
  for (double h : plan.heights) total += h;
  return {size.width, total};
}

void NTRTodayView::handleCreateNote() {
  if (auto delegate = this->delegate()) delegate->todayViewDidRequestCreateNote(*this);
}
void NTRTodayView::handleCreateList() {
  if (auto delegate = this->delegate()) delegate->todayViewDidRequestCreateList(*this);
}
void NTRTodayView::handleCreatePhoto() {
  if (auto delegate = this->delegate()) delegate->todayViewDidRequestCreatePhoto(*this);
}
void NTRTodayView::handleCreateAudio() {
  if (auto delegate = this->delegate()) delegate->todayViewDidRequestCreateAudio(*this);
}
void NTRTodayView::handleShowNotes() {
  if (auto delegate = this->delegate()) delegate->todayViewDidRequestViewNotes(*this);
}

// Only rows whose delegate is this view reach here; in setUp that is the show-all row, and it
// opens the notes list.
void NTRTodayView::todayNoteRowViewDidSelect(NTRTodayNoteRowView&) { handleShowNotes(); }
