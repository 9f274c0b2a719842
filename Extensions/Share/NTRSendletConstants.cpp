/*
 * Builds the share sheet's fonts, placeholder colour and user-facing texts on each call. Every
 * text goes through localized, which looks its key up in the main bundle and falls back to the
 * built-in English when there is no bundle. The two texts that take arguments first format a
 * translated pattern, and then fall back to a plain English join.
 */
#include "Extensions/Share/NTRSendletConstants.h"

#include "platform/base/bundle.h"
#include "platform/base/format.h"
#include "platform/base/utf.h"

namespace {

constexpr const char* kJoinFormat = "%@, %@";
constexpr const char* kNotesNotOpenedFormat = "The notes could not be opened: %@";

// With no main bundle the English text is returned as it stands. Otherwise it is passed to the
// bundle as the value for a key the table lacks.
std::string localized(const char* key, const char* fallback) {
  auto bundle = platform::Bundle::mainBundle();
  return bundle ? bundle->localizedString(key, fallback) : std::string(fallback);
}

}  // namespace

platform::ui::Font NTRSendletConstants::titleFont() { return platform::ui::Font::boldSystemFont(14); }
platform::ui::Font NTRSendletConstants::bodyFont() { return platform::ui::Font::systemFont(14); }
platform::ui::Font NTRSendletConstants::urlFont() { return platform::ui::Font::systemFont(14); }
platform::ui::Color NTRSendletConstants::placeholderColor() { return platform::ui::Color::white(0, 0.3); }

std::string NTRSendletConstants::placeholderString() { return localized("SENDLET_CONTENT_PLACEHOLDER", "Note"); }
std::string NTRSendletConstants::noSelectedAccountString() {
  return localized("SENDLET_NO_SELECTED_ACCOUNT", "Sign into the Zantor Vell app to enable sharing");
}
std::string NTRSendletConstants::noteSavedString() { return localized("SENDLET_NOTE_SAVED", "Note saved"); }
std::string NTRSendletConstants::viewNoteString() { return localized("SENDLET_VIEW_NOTE", "View"); }
std::string NTRSendletConstants::accountString() { return localized("SENDLET_ACCOUNT", "Account"); }
std::string NTRSendletConstants::labelString() { return localized("SENDLET_LABEL", "Label"); }

// The existing names come first and the new one last. For example, labels "Work, Home" and label
// "Ideas" give "Work, Home, Ideas". When even the default format yields nothing, the same text is
// joined by hand.
std::string NTRSendletConstants::joinLabel(const std::string& label, const std::string& labels) {
  const std::string format = localized("SENDLET_LABEL_WITH_LABELS", kJoinFormat);
  return platform::formatWithFallback(format, kJoinFormat, labels, label).value_or(labels + ", " + label);
}

// The same fallback order as joinLabel: the translated format, then the default format, then plain
// concatenation.
std::string NTRSendletConstants::notesNotOpenedString(const std::string& reason) {
  const std::string format = localized("SENDLET_NOTES_NOT_OPENED", kNotesNotOpenedFormat);
  return platform::formatWithFallback(format, kNotesNotOpenedFormat, reason)
      .value_or("The notes could not be opened: " + reason);
}

// A name within the limit comes back unchanged, and an empty name stays empty. A longer name is
// cut at a character boundary and gets "…", so a 150-unit name shows at most 100 units plus the
// ellipsis.
std::string NTRSendletConstants::shownLabelName(const std::string& name) {
  std::string shown = platform::composedCharacterPrefix(name, shownLabelNameLength);
  if (shown != name) shown += "\u2026";
  return shown;
}
