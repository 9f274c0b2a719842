// Key tables for layer classes: each key reads and writes one property through its accessors.
//
// The tables are immutable once made; the accessors run on the main thread, as every layer call.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/ui/layer/layer_value.h"

namespace platform::ui::detail {

template <class L>
struct KeyAccess {
  std::optional<LayerValue> (*get)(const L&);
  bool (*set)(L&, const LayerValue&);
};

template <class L>
using KeyTable = std::unordered_map<std::string_view, KeyAccess<L>>;

// The accessor pair of a property of type T; a value of another type is refused.
template <class L, class T, auto Getter, auto Setter>
KeyAccess<L> keyAccess() {
  return {[](const L& l) {
            std::optional<LayerValue> out;
            out.emplace(std::in_place_type<T>, (l.*Getter)());
            return out;
          },
          [](L& l, const LayerValue& v) {
            const T* value = std::get_if<T>(&v);
            if (!value) return false;
            (l.*Setter)(*value);
            return true;
          }};
}

// The entry of `key` in a class's own table, or nullptr (the class then asks its base class).
template <class L>
const KeyAccess<L>* findKey(const KeyTable<L>& table, std::string_view key) {
  auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second;
}

}  // namespace platform::ui::detail
