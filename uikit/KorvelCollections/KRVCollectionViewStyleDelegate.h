// What a style controller asks its delegate (the screen's controller) per section or per item.
// Every method is optional: nothing answered (std::nullopt) keeps the controller's own property,
// and a notice does nothing by default.
//
// Main thread only. The first argument is always the style controller's collection view.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/geometry/color.h"
#include "platform/ui/table/index_path.h"
#include "uikit/KorvelCollections/KRVCollectionViewTypes.h"

class KRVCollectionView;
class KRVInkView;

class KRVCollectionViewStyleDelegate {
 public:
  using IndexPath = platform::ui::IndexPath;
  using Color = platform::ui::Color;
  virtual ~KRVCollectionViewStyleDelegate() = default;

  virtual std::optional<KRVCollectionViewSectionElementStyle> headerStyleForSection(KRVCollectionView&, int) {
    return std::nullopt;
  }
  virtual std::optional<KRVCollectionViewSectionElementStyle> itemStyleAtIndexPath(KRVCollectionView&, IndexPath) {
    return std::nullopt;
  }
  virtual std::optional<KRVCollectionViewSectionElementStyle> footerStyleForSection(KRVCollectionView&, int) {
    return std::nullopt;
  }
  virtual void didApplyInlayToItemAtIndexPaths(KRVCollectionView&, const std::vector<IndexPath>&) {}
  virtual void didRemoveInlayFromItemAtIndexPaths(KRVCollectionView&, const std::vector<IndexPath>&) {}
  virtual std::optional<KRVCollectionViewCellStyle> cellStyleForSection(KRVCollectionView&, int) { return std::nullopt; }
  virtual std::optional<KRVCollectionViewCellDividerStyle> cellDividerStyleForSection(KRVCollectionView&, int) {
    return std::nullopt;
  }
  virtual std::optional<KRVCollectionViewCellDividerStyleInsets> cellDividerStyleInsetsForSection(KRVCollectionView&,
                                                                                                   int) {
    return std::nullopt;
  }
  // An answer of std::optional<Color>{} (no colour) is an answer: the row has no inner colour.
  virtual std::optional<std::optional<Color>> innerBackgroundColorAtIndexPath(KRVCollectionView&, IndexPath) {
    return std::nullopt;
  }
  virtual std::optional<std::optional<Color>> innerBackgroundColorForHeaderAtSection(KRVCollectionView&, int) {
    return std::nullopt;
  }
  virtual std::optional<std::optional<Color>> innerBackgroundColorForFooterAtSection(KRVCollectionView&, int) {
    return std::nullopt;
  }
  virtual std::optional<KRVCollectionViewCellAccessoryType> accessoryTypeAtIndexPath(KRVCollectionView&, IndexPath) {
    return std::nullopt;
  }
  virtual std::optional<KRVCollectionViewCellAccessoryType> accessoryTypeForHeaderAtSection(KRVCollectionView&, int) {
    return std::nullopt;
  }
  virtual std::optional<KRVCollectionViewCellAccessoryType> accessoryTypeForFooterAtSection(KRVCollectionView&, int) {
    return std::nullopt;
  }
  virtual std::optional<platform::ui::EdgeInsets> accessoryInsetsAtIndexPath(KRVCollectionView&, IndexPath) {
    return std::nullopt;
  }
  virtual std::optional<platform::ui::EdgeInsets> accessoryInsetsForHeaderAtSection(KRVCollectionView&, int) {
    return std::nullopt;
  }
  virtual std::optional<platform::ui::EdgeInsets> accessoryInsetsForFooterAtSection(KRVCollectionView&, int) {
    return std::nullopt;
  }
  virtual std::optional<unsigned> inkTouchStyleAtIndexPath(KRVCollectionView&, IndexPath) { return std::nullopt; }
  // Asked by the collection view controller; nothing answered lets it choose.
  virtual std::shared_ptr<KRVInkView> inkViewAtIndexPath(KRVCollectionView&, IndexPath) { return nullptr; }
  virtual void didProcessInkView(KRVCollectionView&, KRVInkView&, IndexPath) {}
};
