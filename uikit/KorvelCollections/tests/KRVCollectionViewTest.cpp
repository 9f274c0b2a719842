// The list screens' collection view (its defaults and the gate on editing), the collection kit's
// texts, and the model as its data source: cells by content view class, headers and footers as
// cells of the same class.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/collection/flow_layout.h"
#include "uikit/ContentViews/ZANSectionHeaderContentView.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/KorvelCollections/KRVCollectionView.h"
#include "uikit/KorvelCollections/KRVCollectionViewCell.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"
#include "uikit/KorvelCollections/ZANResourcesKorvelCollections.h"
#include "uikit/KorvelCollections/tests/KorvelTestSupport.h"

namespace {

using platform::ui::IndexPath;

// Records each setEditing call the view forwards as an (editing, animated) pair.
class RecordingEditingController : public KRVCollectionViewEditing {
 public:
  void setEditing(bool editing, bool animated) override { calls.push_back({editing, animated}); }
  std::vector<std::pair<bool, bool>> calls;
};

// A 320 by 480 view on a flow layout, for the tests below.
std::shared_ptr<KRVCollectionView> makeView() {
  return std::make_shared<KRVCollectionView>(platform::ui::Rect{0, 0, 320, 480},
                                             std::make_shared<platform::ui::CollectionViewFlowLayout>());
}

TEST(KRVCollectionView, ANewViewLetsCellsTakeTouchesAndAllowsNothingElse) {
  auto view = makeView();
  // A new view lets cells take touches while editing, but allows no editing, reordering or swipe
  // dismissal.
  EXPECT_TRUE(view->allowsCellInteractionsWhileEditing());
  EXPECT_FALSE(view->allowsEditing());
  EXPECT_FALSE(view->allowsReordering());
  EXPECT_FALSE(view->allowsSwipeToDismissItem());
  EXPECT_FALSE(view->allowsSwipeToDismissSection());
  EXPECT_FALSE(view->isEditing());
  EXPECT_TRUE(view->alwaysBounceVertical());
  EXPECT_EQ(view->autoresizingMask(), 18u);
}

TEST(KRVCollectionView, EditingIsRefusedUnlessAllowed) {
  auto view = makeView();
  auto editing = std::make_shared<RecordingEditingController>();
  view->setEditingController(editing);
  // While editing is not allowed, the request is dropped before the editing controller hears of
  // it.
  view->setEditing(true, true);
  EXPECT_FALSE(view->isEditing());
  EXPECT_TRUE(editing->calls.empty());

  view->setAllowsEditing(true);
  // The one-argument form is forwarded as not animated, recorded as {true, false}.
  view->setEditing(true);
  EXPECT_TRUE(view->isEditing());
  EXPECT_EQ(editing->calls, (std::vector<std::pair<bool, bool>>{{true, false}}));
  view->setEditing(false, true);
  EXPECT_FALSE(view->isEditing());
  EXPECT_EQ(editing->calls.back(), (std::pair<bool, bool>{false, true}));
}

TEST(ZANResourcesKorvelCollections, TheTwoKeysHaveTextsInTheirTable) {
  // The English strings table in the test bundle, read whole as text.
  const auto table = std::filesystem::path(kit_test::testBundle()) / kKorvelCollectionsBundle / "en.lproj" /
                     "KorvelCollections.strings";
  std::ifstream in(table);
  std::stringstream text;
  text << in.rdbuf();
  for (const char* key : kKorvelCollectionsStringTable)
    EXPECT_NE(text.str().find(std::string("\"") + key + "\" = \""), std::string::npos) << key;
  const auto deleteText = ZANResourcesKorvelCollections::korvelCollectionsDeleteButtonString();
  ASSERT_TRUE(deleteText);
  EXPECT_EQ(*deleteText, ZANResources::sharedInstance()->stringForKey("DeleteButton", kKorvelCollectionsBundle));
  // The lookup returns the table's text rather than falling back to the key itself.
  EXPECT_NE(*deleteText, "DeleteButton");  // the table's text, not the key
  EXPECT_NE(ZANResourcesKorvelCollections::korvelCollectionsInfoBarGestureHintString(), std::nullopt);
  // Ids such as 2 and -1 give no string.
  EXPECT_EQ(ZANResourcesKorvelCollections::korvelCollectionViewsStringForId(2), std::nullopt);
  EXPECT_EQ(ZANResourcesKorvelCollections::korvelCollectionViewsStringForId(-1), std::nullopt);
}

TEST(KRVCollectionViewModelDataSource, ReuseIdentifiersJoinTheCellClassAndTheContentViewClass) {
  const auto& cellClass = KRVCollectionViewCell::cellClass();
  const auto text = ZANTextContentViewObject::objectWithTitle("Row", {});
  // An item's identifier joins the cell class name and the content view class name with a dot.
  EXPECT_EQ(KRVCollectionViewModel::reuseIdentifierForItem(cellClass, *text), "KRVCollectionViewCell.ZANTextContentView");
  const auto parsed =
      KRVCollectionViewModel::parseElementOfKind(kZANContentViewElementKindHeader, KRVSectionedElement(std::string("A")));
  // For a header, the supplementary identifier uses the object's class name. The item identifier
  // for the same object uses its content view class.
  EXPECT_EQ(KRVCollectionViewModel::reuseIdentifierForSupplementary(cellClass, *parsed->object),
            "KRVCollectionViewCell.ZANSectionHeaderContentViewObject");
  EXPECT_EQ(KRVCollectionViewModel::reuseIdentifierForItem(cellClass, *parsed->object),
            "KRVCollectionViewCell.ZANSectionHeaderContentView");
}

class ConfiguringDelegate : public KRVCollectionViewModelDelegate {
 public:
  void didConfigureCell(KRVCollectionView&, platform::ui::CollectionViewCell&, IndexPath path) override {
    configured.push_back(path);
  }
  std::vector<IndexPath> configured;
};

TEST(KRVCollectionViewModelDataSource, CellsHostTheContentViewOfTheirObject) {
  platform::ui::AnimationClock::shared().useManualTime(1000);
  auto view = makeView();
  // Turned off on the view, so the cell below must carry the same setting.
  view->setAllowsCellInteractionsWhileEditing(false);
  auto delegate = std::make_shared<ConfiguringDelegate>();
  auto model = std::make_shared<KRVCollectionViewModel>(
      std::vector<KRVSectionedElement>{ZANTextContentViewObject::objectWithTitle("One", {}),
                                       ZANTextContentViewObject::objectWithTitle("Two", {})},
      delegate);
  view->setDataSource(model);
  // Laying out builds the cells from the model while the manual clock keeps time fixed.
  view->layoutIfNeeded();
  auto cell = std::dynamic_pointer_cast<KRVCollectionViewCell>(view->cellForItemAtIndexPath({0, 1}));
  ASSERT_TRUE(cell);
  EXPECT_FALSE(cell->allowsCellInteractionsWhileEditing());
  auto hosted = std::dynamic_pointer_cast<ZANTextContentView>(cell->objectContentView());
  ASSERT_TRUE(hosted);
  // The object's content view is placed inside the cell's content view.
  EXPECT_EQ(hosted->superview(), cell->contentView());
  // The delegate was told once for each of the two items.
  EXPECT_EQ(delegate->configured.size(), 2u);
  platform::ui::AnimationClock::shared().useRealTime();
}

}  // namespace
