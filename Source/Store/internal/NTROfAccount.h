// Lookups by a list of client ids: the list picks the rows through the client-id index and the
// account is checked on the objects afterwards. Asked for both in one query, SQLite (which keeps
// no statistics on these tables) prefers the account's index and walks every row of the account,
// so each merge pass of a sync would cost the whole account instead of its own nodes.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ntr_store {

inline constexpr const char* kClientIdInFormat = "clientId IN %@";

// The objects that belong to `account`, in their order.
template <class T>
std::optional<std::vector<std::shared_ptr<T>>> ofAccount(std::optional<std::vector<std::shared_ptr<T>>> objects,
                                                         std::string_view account) {
  if (objects)
    std::erase_if(*objects, [&](const std::shared_ptr<T>& object) { return object->accountId() != account; });
  return objects;
}

}  // namespace ntr_store
