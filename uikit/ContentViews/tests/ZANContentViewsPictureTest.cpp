// A picture of a column of the kit's rows at scale 2, compared with the reference under
// tests/references (VELL_UPDATE_REFERENCES=1 writes it; look at a new picture before committing it).
#include <gtest/gtest.h>

#include "platform/ui/picture/picture.h"
#include "platform/ui/picture/tests/reference_picture.h"
#include "platform/ui/touch/tests/touch_fixtures.h"
#include "uikit/ContentViews/ZANCheckboxContentView.h"
#include "uikit/ContentViews/ZANErrorContentView.h"
#include "uikit/ContentViews/ZANLoadingContentView.h"
#include "uikit/ContentViews/ZANSectionHeaderContentView.h"
#include "uikit/ContentViews/ZANWeightedValueContentView.h"
#include "uikit/ContentViews/ZANWrappedTextContentView.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/tests/KitTestSupport.h"

namespace {

// The touch fixture supplies the `window` and `clock()` used below.
class ContentViewsPictureTest : public platform::ui::testing::TouchTest {};

// Looks for the icon by its identifier across all icon types. If none matches, the row is built
// without an image.
std::optional<platform::ui::UiImage> personIcon() {
  for (KRVIconType type = 0; type < kKRVIconTypeCount; ++type)
    if (KRVIcon::identifierForType(type) == "ic_person")
      return KRVIcon::imageWithType(type, ZANResources::sharedInstance()->mediumTextColor());
  return std::nullopt;
}

TEST_F(ContentViewsPictureTest, AColumnOfRows) {
  auto textRow = ZANTextContentViewObject::objectWithTitleSubtitleImage("Ada Lovelace", "ada@example.com",
                                                                        personIcon(), 0);
  auto header =
      ZANTextContentViewObject::objectWithTitle<ZANSectionHeaderContentViewObject>("Other accounts", 0);
  auto wrapped = ZANTextContentViewObject::objectWithTitleSubtitle<ZANWrappedTextContentViewObject>(
      "Notes you share stay in sync on every device signed in to this account",
      "Changes appear within a few seconds", 0);
  auto weighted =
      ZANTextContentViewObject::objectWithTitleSubtitle<ZANWeightedValueContentViewObject>("Storage used", "2.4 GB", 0);
  auto checked = ZANCheckboxContentViewObject::objectWithTextDetailText("Include photos", "12 photos", true, 1);
  auto unchecked = ZANCheckboxContentViewObject::objectWithTextPosition("Include links", false, 2, 0);
  auto error = ZANErrorContentViewObject::objectWithError(platform::Error(platform::kURLErrorDomain, -1009), [] {});
  auto loading = ZANLoadingContentViewObject::loadingContentViewObject();
  auto disabled = ZANTextContentViewObject::objectWithTitleSubtitle("Remove account", "Not available offline", 0);
  disabled->setEnabled(false);

  const std::shared_ptr<ZANContentViewObject> rows[] = {textRow, header,  wrapped, weighted, checked,
                                                        unchecked, error, loading, disabled};
  auto column = std::make_shared<platform::ui::View>();
  column->setBackgroundColor(platform::ui::Color::white(1));
  double y = 0;
  for (const auto& row : rows) {
    // Dereferencing assumes that each of these row classes returns a height at width 320.
    const double height = *row->contentViewClass().heightForObject(*row, 320);
    // Each row is stacked directly below the previous one, at its own measured height.
    auto view = row->contentViewClass().makeView({0, y, 320, height});
    view->updateViewWithObject(row);
    column->addSubview(view);
    y += height;
  }
  // The column's height is the sum of all row heights, so no row is clipped.
  column->setFrame({0, 0, 320, y});
  window->addSubview(column);
  column->layoutIfNeeded();
  clock().advance(0.6);  // the spinner's arc grown from its first dot
  // Rendered at scale 2, so the reference picture is 640 pixels wide.
  platform::ui::testing::expectMatchesReference(
      platform::ui::pictureOfView(*column, 2).value(),
      platform::ui::testing::referencePicturePath("uikit/ContentViews/tests/references", "content_rows_column"));
}

}  // namespace
