// The multi-line view's passes: lines from the description, views measured against the width
// still free, flexible shares, baseline alignment, and its accessibility.
#include "uikit/MultiLineView/ZANMultiLineView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <typeinfo>

#include "platform/ui/control/button.h"
#include "platform/ui/image/image_view.h"
#include "uikit/Core/ZANRTLUtils.h"

using platform::ui::EdgeInsets;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::View;

namespace {

// The baseline before any label has given one: the smallest positive normal double.
constexpr double kNoBaseline = std::numeric_limits<double>::min();

// Null for a view element, so a caller can test for a metric and read it in one step.
const ZANMultiLineViewMetric* metricOf(const ZANMultiLineViewElement& element) {
  return std::get_if<ZANMultiLineViewMetric>(&element);
}

}  // namespace

// What placing the views of one pass needs besides the line.
struct ZANMultiLineView::LinePass {
  ZANMultiLineViewLine& line;
  bool shouldLayout;
  bool secondPass;
  double top;   // y of every view of the line
  double left;  // the inset the advance starts from
  // Set by a minimum-dimension metric and taken by the next view element, placed or null; it is
  // reset after each view and at each pass.
  double pendingMinimumWidth = 0;
  std::uint32_t pendingAlignment = 0;
  // The greatest label baseline y so far; still kNoBaseline means no visible label was placed, and
  // the alignment step is skipped.
  double baseline = kNoBaseline;
  // Views that follow an alignment of 1, and every image view, moved onto the baseline after both
  // passes.
  std::vector<View*> viewsToAlign;
};

ZANMultiLineView::ZANMultiLineView(Rect frame) : View(frame) {}

void ZANMultiLineView::setLines(std::vector<ZANMultiLineViewItem> lines) {
  lines_ = std::move(lines);
  setNeedsLayout();
}

Size ZANMultiLineView::sizeThatFits(Size size) const { return sizeOfContentsWithSize(size, false); }

void ZANMultiLineView::layoutSubviews() {
  View::layoutSubviews();
  // Lays out the views within the current bounds; the returned size is not needed here.
  sizeOfContentsWithSize(bounds().size, true);
  // A subclass mirrors its own layout.
  if (typeid(*this) == typeid(ZANMultiLineView) && zan_shouldRelayoutSubviewsForRTL()) zan_relayoutSubviewsForRTL(*this);
}

bool ZANMultiLineView::zan_shouldRelayoutSubviewsForRTL() const {
  return ::zan_shouldRelayoutSubviewsForRTL(*this) && shouldLayoutForRTL_;
}

Size ZANMultiLineView::sizeOfContentsWithSize(Size size, bool shouldLayout) const {
  Size calculated{0, 0};
  const EdgeInsets insets = edgeInsets();
  const double maxWidth = size.width - insets.left - insets.right;
  // Each line gets a fresh state, so a top-level minimum dimension applies to the next line alone
  // and is dropped if no line follows.
  auto line = std::make_unique<ZANMultiLineViewLine>(maxWidth);
  for (const auto& item : lines()) {
    // At the top level a minimum dimension sets the coming line's least height and a space adds
    // vertical gap; any other type, 0 included, is skipped.
    if (const auto* metric = std::get_if<ZANMultiLineViewMetric>(&item)) {
      if (metric->type == ZANMultiLineViewMetricTypeMinimumDimension) line->minimumHeight = metric->value;
      if (metric->type == ZANMultiLineViewMetricTypeSpace) calculated.height += metric->value;
      continue;
    }
    std::vector<ZANMultiLineViewElement> elements;
    if (const auto* view = std::get_if<std::shared_ptr<View>>(&item)) {
      // A single view is measured as a line of one element.
      elements.emplace_back(*view);
    } else {
      elements = std::get<std::vector<ZANMultiLineViewElement>>(item);
    }
    calculated = updatedSizeOfLine(*line, elements, shouldLayout, insets, calculated);
    line = std::make_unique<ZANMultiLineViewLine>(maxWidth);
  }
  // calculated.width is the widest line so far, because updatedSizeOfLine takes the maximum, and
  // the insets wrap it and the summed heights.
  return {insets.left + insets.right + calculated.width, insets.top + insets.bottom + calculated.height};
}

bool ZANMultiLineView::isElementFlexibleEdge(const ZANMultiLineViewElement& element) {
  const auto* metric = metricOf(element);
  return metric && metric->type == ZANMultiLineViewMetricTypeFlexibleEdges;
}

