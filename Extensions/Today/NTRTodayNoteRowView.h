// One row of the widget: a thin separator across its top, the note's title in bold, its body text
// (two lines, or one while reminder details show) and one line of reminder details (the due date and
// time, else the place name). The same class serves the "No notes" row and the show-all row. The
// whole row is one accessibility element read as a button; a tap anywhere on it goes to the
// delegate. It measures its own height for the widget's layout.
//
// Main thread only. Make rows with make() (the tap recogniser needs the shared row). The delegate is
// held weakly.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/date.h"
#include "platform/base/location.h"
#include "platform/ui/layer/shape_layer.h"
#include "platform/ui/text/attributed_string.h"
#include "platform/ui/text/label.h"
#include "platform/ui/view/view.h"

class NTRTodayNoteRowView;

class NTRTodayNoteRowViewDelegate {
 public:
  virtual ~NTRTodayNoteRowViewDelegate() = default;
  virtual void todayNoteRowViewDidSelect(NTRTodayNoteRowView& row) = 0;
};

class NTRTodayNoteRowView : public platform::ui::View {
 public:
  static std::shared_ptr<NTRTodayNoteRowView> make();
  NTRTodayNoteRowView();

  std::shared_ptr<NTRTodayNoteRowViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NTRTodayNoteRowViewDelegate>& delegate) { delegate_ = delegate; }

  const std::string& noteId() const { return noteId_; }
  void setNoteId(std::string noteId) { noteId_ = std::move(noteId); }
  const std::string& accountId() const { return accountId_; }
  void setAccountId(std::string accountId) { accountId_ = std::move(accountId); }
  // Setting the due date or the place name refreshes the details; the location is only kept.
  const std::optional<platform::Date>& dueDate() const { return dueDate_; }
  void setDueDate(std::optional<platform::Date> dueDate);
  const std::optional<platform::Location>& location() const { return location_; }
  void setLocation(std::optional<platform::Location> location) { location_ = location; }
  const std::optional<std::string>& locationName() const { return locationName_; }
  void setLocationName(std::optional<std::string> locationName);

  // Kept in the labels. Setting the title or the content refreshes the details and the spoken label.
  std::string title() const;
  void setTitle(std::string title);
  // The content as given; the label shows it in the content font, colour and alignment wherever its
  // runs do not say otherwise.
  const platform::ui::AttributedString& content() const { return content_; }
  void setContent(platform::ui::AttributedString content);
  const platform::ui::Color& contentColor() const { return contentColor_; }
  void setContentColor(platform::ui::Color color);
  platform::ui::TextAlignment contentAlignment() const { return contentAlignment_; }
  void setContentAlignment(platform::ui::TextAlignment alignment);
  bool shouldShowSeparator() const { return !separator_->isHidden(); }
  void setShouldShowSeparator(bool show) { separator_->setHidden(!show); }

  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::ui::Label>& contentLabel() const { return contentLabel_; }
  const std::shared_ptr<platform::ui::Label>& reminderDetailsLabel() const { return reminderDetailsLabel_; }
  const std::shared_ptr<platform::ui::View>& contentContainer() const { return contentContainer_; }
  const std::shared_ptr<platform::ui::View>& separator() const { return separator_; }

  // (W, 51) while the labels need less than 30 points, else (W, their heights + 21).
  platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
  void layoutSubviews() override;
  bool isAccessibilityElement() const override { return true; }

  void handleTap();
  void updateReminderDetails();
  void updateAccessibilityLabel();

 private:
  void setUp();
  void showContent();

  std::weak_ptr<NTRTodayNoteRowViewDelegate> delegate_;
  std::string noteId_;
  std::string accountId_;
  std::optional<platform::Date> dueDate_;
  std::optional<platform::Location> location_;
  std::optional<std::string> locationName_;
  platform::ui::AttributedString content_;
  platform::ui::Color contentColor_;
  platform::ui::TextAlignment contentAlignment_ = platform::ui::TextAlignment::Natural;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<platform::ui::Label> contentLabel_;
  std::shared_ptr<platform::ui::Label> reminderDetailsLabel_;
  std::shared_ptr<platform::ui::View> contentContainer_;
  std::shared_ptr<platform::ui::View> separator_;
  std::shared_ptr<platform::ui::ShapeLayer> separatorLine_;
};
