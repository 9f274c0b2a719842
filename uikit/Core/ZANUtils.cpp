// Device metrics, string size, descriptions and the dialogs' switch.
#include "uikit/Core/ZANUtils.h"

#include <algorithm>
#include <atomic>

#include "platform/ui/text/text_measure.h"
#include "platform/ui/window/interface.h"

using platform::ui::Size;

namespace {

platform::ui::UserInterfaceIdiom deviceIdiom() {
  // Read on the first call and kept for the process, so later idiom changes are not seen; static
  // initialization makes that first read happen once across threads.
  static const platform::ui::UserInterfaceIdiom idiom = platform::ui::Interface::shared().idiom();
  return idiom;
}

std::atomic<bool> gDialogsUseKorvelAppearance{false};

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // Searching resumes after the inserted text, so a replacement that contains the searched text,
  // as the newline indent does, is not matched again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

bool ZANIsPad() { return deviceIdiom() == platform::ui::UserInterfaceIdiom::Pad; }
bool ZANIsPhone() { return deviceIdiom() == platform::ui::UserInterfaceIdiom::Phone; }

// The platform stands for a current system, whose view controllers answer the status-bar-hidden
// preference.
double ZANStatusBarOffset() { return 20; }

double ZANHeaderMinHeight() { return ZANIsPad() ? 84 : 76; }

double ZANStatusBarHeight() {
  const auto frame = platform::ui::Interface::shared().statusBarFrame();
  // The shorter side gives the bar's height whichever way the frame is oriented.
  return std::min(frame.width(), frame.height());
}

Size ZANSizeOfStringConstrainedToSize(std::string_view text, const platform::ui::Font& font, Size constraint,
                                      platform::ui::LineBreakMode lineBreakMode) {
  platform::ui::TextAttributes attributes;
  attributes.font = font;
  platform::ui::ParagraphStyle paragraph;
  paragraph.lineBreakMode = lineBreakMode;
  attributes.paragraphStyle = paragraph;
  const auto rect = platform::ui::boundingRect(platform::ui::AttributedString(std::string(text), attributes), constraint,
                                               {.usesLineFragmentOrigin = true});
  return {std::min(rect.width(), constraint.width), std::min(rect.height(), constraint.height)};
}

std::string ZANIndentedDescription(const ZANDescribable& object) {
  std::string text;
  if (object.elements) {
    text = "[\n";
    // Each element is described recursively, so its own nested lines are already indented once
    // before this level indents them again.
    for (const auto& element : *object.elements) text += "  " + ZANIndentedDescription(element) + ",\n";
    text += "]";
  } else {
    text = object.description;
  }
  // For a collection of a and b this turns "[\n  a,\n  b,\n]" into "[\n    a,\n    b,\n  ]", and
  // an empty collection becomes "[\n  ]".
  replaceAll(text, "\n", "\n  ");
  return text;
}

bool ZANDialogsUseKorvelAppearance() { return gDialogsUseKorvelAppearance.load(); }
void ZANSetDialogsUseKorvelAppearance(bool use) { gDialogsUseKorvelAppearance.store(use); }