Size ZANMultiLineView::updatedSizeOfLine(ZANMultiLineViewLine& line, const std::vector<ZANMultiLineViewElement>& elements,
                                         bool shouldLayout, const EdgeInsets& edgeInsets, Size calculatedSize) const {
  line.totalFixedSpace = 0;
  // Minimum dimensions count as fixed space, so views before the view they belong to cannot take
  // that width; placeView hands it back to that view.
  for (const auto& element : elements)
    if (const auto* metric = metricOf(element))
      if (metric->type == ZANMultiLineViewMetricTypeMinimumDimension || metric->type == ZANMultiLineViewMetricTypeSpace)
        line.totalFixedSpace += metric->value;

  // top puts this line below the lines already measured.
  LinePass pass{line, shouldLayout, false, edgeInsets.top + calculatedSize.height, edgeInsets.left, 0, 0, kNoBaseline, {}};
  // When only measuring with ignoreFlexibilityInSizeThatFits, nothing is counted, so
  // needsSecondPass is false and the line keeps its natural width.
  const bool countFlexible = shouldLayout || !ignoreFlexibilityInSizeThatFits_;

  // The first pass measures the views and counts the flexible items; the second runs only when
  // there is width to share, and places the views again with the shares added.
  auto runPass = [&] {
    line.prepareForPhase();
    pass.pendingMinimumWidth = 0;
    pass.pendingAlignment = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (const auto* view = std::get_if<std::shared_ptr<View>>(&elements[i])) {
        if (*view) placeView(pass, elements, i, **view);
        pass.pendingMinimumWidth = 0;
        pass.pendingAlignment = 0;
        continue;
      }
      const auto& metric = std::get<ZANMultiLineViewMetric>(elements[i]);
      switch (metric.type) {
        case ZANMultiLineViewMetricTypeSpace:
          line.width += metric.value;
          break;
        case ZANMultiLineViewMetricTypeMinimumDimension:
          pass.pendingMinimumWidth = std::max(pass.pendingMinimumWidth, metric.value);
          break;
        case ZANMultiLineViewMetricTypeFlexibleSpace:
          // The remainder is zeroed once used, so only the first flexible item gets it: 147 free
          // over two spaces is 73 each, and the first takes 74.
          if (pass.secondPass) {
            line.width += line.widthForFlexibleSpace + line.roundingError;
            line.roundingError = 0;
          } else if (countFlexible) {
            ++line.numberOfFlexibleSpacings;
          }
          break;
        case ZANMultiLineViewMetricTypeFlexibleEdges:
          // Edges count as shares but never advance the line; placeView adds their share to the
          // neighbouring view's frame instead.
          if (!pass.secondPass && countFlexible) ++line.numberOfFlexibleSpacings;
          break;
        case ZANMultiLineViewMetricTypeVerticalAlignment:
          // Read in the first pass only, so this metric queues a view for alignment once.
          if (!pass.secondPass) pass.pendingAlignment = static_cast<std::uint32_t>(metric.value);
          break;
        default:
          break;
      }
    }
  };
  runPass();
  if (line.needsSecondPass()) {
    pass.secondPass = true;
    runPass();
  }

  // Each aligned view's bottom is set to floor(baseline), or for a label to floor(baseline -
  // descender), so the label's own text baseline lands on the shared one.
  if (shouldLayout && pass.baseline != kNoBaseline) {
    for (View* view : pass.viewsToAlign) {
      Rect frame = view->frame();
      const auto* label = dynamic_cast<const platform::ui::Label*>(view);
      const double bottom = label ? std::floor(pass.baseline - label->font().descender()) : std::floor(pass.baseline);
      frame.origin.y = bottom - frame.height();
      view->setFrame(frame);
    }
  }
  // The line is at least its minimum height tall, and both sizes are rounded up to whole points.
  return {std::ceil(std::max(calculatedSize.width, line.width)),
          std::ceil(calculatedSize.height + std::max(line.height, line.minimumHeight))};
}

