// A string-keyed dictionary of values of any type, as carried by errors and notifications.
#pragma once

#include <any>
#include <map>
#include <string>
#include <string_view>

namespace platform {

using InfoDictionary = std::map<std::string, std::any, std::less<>>;

// The value under `key` when it is present and of type T, else nullptr.
template <class T>
const T* infoValue(const InfoDictionary& info, std::string_view key) {
  auto it = info.find(key);
  if (it == info.end()) return nullptr;
  return std::any_cast<T>(&it->second);
}

}  // namespace platform
