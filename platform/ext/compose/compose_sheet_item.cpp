/*
 * Each setter stores its field and then calls the change observer, if one is set, so a sheet
 * showing the item reloads its rows.
 */
#include "platform/ext/compose/compose_sheet_item.h"

namespace platform {

void ComposeSheetConfigurationItem::setTitle(std::optional<std::string> title) {
  title_ = std::move(title);
  changed();
}

void ComposeSheetConfigurationItem::setValue(std::optional<std::string> value) {
  value_ = std::move(value);
  changed();
}

void ComposeSheetConfigurationItem::setValuePending(bool pending) {
  valuePending_ = pending;
  changed();
}

}  // namespace platform
