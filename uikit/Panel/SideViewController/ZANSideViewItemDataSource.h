// Where the side view controller reads its menu: sections of items, and optionally their titles and
// which items are selected. The host adopts it; the controller holds it weakly.
//
// Main thread only. Each optional method has a responds… query that says whether it is answered.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/table/index_path.h"
#include "uikit/Panel/SideView/ZANSideViewItem.h"
#include "uikit/Panel/SideView/ZANSideViewProfileDataSource.h"
#include "uikit/Panel/SideView/ZANSideViewSection.h"

class ZANSideViewItemDataSource {
 public:
  virtual ~ZANSideViewItemDataSource() = default;

  // Required: the items of a section and the item of a row.
  virtual std::int64_t sideViewContainerNumberOfItemsInSection(ZANSideViewContainer& container,
                                                               std::int64_t section) = 0;
  virtual std::shared_ptr<ZANSideViewItemProtocol> sideViewContainerItemAtIndexPath(
      ZANSideViewContainer& container, platform::ui::IndexPath indexPath) = 0;

  // Not answered: one section.
  virtual bool respondsToNumberOfItemSections() const { return false; }
  virtual std::int64_t numberOfItemSectionsInSideViewContainer(ZANSideViewContainer&) { return 1; }

  // Not answered, or no title: the section shows only its divider.
  virtual bool respondsToSectionAtIndex() const { return false; }
  virtual std::shared_ptr<ZANSideViewSectionProtocol> sideViewContainerSectionAtIndex(ZANSideViewContainer&,
                                                                                      std::int64_t /*index*/) {
    return nullptr;
  }

  // Answered: the item list allows multiple selection and mirrors these answers whenever the
  // controller refreshes its selection state.
  virtual bool respondsToIsItemSelectedAtIndexPath() const { return false; }
  virtual bool sideViewContainerIsItemSelectedAtIndexPath(ZANSideViewContainer&, platform::ui::IndexPath) {
    return false;
  }
};