void ZANMultiLineView::placeView(LinePass& pass, const std::vector<ZANMultiLineViewElement>& elements, std::size_t index,
                                 View& view) const {
  ZANMultiLineViewLine& line = pass.line;
  const double minimumWidth = pass.pendingMinimumWidth;
  // The line's reservation for this view's minimum width is given back to it.
  if (minimumWidth > 0) line.remainingMinimumWidth -= minimumWidth;
  const double free = line.remainingWidth();
  auto* label = dynamic_cast<platform::ui::Label*>(&view);
  auto* button = dynamic_cast<platform::ui::Button*>(&view);
  // Image views are always queued for baseline alignment.
  if (pass.pendingAlignment == 1 || dynamic_cast<platform::ui::ImageView*>(&view)) pass.viewsToAlign.push_back(&view);

  Size measured;
  constexpr double kUnbounded = std::numeric_limits<double>::max();
  if (label) {
    measured = sizeOfLabel(*label, free);
  } else if (button) {
    const auto& title = button->titleLabel();
    const bool noText = !title->text() || title->text()->empty();
    // The button's own sizeThatFits is used when the button opts in, has no title text, shows an
    // image or has a one-line title.
    if (dynamic_cast<ZANMultiLineButtonImplementsSizeThatFits*>(button) || noText || button->currentImage() ||
        title->numberOfLines() == 1) {
      measured = button->sizeThatFits({free, kUnbounded});
    } else {
      // A text-only button of several lines: its title wraps within what its insets leave.
      const EdgeInsets content = button->contentEdgeInsets(), titleInsets = button->titleEdgeInsets();
      const Size text = sizeOfLabel(*title, free - content.left - content.right - titleInsets.left - titleInsets.right);
      measured = {text.width + content.left + content.right + titleInsets.left + titleInsets.right,
                  text.height + content.top + content.bottom + titleInsets.top + titleInsets.bottom};
    }
  } else {
    measured = view.sizeThatFits({free, kUnbounded});
  }
  // The width is at least the pending minimum but never more than the free width: with 30 free and
  // a minimum of 44, it is 30.
  const double width = std::min(std::max(std::ceil(measured.width), minimumWidth), free);
  const double height = std::ceil(measured.height);

  if (pass.shouldLayout) {
    // x is the advance so far, which in the second pass includes the flexible shares placed before
    // this view.
    Rect frame{pass.left + std::ceil(line.width), pass.top, std::ceil(width), std::ceil(height)};
    if (pass.secondPass) {
      // Flexible edges widen the view on screen, not the line.
      if (index > 0 && isElementFlexibleEdge(elements[index - 1])) {
        frame.size.width += line.widthForFlexibleSpace + line.roundingError;
        line.roundingError = 0;
      }
      if (index + 1 < elements.size() && isElementFlexibleEdge(elements[index + 1])) {
        frame.size.width += line.widthForFlexibleSpace + line.roundingError;
        line.roundingError = 0;
      }
    }
    view.setFrame(frame);
    // A zero-width view is hidden, so an empty label leaves no gap; a button stays visible even at
    // zero width.
    view.setHidden(width == 0 && !button);
    // Only visible labels give a baseline, as maxY plus the font's descender, and the lowest one
    // wins.
    if (!view.isHidden() && label) pass.baseline = std::max(pass.baseline, frame.maxY() + label->font().descender());
    if (debugColorizeSubviews_) {
      // The generator is seeded once per process, and each channel falls between 64 and 191 of
      // 255.
      static std::minstd_rand random{std::random_device{}()};
      std::uniform_int_distribution<int> channel(0, 127);
      view.setBackgroundColor(platform::ui::Color{(64 + channel(random)) / 255.0, (64 + channel(random)) / 255.0,
                                                  (64 + channel(random)) / 255.0, 1});
    }
  }
  // The advance counts the measured width, not a frame widened by flexible edges, so edges never
  // widen the line.
  line.expandWithViewSize({width, height});
}

void ZANMultiLineView::setFlattenAccessibilityLabels(bool flatten) {
  flattenAccessibilityLabels_ = flatten;
  // Flattening makes the view one static-text element, and unflattening clears the traits again.
  setIsAccessibilityElement(flatten);
  setAccessibilityTraits(flatten ? platform::ui::kAccessibilityTraitStaticText : platform::ui::kAccessibilityTraitNone);
}

std::optional<std::string> ZANMultiLineView::accessibilityLabel() const {
  if (!flattenAccessibilityLabels_) return View::accessibilityLabel();
  // Joins with ", " the labels of views in single-view items and array lines, in description
  // order, skipping null views and views with no label; with none, it answers an empty string.
  std::string joined;
  bool first = true;
  auto add = [&](const std::shared_ptr<View>& view) {
    if (!view) return;
    auto label = view->accessibilityLabel();
    if (!label) return;
    if (!first) joined += ", ";
    joined += *label;
    first = false;
  };
  for (const auto& item : lines()) {
    if (const auto* view = std::get_if<std::shared_ptr<View>>(&item)) add(*view);
    if (const auto* elements = std::get_if<std::vector<ZANMultiLineViewElement>>(&item))
      for (const auto& element : *elements)
        if (const auto* view = std::get_if<std::shared_ptr<View>>(&element)) add(*view);
  }
  return joined;
}

void ZANMultiLineView::setHighlighted(bool highlighted) {
  // Single-view items are skipped, so only labels inside array lines are highlighted.
  for (const auto& item : lines())
    if (const auto* elements = std::get_if<std::vector<ZANMultiLineViewElement>>(&item))
      for (const auto& element : *elements)
        if (const auto* view = std::get_if<std::shared_ptr<View>>(&element))
          if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(*view)) label->setHighlighted(highlighted);
}
