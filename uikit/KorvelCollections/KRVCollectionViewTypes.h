// The collection kit's row vocabulary, shared by the style controller, the layout attributes, the
// flow layout and the cells: element kinds, ordinal positions, cell states, accessories, cell and
// divider styles.
#pragma once

#include <cstdint>

#include "platform/ui/geometry/rect.h"

using KRVCollectionViewElementKind = unsigned;
// Kinds start at 1, so a zero-initialised kind matches none of them. allowDividerAtIndexPath
// refuses Footer outright.
inline constexpr KRVCollectionViewElementKind KRVCollectionViewElementKindFooter = 1;
inline constexpr KRVCollectionViewElementKind KRVCollectionViewElementKindHeader = 2;
inline constexpr KRVCollectionViewElementKind KRVCollectionViewElementKindItem = 3;
inline constexpr KRVCollectionViewElementKind KRVCollectionViewElementKindOther = 4;

// Bits: a row that is both first and last carries Top | Bottom; grids add a column bit.
using KRVCollectionViewOrdinalPosition = unsigned;
// Positions are tested with a mask, so a Bottom check also matches Top | Bottom and any value with
// a column bit added, for example Bottom | GridLastColumn = 0x1004.
inline constexpr KRVCollectionViewOrdinalPosition KRVCollectionViewOrdinalPositionTop = 1;
inline constexpr KRVCollectionViewOrdinalPosition KRVCollectionViewOrdinalPositionMiddle = 2;
inline constexpr KRVCollectionViewOrdinalPosition KRVCollectionViewOrdinalPositionBottom = 4;
// The column bits sit well above the row bits, so a row bit and a column bit can be or-ed into one
// value without overlap.
inline constexpr KRVCollectionViewOrdinalPosition KRVCollectionViewOrdinalPositionGridFirstColumn = 0x400;
inline constexpr KRVCollectionViewOrdinalPosition KRVCollectionViewOrdinalPositionGridMiddleColumn = 0x800;
inline constexpr KRVCollectionViewOrdinalPosition KRVCollectionViewOrdinalPositionGridLastColumn = 0x1000;

using KRVCollectionViewCellState = unsigned;
// These are flags: a cell that is both selectable and movable carries 3.
inline constexpr KRVCollectionViewCellState KRVCollectionViewCellStateSelectable = 1;
inline constexpr KRVCollectionViewCellState KRVCollectionViewCellStateMovable = 2;

using KRVCollectionViewCellAccessoryType = unsigned;
// None is 0, so a zero-initialised accessory type means no accessory.
inline constexpr KRVCollectionViewCellAccessoryType KRVCollectionViewCellAccessoryNone = 0;
inline constexpr KRVCollectionViewCellAccessoryType KRVCollectionViewCellAccessoryDisclosureIndicator = 1;
inline constexpr KRVCollectionViewCellAccessoryType KRVCollectionViewCellAccessoryCheckmark = 2;
inline constexpr KRVCollectionViewCellAccessoryType KRVCollectionViewCellAccessoryInfo = 3;

using KRVCollectionViewCellStyle = unsigned;
// Default is 0. The controller answers it for every section when the list has no style controller.
inline constexpr KRVCollectionViewCellStyle KRVCollectionViewCellStyleDefault = 0;
inline constexpr KRVCollectionViewCellStyle KRVCollectionViewCellStyleGrouped = 1;
inline constexpr KRVCollectionViewCellStyle KRVCollectionViewCellStyleCard = 2;
inline constexpr KRVCollectionViewCellStyle KRVCollectionViewCellStyleCardWhileEditing = 3;

using KRVCollectionViewSectionElementStyle = unsigned;
// A Detached header never receives a divider, whatever the divider style.
inline constexpr KRVCollectionViewSectionElementStyle KRVCollectionViewSectionElementStyleDefault = 0;
inline constexpr KRVCollectionViewSectionElementStyle KRVCollectionViewSectionElementStyleDetached = 1;

using KRVCollectionViewCellLayoutType = unsigned;
// Under Grid, the controller's line spacing is the style controller's grid padding instead of the
// flow layout's minimum line spacing.
inline constexpr KRVCollectionViewCellLayoutType KRVCollectionViewCellLayoutTypeList = 0;
inline constexpr KRVCollectionViewCellLayoutType KRVCollectionViewCellLayoutTypeGrid = 1;

using KRVCollectionViewCellDividerStyle = unsigned;
// Divider styles are plain values compared one at a time, not flags. All is 0 and always allows.
// None refuses every row. An out-of-range value that reaches the end of allowDividerAtIndexPath
// allows.
inline constexpr KRVCollectionViewCellDividerStyle KRVCollectionViewCellDividerStyleAll = 0;
inline constexpr KRVCollectionViewCellDividerStyle KRVCollectionViewCellDividerStyleSections = 1;
inline constexpr KRVCollectionViewCellDividerStyle KRVCollectionViewCellDividerStyleItems = 2;
inline constexpr KRVCollectionViewCellDividerStyle KRVCollectionViewCellDividerStyleLastItem = 3;
inline constexpr KRVCollectionViewCellDividerStyle KRVCollectionViewCellDividerStyleAllButLastItem = 4;
inline constexpr KRVCollectionViewCellDividerStyle KRVCollectionViewCellDividerStyleSecondToLastItem = 5;
inline constexpr KRVCollectionViewCellDividerStyle KRVCollectionViewCellDividerStyleNone = 6;

// Flags.
using KRVCollectionViewCellDividerStyleInsets = unsigned;
// Unlike the divider styles these are bits, so leading and trailing together make 3.
inline constexpr KRVCollectionViewCellDividerStyleInsets KRVCollectionViewCellDividerStyleInsetsLeading = 1;
inline constexpr KRVCollectionViewCellDividerStyleInsets KRVCollectionViewCellDividerStyleInsetsTrailing = 2;

// The left and right inset of a card section, in points.
inline constexpr double kKRVCollectionViewCellStyleCardSectionInset = 8;
// These are the accessory's default insets: the two zero entries leave no room on those sides, and
// the other two give 16 each.
inline constexpr platform::ui::EdgeInsets kKRVCollectionViewDefaultAccessoryInsets{0, 16, 0, 16};
// The duration of the kit's cell animations, in seconds.
inline constexpr double kKRVCollectionViewAnimationDuration = 0.3;
