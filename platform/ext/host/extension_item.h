// One item of an extension request: an attributed title, an attributed content text and
// attachments, each an item provider.
//
// A plain value; the providers it holds are shared objects (see item_provider.h for their threads).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ext/host/item_provider.h"
#include "platform/ui/text/attributed_string.h"

namespace platform {

struct ExtensionItem {
  // Absent when the sender gave none (an empty text is a text that was given).
  std::optional<ui::AttributedString> attributedTitle;
  std::optional<ui::AttributedString> attributedContentText;
  std::vector<std::shared_ptr<ItemProvider>> attachments;
};

}  // namespace platform
