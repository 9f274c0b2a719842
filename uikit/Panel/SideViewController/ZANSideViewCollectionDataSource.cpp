// The collection sources' factories.
#include "uikit/Panel/SideViewController/ZANSideViewCollectionDataSource.h"

#include "uikit/Panel/SideViewController/ZANSideViewCollectionItemDataSource.h"
#include "uikit/Panel/SideViewController/ZANSideViewCollectionProfileDataSource.h"

// Gives back the profile list's source, which keeps the controller only through a weak_ptr.
std::shared_ptr<ZANSideViewCollectionDataSource> ZANSideViewCollectionDataSource::profileDataSourceWithSideViewController(
    const std::shared_ptr<ZANSideViewController>& controller) {
  return std::make_shared<ZANSideViewCollectionProfileDataSource>(controller);
}

// Gives back the item list's source, which holds the controller weakly in the same way.
std::shared_ptr<ZANSideViewCollectionDataSource> ZANSideViewCollectionDataSource::itemDataSourceWithSideViewController(
    const std::shared_ptr<ZANSideViewController>& controller) {
  return std::make_shared<ZANSideViewCollectionItemDataSource>(controller);
}
