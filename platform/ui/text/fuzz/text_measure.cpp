// Feeds arbitrary bytes as text to the measurer: the first bytes choose the width, the line limit,
// the line-break mode and a run split; the rest is the text (not necessarily valid UTF-8).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/text/text_measure.h"

using namespace platform::ui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || size > 4096) return 0;
  TextLayoutOptions options;
  options.width = data[0] == 255 ? std::numeric_limits<double>::infinity() : data[0];
  options.maximumLines = data[1] % 5;
  options.lineBreakMode = static_cast<LineBreakMode>(data[2] % 6);
  std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
  TextAttributes attributes;
  attributes.font = Font::systemFont(8 + data[3] % 16);
  AttributedString string(text, attributes);
  TextAttributes bold;
  bold.font = Font::boldSystemFont(12);
  bold.kern = 1;
  bold.paragraphStyle = ParagraphStyle{};
  bold.paragraphStyle->baseWritingDirection = static_cast<WritingDirection>(data[3] % 3);
  string.addAttributes(bold, {data[3] % 7u, data[1] % 11u});
  TextMeasurement m = measureText(string, options);
  if (m.size.width < 0 || m.size.height < 0) __builtin_trap();
  (void)boundingRect(string, {static_cast<double>(data[0]), 100});
  (void)shrinkToFit(text.substr(0, 64), Font::systemFont(16), data[0], 0.5);
  return 0;
}
