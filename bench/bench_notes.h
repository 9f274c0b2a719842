// Numbered notes for the benchmarks that fill a notes store: note n of `count` has the client id
// "note-n", the title "<titlePrefix> n", and sort values falling with n, as the main app orders them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Source/Model/NTRModelConstants.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Store/NTRNodeStore.h"

namespace bench {

inline std::shared_ptr<NTRTopLevelNode> addNumberedNote(NTRNodeStore& nodes, std::string_view accountId, int n,
                                                        int count, std::string_view type,
                                                        std::string_view titlePrefix) {
  auto note = nodes.createNewNode();
  note->initializeNewNode();
  note->setClientId("note-" + std::to_string(n));
  note->setAccountId(std::string(accountId));
  note->setType(std::string(type));
  note->setTitle(std::string(titlePrefix) + " " + std::to_string(n));
  note->setSortValue(static_cast<std::int64_t>(count - n) * kNodeSortValueGap);
  return note;
}

}  // namespace bench
