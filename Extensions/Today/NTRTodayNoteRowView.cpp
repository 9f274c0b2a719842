/*
 * Builds one widget row: a title, body and details label stacked in a container under a one-point
 * separator line. Each setter stores its value and refreshes what depends on it: the body label's
 * attributed text, then the details line, then the spoken label. sizeThatFits and layoutSubviews
 * both measure the labels with heightFor at the row's width, using the same minimum band and
 * insets, so a measured height matches the laid-out one. Rows must be built by make(), because
 * setUp needs the row already held by a shared_ptr.
 */
#include "Extensions/Today/NTRTodayNoteRowView.h"

#include <limits>

#include "Extensions/Today/NTRTodayViewConstants.h"
#include "platform/base/format.h"
#include "platform/ui/animation/transaction.h"
#include "platform/ui/gesture/tap_gesture_recognizer.h"
#include "Source/Util/NTRDate.h"

using namespace platform::ui;

namespace {

// Height limit for measuring labels, so only the width constrains them.
constexpr double kUnbounded = std::numeric_limits<double>::max();
// With these, the shortest row is 30 + 11 + 10 = 51 points.
constexpr double kMinimumLabelsHeight = 30;
constexpr double kLabelsTop = 11;     // counted from the row's top, the separator included
constexpr double kLabelsBottom = 10;  // below the labels

std::shared_ptr<Label> makeLabel(const Font& font, const Color& color, int lines) {
  auto label = std::make_shared<Label>();
  label->setFont(font);
  label->setTextColor(color);
  label->setNumberOfLines(lines);
  label->setTextAlignment(TextAlignment::Natural);
  return label;
}

Font kContentFont() { return Font::systemFont(16); }

// Natural height of the label wrapped to `width`, within its own line limit.
double heightFor(const Label& label, double width) { return label.sizeThatFits({width, kUnbounded}).height; }

}  // namespace

// setUp runs only after the shared_ptr exists, because it calls shared_from_this for the tap
// handler.
std::shared_ptr<NTRTodayNoteRowView> NTRTodayNoteRowView::make() {
  auto row = std::make_shared<NTRTodayNoteRowView>();
  row->setUp();
  return row;
}

NTRTodayNoteRowView::NTRTodayNoteRowView()
    : titleLabel_(makeLabel(Font::boldSystemFont(16), NTRTodayViewConstants::noteTitleColor(), 1)),
      contentLabel_(makeLabel(kContentFont(), NTRTodayViewConstants::noteContentColor(), 2)),
      reminderDetailsLabel_(makeLabel(Font::systemFont(12), NTRTodayViewConstants::noteReminderColor(), 1)),
      contentContainer_(std::make_shared<View>()),
      separator_(std::make_shared<View>()),
      separatorLine_(std::make_shared<ShapeLayer>()) {
  // Set before showContent, which builds the label's base attributes from this colour; content_ is
  // still empty here.
  contentColor_ = NTRTodayViewConstants::noteContentColor();
  showContent();
}

void NTRTodayNoteRowView::setUp() {
  contentContainer_->setIsAccessibilityElement(false);
  addSubview(contentContainer_);
  contentContainer_->addSubview(titleLabel_);
  contentContainer_->addSubview(contentLabel_);
  contentContainer_->addSubview(reminderDetailsLabel_);

  addSubview(separator_);
  // A new row shows its line as it is, not through implicit animations of the free-standing layer.
  Transaction::begin();
  Transaction::setDisableActions(true);
  separatorLine_->setLineWidth(1.0);
  separatorLine_->setStrokeColor(NTRTodayViewConstants::noteSeparatorColor());
  separatorLine_->setFillColor(std::nullopt);
  Transaction::commit();
  separator_->layer()->addSublayer(separatorLine_);

  // The recogniser belongs to the row, so it captures a weak pointer to avoid keeping the row
  // alive; a tap after the row is gone does nothing.
  std::weak_ptr<NTRTodayNoteRowView> weak = std::static_pointer_cast<NTRTodayNoteRowView>(shared_from_this());
  addGestureRecognizer(std::make_shared<TapGestureRecognizer>(nullptr, [weak](GestureRecognizer&) {
    if (auto row = weak.lock()) row->handleTap();
  }));
  setAccessibilityTraits(kAccessibilityTraitButton);
}

std::string NTRTodayNoteRowView::title() const { return titleLabel_->text().value_or(""); }

void NTRTodayNoteRowView::setTitle(std::string title) {
  titleLabel_->setText(std::move(title));
  updateReminderDetails();
}

// showContent runs first, so the accessibility label rebuilt by updateReminderDetails reads the
// new body text.
void NTRTodayNoteRowView::setContent(AttributedString content) {
  content_ = std::move(content);
  showContent();
  updateReminderDetails();
}

