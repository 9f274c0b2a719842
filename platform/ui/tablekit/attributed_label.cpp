// Attributed labels: link styling and finding the link under a point through Pango's layout of
// the same text the label draws.
#include "platform/ui/tablekit/attributed_label.h"

#include <pango/pango.h>

#include <algorithm>

#include "platform/ui/gesture/long_press_gesture_recognizer.h"
#include "platform/ui/gesture/tap_gesture_recognizer.h"
#include "platform/ui/text/internal/pango_text.h"
#include "platform/ui/text/text_layer.h"

namespace platform::ui {
namespace {

// The UTF-16 index of the character that starts at `byte` in UTF-8 `text`.
std::size_t utf16IndexOfByte(const std::string& text, std::size_t byte) {
  // Counts the UTF-16 units of the characters before `byte`, stepping over each UTF-8 sequence by
  // its lead byte. A 4-byte sequence needs a surrogate pair, so it counts 2; the rest count 1.
  // E.g. "aé😀" takes 1+2+4 = 7 bytes, so byte 7 gives 1+1+2 = 4 units.
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size() && i < byte;) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    units += length == 4 ? 2 : 1;
    i += length;
  }
  return units;
}

}  // namespace

void AttributedLabelDelegate::attributedLabelDidSelectLink(AttributedLabel&, const std::string&) {}
bool AttributedLabelDelegate::attributedLabelShouldPresentActionSheet(AttributedLabel&, const std::string&, Point) {
  return true;
}

AttributedLabel::AttributedLabel(Rect frame) : Label(frame) {
  setUserInteractionEnabled(true);
  // One handler serves both recognisers. It finds the label through the recogniser's view instead
  // of capturing `this`, and it tells the two apart by address. A tap acts when it ends; a long
  // press acts as soon as it begins.
  auto onLink = [](GestureRecognizer& recognizer) {
    auto view = recognizer.view();
    auto* label = dynamic_cast<AttributedLabel*>(view.get());
    if (!label) return;
    Point point = recognizer.locationInView(label);
    if (&recognizer == label->tap_.get() && recognizer.state() == GestureRecognizerState::Ended)
      label->handleTapAtPoint(point);
    if (&recognizer == label->longPress_.get() && recognizer.state() == GestureRecognizerState::Began)
      label->handleLongPressAtPoint(point);
  };
  tap_ = std::make_shared<TapGestureRecognizer>();
  tap_->addTarget(nullptr, onLink);
  longPress_ = std::make_shared<LongPressGestureRecognizer>();
  longPress_->addTarget(nullptr, onLink);
  addGestureRecognizer(tap_);
  addGestureRecognizer(longPress_);
}

// This is the same linkAtPoint test that the handlers run again once the recogniser has begun.
bool AttributedLabel::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  if (&recognizer == tap_.get() || &recognizer == longPress_.get())
    return linkAtPoint(recognizer.locationInView(this)).has_value();
  return Label::gestureRecognizerShouldBegin(recognizer);
}

void AttributedLabel::setLinkColor(std::optional<Color> color) {
  linkColor_ = color;
  restyle();
}

void AttributedLabel::setLabelText(std::optional<std::string> text) {
  // Plain text carries no link attributes, so the old links are just dropped. plain_ is read back
  // from the label so that later restyles start from the text as the label holds it.
  links_.clear();
  setText(std::move(text));
  plain_ = attributedText();
}

void AttributedLabel::setLabelAttributedText(AttributedString text) {
  links_.clear();
  plain_ = text;
  // Each run that carries a link attribute becomes a Link over that run's range. plain_ keeps
  // those attributes, and restyle then adds the colour and underline over them.
  text.enumerateRuns({0, text.length()}, [&](const TextAttributes& attributes, TextRange range, bool&) {
    if (attributes.link) links_.push_back({*attributes.link, range});
  });
  restyle();
}

bool AttributedLabel::addLink(const std::string& url, TextRange range) {
  // When the text was set through the label's own setters, plain_ is still empty. It is taken from
  // the label first, so that the range is checked against the real length.
  if (plain_.length() == 0 && attributedText().length() > 0) plain_ = attributedText();
  // Ranges are half-open. With a text of 5 units, {3,2} ends at 5 and is kept, but {3,3} ends at 6
  // and is refused.
  if (range.location == kTextRangeNotFound || range.length == 0 || range.end() > plain_.length()) return false;
  links_.push_back({url, range});
  restyle();
  return true;
}

void AttributedLabel::removeAllLinks() {
  links_.clear();
  restyle();
}

void AttributedLabel::restyle() {
  // Each restyle starts again from plain_, so removed links leave no colour or underline behind.
  AttributedString styled = plain_;
  for (const Link& link : links_) {
    TextAttributes attributes;
    attributes.link = link.url;
    // The colour is read at each restyle. With no colour set, a link takes the tint as it is at
    // the time of the call.
    attributes.foregroundColor = linkColor();
    attributes.underlineStyle = UnderlineStyle::Single;
    styled.addAttributes(attributes, link.range);
  }
  setAttributedText(std::move(styled));
}

std::optional<AttributedLabel::Link> AttributedLabel::linkAtPoint(Point point) const {
  if (links_.empty() || !bounds().contains(point)) return std::nullopt;
  const auto& layer = layerAs<TextLayer>();
  const AttributedString& text = layer.text();
  TextLayoutOptions options = layer.layoutOptions();
  // The text is laid out from the layer's own text and options, so hit-testing uses the same line
  // breaks as drawing.
  detail::TextLayout laid = detail::layoutText(text, options);
  // The label draws its text centred vertically in its bounds (see the picture painter).
  double height = measureText(text, options).size.height;
  // E.g. with bounds 44 high and text 20 high, top is 12, so a point at y 20 lies 8 into the text.
  // Text taller than the bounds gets a top of 0.
  double top = layer.centersVertically() ? std::max(0.0, (bounds().height() - height) / 2) : 0;
  int index = 0, trailing = 0;
  // Pango works in units of PANGO_SCALE per point, with the point shifted by the layout's x offset
  // and the top. The call gives the UTF-8 byte index of the character it hits, and false when the
  // point misses the text.
  bool inside = pango_layout_xy_to_index(laid.layout.get(), static_cast<int>((point.x - laid.xOffset) * PANGO_SCALE),
                                         static_cast<int>((point.y - top) * PANGO_SCALE), &index, &trailing);
  if (!inside) return std::nullopt;
  // Pango indices count UTF-8 bytes while link ranges count UTF-16 units, so the index must be
  // converted before it is compared.
  std::size_t unit = utf16IndexOfByte(text.string(), static_cast<std::size_t>(index));
  // The first link in links_ whose half-open range holds the unit wins.
  for (const Link& link : links_)
    if (unit >= link.range.location && unit < link.range.end()) return link;
  return std::nullopt;
}

bool AttributedLabel::handleTapAtPoint(Point point) {
  auto link = linkAtPoint(point);
  if (!link) return false;
  // The strong reference keeps the label alive through the delegate call, even if the delegate
  // releases it.
  std::shared_ptr<View> keep = shared_from_this();
  // A tap on a link still returns true when the delegate is gone.
  if (auto delegate = delegate_.lock()) delegate->attributedLabelDidSelectLink(*this, link->url);
  return true;
}

bool AttributedLabel::handleLongPressAtPoint(Point point) {
  auto link = linkAtPoint(point);
  if (!link) return false;
  auto delegate = delegate_.lock();
  // With no delegate, the label may offer its actions.
  return !delegate || delegate->attributedLabelShouldPresentActionSheet(*this, link->url, point);
}

}  // namespace platform::ui
