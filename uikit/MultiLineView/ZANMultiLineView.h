// A view that lays out views in horizontal lines, top to bottom, from a declarative description:
// an ordered list of lines of views and spacing metrics, and of top-level metrics between them.
// Within a line views sit left to right with fixed spaces, flexible spaces that share out the free
// width, and flexible edges that let a view stretch; each view is measured against the width still
// free on its line, so labels wrap and buttons fit. The same pass computes the size that fits.
// Views of a line can sit on the text baseline of the line's labels.
//
// The view places the views of its description but does not add them: its owner adds them as
// subviews. Subclasses may supply the description and insets by overriding lines() and edgeInsets().
//
// Main thread only. The view holds its description's views; no layout state is kept between calls.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/text/label.h"
#include "platform/ui/view/view.h"
#include "uikit/MultiLineView/ZANMultiLineViewLine.h"
#include "uikit/MultiLineView/ZANMultiLineViewMetric.h"

class ZANMultiLineView : public platform::ui::View {
 public:
  // Insets of 20 on every side.
  explicit ZANMultiLineView(platform::ui::Rect frame = {});

  virtual std::vector<ZANMultiLineViewItem> lines() const { return lines_; }
  // Asks for a new layout.
  void setLines(std::vector<ZANMultiLineViewItem> lines);
  virtual platform::ui::EdgeInsets edgeInsets() const { return edgeInsets_; }
  void setEdgeInsets(const platform::ui::EdgeInsets& insets) { edgeInsets_ = insets; }

  // Measuring only, flexible spaces and edges take no share: the size is the content's natural one.
  bool ignoreFlexibilityInSizeThatFits() const { return ignoreFlexibilityInSizeThatFits_; }
  void setIgnoreFlexibilityInSizeThatFits(bool ignore) { ignoreFlexibilityInSizeThatFits_ = ignore; }
  bool shouldLayoutForRTL() const { return shouldLayoutForRTL_; }
  void setShouldLayoutForRTL(bool should) { shouldLayoutForRTL_ = should; }
  // One accessibility element whose label joins the labels of the description's views.
  bool flattenAccessibilityLabels() const { return flattenAccessibilityLabels_; }
  void setFlattenAccessibilityLabels(bool flatten);
  // Random opaque backgrounds on the placed views, to see the layout.
  bool debugColorizeSubviews() const { return debugColorizeSubviews_; }
  void setDebugColorizeSubviews(bool colorize) { debugColorizeSubviews_ = colorize; }

  platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
  void layoutSubviews() override;
  // The kit's right-to-left rule and shouldLayoutForRTL() together.
  bool zan_shouldRelayoutSubviewsForRTL() const;

  // The size of the contents laid out in `size`; with `shouldLayout` the views are placed too.
  platform::ui::Size sizeOfContentsWithSize(platform::ui::Size size, bool shouldLayout) const;
  // One line: measures (and with `shouldLayout` places) its elements below `calculatedSize`, the
  // size of the lines before it, and answers the size with this line added.
  platform::ui::Size updatedSizeOfLine(ZANMultiLineViewLine& line, const std::vector<ZANMultiLineViewElement>& elements,
                                       bool shouldLayout, const platform::ui::EdgeInsets& edgeInsets,
                                       platform::ui::Size calculatedSize) const;
  // The label's text size within `maxWidth`, shrinking a font that may shrink to take fewer lines.
  static platform::ui::Size sizeOfLabel(platform::ui::Label& label, double maxWidth);
  static bool isElementFlexibleEdge(const ZANMultiLineViewElement& element);

  std::optional<std::string> accessibilityLabel() const override;
  // Highlights the labels inside the array lines (a label that is a line by itself is left alone).
  void setHighlighted(bool highlighted);

 private:
  struct LinePass;
  void placeView(LinePass& pass, const std::vector<ZANMultiLineViewElement>& elements, std::size_t index,
                 platform::ui::View& view) const;

  std::vector<ZANMultiLineViewItem> lines_;
  platform::ui::EdgeInsets edgeInsets_{20, 20, 20, 20};
  bool ignoreFlexibilityInSizeThatFits_ = false;
  bool shouldLayoutForRTL_ = false;
  bool flattenAccessibilityLabels_ = false;
  bool debugColorizeSubviews_ = false;
};