void NTRTodayNoteRowView::setContentColor(Color color) {
  contentColor_ = color;
  showContent();
}

void NTRTodayNoteRowView::setContentAlignment(TextAlignment alignment) {
  contentAlignment_ = alignment;
  showContent();
}

void NTRTodayNoteRowView::showContent() {
  // Every character starts with the row's font, colour and alignment, and each run of content_ is
  // merged over that, so attributes in the content override the defaults. Changing the colour or
  // alignment rebuilds from content_.
  const auto base = TextAttributes::plain(kContentFont(), contentColor_, contentAlignment_);
  AttributedString shown(content_.string(), base);
  content_.enumerateRuns({0, content_.length()}, [&](const TextAttributes& attributes, TextRange range, bool&) {
    shown.setAttributes(base.merged(attributes), range);
  });
  contentLabel_->setAttributedText(std::move(shown));
}

void NTRTodayNoteRowView::setDueDate(std::optional<platform::Date> dueDate) {
  dueDate_ = dueDate;
  updateReminderDetails();
}

void NTRTodayNoteRowView::setLocationName(std::optional<std::string> locationName) {
  locationName_ = std::move(locationName);
  updateReminderDetails();
}

void NTRTodayNoteRowView::updateReminderDetails() {
  std::string details;
  // A due date takes precedence over the place name; with neither, or an empty name, the details
  // line is empty.
  if (dueDate_) {
    details = platform::formatWithFallback(NTRTodayViewConstants::datePlusTime(), "%@, %@",
                                           NTRDate::shortDateStringFromDate(*dueDate_),
                                           NTRDate::shortTimeStringFromDate(*dueDate_))
                  .value_or("");
  } else if (locationName_ && !locationName_->empty()) {
    details = *locationName_;
  }
  // A details line limits the body to one line, which keeps the row's height close to a row
  // without details.
  contentLabel_->setNumberOfLines(details.empty() ? 2 : 1);
  reminderDetailsLabel_->setText(details);
  updateAccessibilityLabel();
}

void NTRTodayNoteRowView::updateAccessibilityLabel() {
  std::string label;
  // Parts are joined with no spaces: title "Milk", body "2 litres" and place "Home" read as
  // "Milk.2 litres,Home".
  if (const auto title = this->title(); !title.empty()) label += title + ".";
  label += contentLabel_->attributedText().string();
  if (const auto details = reminderDetailsLabel_->text().value_or(""); !details.empty()) label += "," + details;
  setAccessibilityLabel(label);
}

Size NTRTodayNoteRowView::sizeThatFits(Size size) const {
  // Example: heights 19 + 19 + 0 = 38 give 38 + 21 = 59; heights 16 + 0 + 0 = 16 fall under 30 and
  // give 51.
  const double labels = heightFor(*titleLabel_, size.width) + heightFor(*contentLabel_, size.width) +
                        heightFor(*reminderDetailsLabel_, size.width);
  const double height = labels < kMinimumLabelsHeight ? kMinimumLabelsHeight + kLabelsTop + kLabelsBottom
                                                      : labels + kLabelsTop + kLabelsBottom;
  return {size.width, height};
}

void NTRTodayNoteRowView::layoutSubviews() {
  View::layoutSubviews();
  const double b = bounds().width();
  // The separator spans the full width at the top, in the first point of the 11-point top inset.
  separator_->setFrame({0, 0, b, 1});
  Path line;
  line.moveTo({0, 0});
  line.lineTo({b, 0});
  // The line follows the row's width at once, not through an implicit animation of its layer.
  Transaction::begin();
  Transaction::setDisableActions(true);
  separatorLine_->setPath(line);
  Transaction::commit();

  // All three labels are measured at the same width that sizeThatFits uses.
  const double th = heightFor(*titleLabel_, b);
  const double ch = heightFor(*contentLabel_, b);
  const double rh = heightFor(*reminderDetailsLabel_, b);
  titleLabel_->setFrame({0, 0, b, th});
  contentLabel_->setFrame({0, th, b, ch});
  reminderDetailsLabel_->setFrame({0, th + ch, b, rh});

  const double t = th + ch + rh;
  // Labels shorter than the 30-point band are centred within it: t = 20 gives top = 11 + 5 = 16.
  const double top = t >= kMinimumLabelsHeight ? kLabelsTop : kLabelsTop + (kMinimumLabelsHeight - t) / 2;
  contentContainer_->setFrame({0, top, b, t + top});
}

void NTRTodayNoteRowView::handleTap() {
  // With no delegate, or after it has gone, a tap does nothing.
  if (auto delegate = this->delegate()) delegate->todayNoteRowViewDidSelect(*this);
}
