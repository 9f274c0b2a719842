// Feeds arbitrary bytes as a visual format string: the first byte picks the options, the rest is
// the format. Formats that parse are activated in a small view tree and laid out, so that whatever
// constraints a format can make, the layout pass must finish with finite frames.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/view/view.h"

using namespace platform::ui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 2048) return 0;
  static const LayoutFormatOptions kOptions[] = {
      0, kLayoutFormatAlignAllTop, kLayoutFormatAlignAllCenterX, kLayoutFormatAlignAllLeading | kLayoutFormatAlignAllTrailing,
      kLayoutFormatDirectionRightToLeft, kLayoutFormatDirectionLeftToRight | kLayoutFormatAlignAllBottom, 3u << 16, 1u << 15,
  };
  LayoutFormatOptions options = kOptions[data[0] % 8];
  std::string format(reinterpret_cast<const char*>(data + 1), size - 1);

  static bool quiet = (setUnsatisfiableConstraintHandler([](const UnsatisfiableConstraintReport&) {}), true);
  (void)quiet;
  auto root = std::make_shared<View>(Rect{0, 0, 320, 480});
  auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
  root->addSubview(a);
  root->addSubview(b);
  b->addSubview(c);
  for (auto& v : {a, b, c}) v->setTranslatesAutoresizingMaskIntoConstraints(false);
  auto made = LayoutConstraint::constraintsWithVisualFormat(format, options, {{"m", 12}, {"big", 1e300}, {"max", 1.7e308}, {"p", 500}},
                                                            {{"a", a}, {"b", b}, {"c", c}});
  if (!made.ok()) {
    if (made.error().localizedDescription().empty()) __builtin_trap();
    return 0;
  }
  LayoutConstraint::activateConstraints(*made);
  root->layoutIfNeeded();
  for (auto& v : {a, b, c}) {
    Rect f = v->frame();
    if (!std::isfinite(f.minX()) || !std::isfinite(f.minY()) || !std::isfinite(f.width()) || !std::isfinite(f.height()))
      __builtin_trap();
  }
  return 0;
}
