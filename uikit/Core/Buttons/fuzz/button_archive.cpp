// Fuzz target: kit buttons read from arbitrary keyed archives (shape, colour group, colours,
// elevation dictionaries); what is read is archived again and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/ui/animation/animation_clock.h"
#include "uikit/Core/Buttons/KRVButton.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    // The kit's fonts, built beside the program.
    ::setenv("VELL_MAIN_BUNDLE", VELL_KIT_TEST_BUNDLE, 1);
    KRVButton::registerArchivableClass();
    platform::ui::AnimationClock::shared().useManualTime(1000);
    return true;
  }();
  (void)ready;
  auto root = platform::unarchivedObject(std::span<const std::uint8_t>(data, size), {"KRVButton"});
  if (root) {
    auto again = platform::archivedData(*root);
    if (again) (void)platform::unarchivedObject(*again, {"KRVButton"});
  }
  // Lets the shadow animations the buttons started end, so that nothing piles up between inputs.
  platform::ui::AnimationClock::shared().advance(1);
  return 0;
}
