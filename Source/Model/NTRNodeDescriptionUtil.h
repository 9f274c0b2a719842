// The short body text a widget row shows under a note's title: a note's text, a list's live items
// on one line (checked ones struck through), or a word for a note without text ("Blank note",
// "Photo note", "Audio note"); and a plain reminder text of bounded length for a node.
//
// Lengths and cut points count UTF-16 code units; a cut never splits a surrogate pair (it moves
// back before the pair). Texts come from the running program's default strings table, with English
// built in. Pure functions of their arguments: any thread that may read the nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/text/attributed_string.h"

class NTRAccount;
class NTRTopLevelNode;

// The separator between list items of the widget's body text: two spaces, U+00B7, two spaces.
inline constexpr const char* kNTRListItemSeparator = "  \u00B7  ";

class NTRNodeDescriptionUtil {
 public:
  NTRNodeDescriptionUtil() = delete;
  using Node = std::shared_ptr<NTRTopLevelNode>;

  // A note's or a list's body; the empty-node word when that is empty or the type is neither.
  static platform::ui::AttributedString fullBodyDescriptionForNode(const Node& node,
                                                                   const std::shared_ptr<NTRAccount>& account);
  // The text of the first list item, unstyled; empty without one.
  static platform::ui::AttributedString fullBodyDescriptionForNote(const Node& node);
  // The live items with text joined by the separator; checked items struck through and, unless the
  // account's checked-items policy is "DEFAULT", moved to the end.
  static platform::ui::AttributedString fullBodyDescriptionForList(const Node& node,
                                                                   const std::shared_ptr<NTRAccount>& account);
  // "Photo note" with any image blob, else "Audio note" with any audio blob, else "Blank note".
  static std::string descriptionForEmptyNode(const Node& node);
  static std::string blankNote();
  static std::string photoNote();
  static std::string audioNote();

  // A plain reminder text of at most 500 units: the title, the body, or both.
  static std::string reminderDescriptionForNode(const Node& node);
  static std::string reminderBodyDescriptionForNode(const Node& node, std::size_t truncatedToLength);
  // The unchecked items with text, joined, closed by "+N more" for the items after the last shown,
  // as many as fit in the length. Asserts that the node is a list.
  static std::string reminderBodyDescriptionForList(const Node& node, std::size_t truncatedToLength);
  static std::string concatenateTitle(const std::string& title, const std::string& withBody);
  static std::string appendListItemText(const std::string& itemText, const std::string& toExistingList);
  static std::string moreListItemsString(std::int64_t count);
  // At most `toLength` units: unchanged when it fits, else the prefix with "..." closing it, or
  // empty when not even one unit and the mark fit.
  static std::string truncateString(const std::optional<std::string>& text, std::size_t toLength);
};
