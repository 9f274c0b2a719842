// The collection model as the collection view's data source: counts, and cells for items, headers
// and footers, registered and dequeued by the identifier of their cell and content view classes.
#include <string_view>

#include "platform/base/assert.h"
#include "uikit/KorvelCollections/KRVClassName.h"
#include "uikit/KorvelCollections/KRVCollectionView.h"
#include "uikit/KorvelCollections/KRVCollectionViewCell.h"
#include "uikit/KorvelCollections/KRVCollectionViewInfoBar.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"

using platform::ui::IndexPath;

namespace {

// A content view class object is named after its view: the view type of the kit's class template
// ZANContentViewClassFor<View, Base>, or for a hand-written class object "<View>Class" less
// "Class".
std::string contentViewClassName(const ZANContentViewClass& viewClass) {
  std::string name = KRVClassName(typeid(viewClass));
  constexpr std::string_view kTemplate = "ZANContentViewClassFor<";
  if (name.rfind(kTemplate, 0) == 0) {
    const std::size_t end = name.find_first_of(",>", kTemplate.size());
    return name.substr(kTemplate.size(), end - kTemplate.size());
  }
  constexpr std::string_view suffix = "Class";
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.erase(name.size() - suffix.size());
  return name;
}

const KRVCollectionViewCellClass& cellClassFor(KRVCollectionViewModel& model, platform::ui::CollectionView& view,
                                               const ZANContentViewObject& object) {
  auto* collectionView = dynamic_cast<KRVCollectionView*>(&view);
  const KRVCollectionViewCellClass* cellClass =
      collectionView ? model.cellClassForContentViewObject(*collectionView, object) : nullptr;
  return cellClass ? *cellClass : KRVCollectionViewCell::cellClass();
}

}  // namespace

std::string KRVCollectionViewModel::reuseIdentifierForItem(const KRVCollectionViewCellClass& cellClass,
                                                           const ZANContentViewObject& object) {
  return cellClass.name() + "." + contentViewClassName(object.contentViewClass());
}

std::string KRVCollectionViewModel::reuseIdentifierForSupplementary(const KRVCollectionViewCellClass& cellClass,
                                                                    const ZANContentViewObject& object) {
  return cellClass.name() + "." + KRVClassName(typeid(object));
}

std::shared_ptr<platform::ui::CollectionViewCell> KRVCollectionViewModel::cellForItemAtIndexPath(
    platform::ui::CollectionView& collectionView, IndexPath indexPath) {
  const Object object = itemAtIndexPath(indexPath);
  PLATFORM_ASSERT(object != nullptr, "cellForItemAtIndexPath: no item at the path");
  const auto& cellClass = cellClassFor(*this, collectionView, *object);
  const std::string identifier = reuseIdentifierForItem(cellClass, *object);
  collectionView.registerCellClass(identifier, [&cellClass] { return cellClass.makeCell(); });
  auto cell = collectionView.dequeueReusableCellWithReuseIdentifier(identifier, indexPath);
  auto* krvView = dynamic_cast<KRVCollectionView*>(&collectionView);
  if (auto* krvCell = dynamic_cast<KRVCollectionViewCell*>(cell.get())) {
    if (krvView) krvCell->setAllowsCellInteractionsWhileEditing(krvView->allowsCellInteractionsWhileEditing());
    krvCell->updateCellWithObject(object);
  }
  if (krvView) didConfigureCell(*krvView, *cell, indexPath);
  return cell;
}

std::shared_ptr<platform::ui::CollectionReusableView> KRVCollectionViewModel::viewForSupplementaryElementOfKind(
    platform::ui::CollectionView& collectionView, const std::string& kind, IndexPath indexPath) {
  Object object;
  if (kind == platform::ui::kCollectionElementKindSectionHeader) object = headerInSection(indexPath.section);
  if (kind == platform::ui::kCollectionElementKindSectionFooter) object = footerInSection(indexPath.section);
  std::shared_ptr<platform::ui::CollectionReusableView> view;
  if (object) {
    // Headers and footers are cells of the item's class.
    const auto& cellClass = cellClassFor(*this, collectionView, *object);
    const std::string identifier = reuseIdentifierForSupplementary(cellClass, *object);
    collectionView.registerSupplementaryViewClass(kind, identifier, [&cellClass] { return cellClass.makeCell(); });
    view = collectionView.dequeueReusableSupplementaryViewOfKind(kind, identifier, indexPath);
    if (auto* cell = dynamic_cast<KRVCollectionViewCell*>(view.get())) cell->updateCellWithObject(object);
  } else {
    // Other kinds (the information bars) are registered under their kind by whoever places them.
    view = collectionView.dequeueReusableSupplementaryViewOfKind(kind, kind, indexPath);
    // An information bar reports to the collection view's delegate, which fills it.
    auto* bar = dynamic_cast<KRVCollectionViewInfoBar*>(view.get());
    auto barDelegate = std::dynamic_pointer_cast<KRVCollectionViewInfoBarDelegate>(collectionView.delegate().lock());
    if (bar && barDelegate) {
      bar->setKind(kind);
      bar->setDelegate(barDelegate);
      barDelegate->updateControllerWithInfoBar(*bar);
    }
  }
  auto* krvView = dynamic_cast<KRVCollectionView*>(&collectionView);
  if (view && krvView) didConfigureSupplementaryView(*krvView, *view, kind, indexPath);
  return view;
}
