// The share sheet's fonts, placeholder colour and texts, in one place so that the sheet, its pickers
// and its messages look and read the same. Texts come from the extension bundle's default strings
// table, each with a built-in English default used when the table has no entry.
//
// Stateless; every value is built on each call. Any thread.
#pragma once

#include <cstddef>
#include <string>

#include "platform/ui/font/font.h"
#include "platform/ui/geometry/color.h"

class NTRSendletConstants {
 public:
  NTRSendletConstants() = delete;

  static platform::ui::Font titleFont();  // bold system font, 14 points
  static platform::ui::Font bodyFont();   // system font, 14 points
  static platform::ui::Font urlFont();    // system font, 14 points
  static platform::ui::Color placeholderColor();  // black at 30 % opacity

  static std::string placeholderString();       // "Note"
  static std::string noSelectedAccountString();  // "Sign into the Zantor Vell app to enable sharing"
  static std::string noteSavedString();          // "Note saved"
  static std::string viewNoteString();           // "View"
  static std::string accountString();            // "Account"
  static std::string labelString();              // "Label"
  // "The notes could not be opened: %@" with the reason the store gave.
  static std::string notesNotOpenedString(const std::string& reason);
  // The names joined so far, then the new name, by the table's format (default "%@, %@"). A
  // translated format that does not take two objects falls back to the default.
  static std::string joinLabel(const std::string& label, const std::string& labels);
  // A label's name as the Label row and the label picker show it (the server's names have no bound):
  // at most shownLabelNameLength UTF-16 units, cut at the end of a character, with "…" after a cut.
  static std::string shownLabelName(const std::string& name);
  static constexpr std::size_t shownLabelNameLength = 100;
};
