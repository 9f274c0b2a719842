// The header background image's fade with the header's growth.
#include "uikit/Navigation/ZANNavigationHeaderBackgroundImageView.h"

#include "uikit/Navigation/ZANNavigationHeaderLayout.h"

void ZANNavigationHeaderBackgroundImageView::navigationHeaderViewDidLayoutSubviewsWithLayout(
    ZANNavigationHeaderView&, const ZANNavigationHeaderLayout& layout) {
  setAlpha(layout.fractionHeightGrowth());  // the layer keeps alpha within 0 to 1
}
