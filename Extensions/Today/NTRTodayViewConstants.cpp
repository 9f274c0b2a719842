/*
 * Gives the widget its colours, create-button images and localised texts. Each colour is built
 * fresh on every call, and all but the clear background are white with an opacity. Images are
 * looked up by name in the main bundle and blended with the button image colour. Texts go through
 * localizedString, so a missing bundle or key still yields the built-in English.
 */
#include "Extensions/Today/NTRTodayViewConstants.h"

#include "platform/base/bundle.h"
#include "uikit/Core/ZANUtils.h"

namespace {

using Color = platform::ui::Color;

// Yields nothing when there is no main bundle or no image of that name; otherwise it returns the
// named image drawn in Normal blend mode with createButtonImageColor, so all four create glyphs
// share one tint.
std::optional<platform::ui::UiImage> tintedImage(const char* name) {
  auto bundle = platform::Bundle::mainBundle();
  if (!bundle) return std::nullopt;
  auto image = platform::ui::UiImage::named(name, *bundle);
  if (!image) return std::nullopt;
  return zan_imageWithBlendMode(*image, platform::ui::BlendMode::Normal, NTRTodayViewConstants::createButtonImageColor());
}

}  // namespace

// The second argument is the opacity. The image and caption colours are the same, both 0.8, and
// the border is fainter at 0.5.
Color NTRTodayViewConstants::createButtonImageColor() { return Color::white(1.0, 0.8); }
Color NTRTodayViewConstants::createButtonBorderColor() { return Color::white(1.0, 0.5); }
Color NTRTodayViewConstants::createButtonBackgroundColor() { return Color::clear(); }
Color NTRTodayViewConstants::createButtonLabelColor() { return Color::white(1.0, 0.8); }
Color NTRTodayViewConstants::noteTitleColor() { return Color::white(1.0, 1.0); }
Color NTRTodayViewConstants::noteContentColor() { return Color::white(1.0, 0.8); }
Color NTRTodayViewConstants::noteReminderColor() { return Color::white(1.0, 0.6); }
Color NTRTodayViewConstants::noteSeparatorColor() { return Color::white(1.0, 0.2); }
Color NTRTodayViewConstants::noContentColor() { return Color::white(1.0, 0.6); }
Color NTRTodayViewConstants::sectionHeaderTitleColor() { return Color::white(1.0, 0.6); }

std::optional<platform::ui::UiImage> NTRTodayViewConstants::createNoteImage() { return tintedImage("ic_note"); }
std::optional<platform::ui::UiImage> NTRTodayViewConstants::createListImage() { return tintedImage("ic_list"); }
std::optional<platform::ui::UiImage> NTRTodayViewConstants::createPhotoImage() { return tintedImage("ic_camera"); }
std::optional<platform::ui::UiImage> NTRTodayViewConstants::createAudioImage() { return tintedImage("ic_mic"); }

// Without a main bundle, defaultText is returned as it stands. With one, the bundle's lookup is
// handed the same default, so an absent key also gives the English text, e.g. "PEEKLET_NOTES"
// gives "NOTES".
std::string NTRTodayViewConstants::localizedString(const char* key, const char* defaultText) {
  auto bundle = platform::Bundle::mainBundle();
  if (!bundle) return defaultText;
  return bundle->localizedString(key, defaultText);
}

std::string NTRTodayViewConstants::createNoteString() { return localizedString("PEEKLET_CREATE_NOTE", "NOTE"); }
std::string NTRTodayViewConstants::createListString() { return localizedString("PEEKLET_CREATE_LIST", "LIST"); }
std::string NTRTodayViewConstants::createPhotoString() { return localizedString("PEEKLET_CREATE_PHOTO", "PHOTO"); }
std::string NTRTodayViewConstants::createAudioString() { return localizedString("PEEKLET_CREATE_AUDIO", "AUDIO"); }
std::string NTRTodayViewConstants::remindersString() { return localizedString("PEEKLET_REMINDERS", "REMINDERS"); }
std::string NTRTodayViewConstants::notesString() { return localizedString("PEEKLET_NOTES", "NOTES"); }
std::string NTRTodayViewConstants::noNotesString() { return localizedString("PEEKLET_NO_NOTES", "No notes"); }
std::string NTRTodayViewConstants::showAllNotesString() {
  return localizedString("PEEKLET_SHOW_ALL_NOTES", "Show all notes...");
}
// The default "%@, %@" takes two objects, the date first and then the time, so a translation must
// keep both placeholders.
std::string NTRTodayViewConstants::datePlusTime() { return localizedString("PEEKLET_DATE_PLUS_TIME", "%@, %@"); }
std::string NTRTodayViewConstants::createNoteAccessibilityString() {
  return localizedString("PEEKLET_CREATE_NOTE_ACCESSIBILITY", "Create note");
}
std::string NTRTodayViewConstants::createListAccessibilityString() {
  return localizedString("PEEKLET_CREATE_LIST_ACCESSIBILITY", "Create list");
}
// The photo key is spelled without the second "I"; strings tables use it as it stands.
std::string NTRTodayViewConstants::createPhotoAccessibilityString() {
  return localizedString("PEEKLET_CREATE_PHOTO_ACCESSIBLITY", "Create photo note");
}
std::string NTRTodayViewConstants::createAudioAccessibilityString() {
  return localizedString("PEEKLET_CREATE_AUDIO_ACCESSIBILITY", "Create audio note");
}
