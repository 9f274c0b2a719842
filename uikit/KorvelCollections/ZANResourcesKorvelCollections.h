// The collection kit's texts, from the resource bundle "KorvelCollections.bundle" beside the kit's
// base bundle and its strings table "KorvelCollections".
//
// Main thread, as the resource gateway.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

inline constexpr const char* kKorvelCollectionsBundle = "KorvelCollections.bundle";
// The collection kit's string keys by id.
inline constexpr std::array<const char*, 2> kKorvelCollectionsStringTable = {
    "InfoBarGestureHint",  // 0: the header information bar's message while editing
    "DeleteButton",        // 1: the footer information bar that deletes the selected items
};

struct ZANResourcesKorvelCollections {
  // The localised text of the id's key (the key itself when the table lacks it); nothing for an id
  // outside the table.
  static std::optional<std::string> korvelCollectionViewsStringForId(std::int64_t stringID);
  static std::optional<std::string> korvelCollectionsInfoBarGestureHintString() {
    return korvelCollectionViewsStringForId(0);
  }
  static std::optional<std::string> korvelCollectionsDeleteButtonString() { return korvelCollectionViewsStringForId(1); }
};
