// The widget's colours, create-button images and user-visible texts in one place. Every colour but
// the create buttons' clear background is white with an opacity; images are the widget bundle's
// glyphs tinted with the button image colour; texts come from the widget bundle's default strings
// table, with English built in.
//
// Class operations only; each builds a new value on every call. Main thread only (images and
// bundles are the view system's).
#pragma once

#include <optional>
#include <string>

#include "platform/ui/geometry/color.h"
#include "platform/ui/image/ui_image.h"

class NTRTodayViewConstants {
 public:
  NTRTodayViewConstants() = delete;

  using Color = platform::ui::Color;
  using Image = platform::ui::UiImage;

  static Color createButtonImageColor();       // white 0.8
  static Color createButtonBorderColor();      // white 0.5
  static Color createButtonBackgroundColor();  // clear
  static Color createButtonLabelColor();       // white 0.8
  static Color noteTitleColor();               // white 1.0
  static Color noteContentColor();             // white 0.8
  static Color noteReminderColor();            // white 0.6
  static Color noteSeparatorColor();           // white 0.2
  static Color noContentColor();               // white 0.6
  static Color sectionHeaderTitleColor();      // white 0.6

  // "ic_note", "ic_list", "ic_camera", "ic_mic" of the widget bundle; nothing when the bundle has
  // no such image.
  static std::optional<Image> createNoteImage();
  static std::optional<Image> createListImage();
  static std::optional<Image> createPhotoImage();
  static std::optional<Image> createAudioImage();

  static std::string createNoteString();
  static std::string createListString();
  static std::string createPhotoString();
  static std::string createAudioString();
  static std::string remindersString();
  static std::string notesString();
  static std::string noNotesString();
  static std::string showAllNotesString();
  // A format with two %@: the date, then the time.
  static std::string datePlusTime();
  static std::string createNoteAccessibilityString();
  static std::string createListAccessibilityString();
  static std::string createPhotoAccessibilityString();
  static std::string createAudioAccessibilityString();

  // The text of `key` in the widget bundle's default table, else `defaultText`.
  static std::string localizedString(const char* key, const char* defaultText);
};
