// The named constants of the notes model: entity and node types, colours, sharing, list settings,
// annotation topics and the sort-value bounds.
#pragma once

#include <cstdint>

inline constexpr const char* kEntityNode = "TopLevelNode";

inline constexpr const char* kNodeTypeNote = "NOTE";
inline constexpr const char* kNodeTypeList = "LIST";
inline constexpr const char* kNodeTypeListItem = "LIST_ITEM";
inline constexpr const char* kNodeTypeBlob = "BLOB";

inline constexpr const char* kBlobTypeImage = "IMAGE";
inline constexpr const char* kBlobTypeAudio = "AUDIO";

inline constexpr const char* kTopLevelNodeColorDefault = "default";
inline constexpr const char* kTopLevelNodeColorRed = "red";
inline constexpr const char* kTopLevelNodeColorOrange = "orange";
inline constexpr const char* kTopLevelNodeColorYellow = "yellow";
inline constexpr const char* kTopLevelNodeColorGreen = "green";
inline constexpr const char* kTopLevelNodeColorTeal = "teal";
inline constexpr const char* kTopLevelNodeColorBlue = "blue";
inline constexpr const char* kTopLevelNodeColorGray = "gray";

inline constexpr const char* kShareeRoleOwner = "O";
inline constexpr const char* kShareeRoleWriter = "W";

inline constexpr const char* kShareeRequestWriteUpsynced = "WR";
inline constexpr const char* kShareeRequestRemoveUpsynced = "RM";
inline constexpr const char* kShareeRequestWritePendingUpsync = "WR_P";
inline constexpr const char* kShareeRequestRemovePendingUpsync = "RM_P";

inline constexpr const char* kShareStateNone = "NONE";
inline constexpr const char* kShareStateNew = "NEW";
inline constexpr const char* kShareStateAccepted = "ACCEPTED";
inline constexpr const char* kShareStateIgnored = "IGNORED";

inline constexpr const char* kListSettingsCheckedItemsPolicyDefault = "DEFAULT";
inline constexpr const char* kListSettingsCheckedItemsPolicyGraveyard = "GRAVEYARD";
inline constexpr const char* kListSettingsNewItemPlacementTop = "TOP";
inline constexpr const char* kListSettingsNewItemPlacementBottom = "BOTTOM";
inline constexpr const char* kListSettingsGraveyardStateExpanded = "EXPANDED";
inline constexpr const char* kListSettingsGraveyardStateCollapsed = "COLLAPSED";

// Joins the ids of the labels merged into a label.
inline constexpr const char* kMergedIdsSeparator = ":";

inline constexpr const char* kAnnotationTopicCategoryBooks = "BOOKS";
inline constexpr const char* kAnnotationTopicCategoryFood = "FOOD";
inline constexpr const char* kAnnotationTopicCategoryMovies = "MOVIES";
inline constexpr const char* kAnnotationTopicCategoryMusic = "MUSIC";
inline constexpr const char* kAnnotationTopicCategoryPlaces = "PLACES";
inline constexpr const char* kAnnotationTopicCategoryQuotes = "QUOTES";
inline constexpr const char* kAnnotationTopicCategoryTravel = "TRAVEL";
inline constexpr const char* kAnnotationTopicCategoryTV = "TV";

// Sort values: larger first, neighbours one gap apart after a renumbering; a node is given room
// above or below only within the bounds (decimal figures, not powers of two).
inline constexpr std::int64_t kNodeSortValueGap = 1048576;
inline constexpr std::int64_t kNodeSortValueMin = -1125899900000000;
inline constexpr std::int64_t kNodeSortValueMax = 1125899899999999;
