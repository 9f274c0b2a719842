// The widget's whole surface: a row of four round create buttons with captions (note, list, photo,
// audio), a section header ("REMINDERS" or "NOTES"), the note rows and a last row that opens the
// main app ("Show all notes..."). Laid out by hand in a fixed geometry: note rows that would make the
// widget taller than the screen allows (its height less 150) are hidden, and the height the view
// answers counts exactly the rows its layout shows. Button and show-all taps go to the delegate;
// note rows tell their own delegate.
//
// Main thread only. Make it with make(); the delegate is held weakly.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Extensions/Today/NTRTodayNoteRowView.h"
#include "platform/ui/control/control.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/text/label.h"
#include "platform/ui/view/view.h"

class NTRTodayView;

class NTRTodayViewDelegate {
 public:
  virtual ~NTRTodayViewDelegate() = default;
  virtual void todayViewDidRequestCreateNote(NTRTodayView& view) = 0;
  virtual void todayViewDidRequestCreateList(NTRTodayView& view) = 0;
  virtual void todayViewDidRequestCreatePhoto(NTRTodayView& view) = 0;
  virtual void todayViewDidRequestCreateAudio(NTRTodayView& view) = 0;
  virtual void todayViewDidRequestViewNotes(NTRTodayView& view) = 0;
};

// Geometry in points.
inline constexpr double kNTRTodayViewHorizontalInset = 16;
inline constexpr double kNTRTodayButtonsTop = 10;
inline constexpr double kNTRTodayButtonCellHeight = 83;
inline constexpr double kNTRTodayButtonSize = 48;
inline constexpr double kNTRTodayCaptionBottomSpace = 18;
inline constexpr double kNTRTodaySectionHeaderTop = 83;
inline constexpr double kNTRTodaySectionHeaderHeight = 30;
inline constexpr double kNTRTodayRowsTop = 113;
inline constexpr double kNTRTodaySpaceBelowWidget = 150;

class NTRTodayView : public platform::ui::View, public NTRTodayNoteRowViewDelegate {
 public:
  static std::shared_ptr<NTRTodayView> make();
  NTRTodayView();

  std::shared_ptr<NTRTodayViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NTRTodayViewDelegate>& delegate) { delegate_ = delegate; }

  // Replaces the rows; none (or an empty list) shows the single centred "No notes" row.
  void setNotes(const std::optional<std::vector<std::shared_ptr<NTRTodayNoteRowView>>>& notes);
  std::string sectionTitle() const { return sectionHeader_->text().value_or(""); }
  void setSectionTitle(std::string title) { sectionHeader_->setText(std::move(title)); }

  void layoutSubviews() override;
  // The proposed width and the height of the rows the layout shows at that width.
  platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
  // The main screen's height less 150.
  static double maxWidgetHeight();

  // Appends a cell (button first, caption second) to the buttons container.
  void createButtonWithImage(const std::optional<platform::ui::UiImage>& image, const std::string& title,
                             const std::string& accessibilityLabel, void (NTRTodayView::*action)());
  void handleCreateNote();
  void handleCreateList();
  void handleCreatePhoto();
  void handleCreateAudio();
  void handleShowNotes();

  // From the show-all row.
  void todayNoteRowViewDidSelect(NTRTodayNoteRowView& row) override;

  const std::shared_ptr<platform::ui::View>& notesContainer() const { return notesContainer_; }
  const std::shared_ptr<platform::ui::View>& buttonsContainer() const { return buttonsContainer_; }
  const std::shared_ptr<platform::ui::Label>& sectionHeader() const { return sectionHeader_; }
  const std::shared_ptr<NTRTodayNoteRowView>& showAllNotesRow() const { return showAllNotesRow_; }

 private:
  void setUp();
  // Which of the notes container's rows fit at content width w, and their heights, in row order; the
  // layout and the size answer both follow it.
  struct RowPlan {
    double showAllHeight = 0;
    std::vector<double> heights;  // 0 for a hidden row
    std::vector<bool> shown;
  };
  RowPlan planRows(double w) const;

  std::weak_ptr<NTRTodayViewDelegate> delegate_;
  std::shared_ptr<platform::ui::View> notesContainer_;
  std::shared_ptr<platform::ui::View> buttonsContainer_;
  std::shared_ptr<platform::ui::Label> sectionHeader_;
  std::shared_ptr<NTRTodayNoteRowView> showAllNotesRow_;
};
