/*
 * Builds the short texts that describe a node: a styled body for a widget row, and a plain
 * reminder text limited to a length in UTF-16 units. The full-body path picks a note or list body
 * and, when that body comes out empty, falls back to a word based on the node's blobs. The
 * reminder path measures the title first, gives the body whatever length the "title - body" frame
 * leaves, and cuts text with truncateString. Every user-visible word and joining pattern goes
 * through the main bundle's strings table via localized and formatted, with built-in English
 * defaults.
 */
#include "Source/Model/NTRNodeDescriptionUtil.h"

#include <vector>

#include "platform/base/assert.h"
#include "platform/base/bundle.h"
#include "platform/base/format.h"
#include "platform/base/utf.h"
#include "Source/Model/NTRAccount.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Model/NTRTopLevelNode.h"

namespace {

using platform::ui::AttributedString;

// The limit is counted in UTF-16 code units, as utf16Length measures them.
constexpr std::size_t kReminderDescriptionLength = 500;

std::string localized(const char* key, const char* defaultText) {
  auto bundle = platform::Bundle::mainBundle();
  // With no main bundle the built-in default is returned unchanged, so callers still get text.
  return bundle ? bundle->localizedString(key, defaultText) : std::string(defaultText);
}

// A table's format filled with the arguments; the built-in format when the table's does not fit.
template <class... Args>
std::string formatted(const char* key, const char* defaultFormat, const Args&... args) {
  // When neither format accepts the arguments, the result is the empty string rather than an
  // error.
  return platform::formatWithFallback(localized(key, defaultFormat), defaultFormat, args...).value_or(std::string());
}

// A null item and an item without text both read as empty, so callers test emptiness with one
// check.
std::string textOf(const std::shared_ptr<NTRListItem>& item) { return item ? item->text().value_or("") : ""; }

std::string firstItemText(const NTRTopLevelNode& node) {
  const auto items = node.listItems();
  // Only the first item counts as a note's text; a note with no items gives the empty string.
  return items.empty() ? std::string() : textOf(items.front());
}

bool isType(const NTRTopLevelNode& node, const char* type) { return node.type() == type; }

}  // namespace

AttributedString NTRNodeDescriptionUtil::fullBodyDescriptionForNode(const Node& node,
                                                                    const std::shared_ptr<NTRAccount>& account) {
  AttributedString body;
  // A null node or a node of any other type leaves `body` empty, so it reaches the empty-node word
  // below.
  if (node && isType(*node, kNodeTypeNote)) {
    body = fullBodyDescriptionForNote(node);
  } else if (node && isType(*node, kNodeTypeList)) {
    body = fullBodyDescriptionForList(node, account);
  }
  // This also covers a note whose first item is blank and a list whose items are all deleted or
  // textless.
  if (body.length() == 0) return AttributedString(descriptionForEmptyNode(node));
  return body;
}

AttributedString NTRNodeDescriptionUtil::fullBodyDescriptionForNote(const Node& node) {
  return AttributedString(node ? firstItemText(*node) : std::string());
}

AttributedString NTRNodeDescriptionUtil::fullBodyDescriptionForList(const Node& node,
                                                                    const std::shared_ptr<NTRAccount>& account) {
  AttributedString result;
  if (!node) return result;
  // A null account makes this false, so checked items then move to the end as if the policy were
  // not "DEFAULT".
  const bool keepsCheckedInPlace = account && account->listSettingsCheckedItemsPolicy() == "DEFAULT";
  std::vector<std::shared_ptr<NTRListItem>> shown, checkedAtEnd;
  for (const auto& item : node->listItems()) {
    // Deleted and textless items are dropped before grouping, so they get no separator and are not
    // counted.
    if (!item || item->isNodeDeleted() || textOf(item).empty()) continue;
    if (!keepsCheckedInPlace && item->checked().value_or(false)) {
      checkedAtEnd.push_back(item);
    } else {
      shown.push_back(item);
    }
  }
  // Each group keeps the stored order; with checked items moved, A (checked), B, C give B, C, A.
  shown.insert(shown.end(), checkedAtEnd.begin(), checkedAtEnd.end());

  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i > 0) result.append(AttributedString(kNTRListItemSeparator));
    platform::ui::TextAttributes style;
    // Checked items are struck through in both placements; only their position depends on the
    // policy.
    if (shown[i]->checked().value_or(false)) style.strikethrough = true;
    result.append(AttributedString(textOf(shown[i]), style));
  }
  return result;
}

std::string NTRNodeDescriptionUtil::descriptionForEmptyNode(const Node& node) {
  bool image = false, audio = false;
  if (node) {
    for (const auto& blob : node->blobs()) {
      if (!blob) continue;
      const auto type = blob->blobType();
      image = image || type == kBlobTypeImage;
      audio = audio || type == kBlobTypeAudio;
      // Once both kinds are found, later blobs cannot change the answer, and image wins over audio
      // below.
      if (image && audio) break;
    }
  }
  if (image) return photoNote();
  if (audio) return audioNote();
  return blankNote();
}

std::string NTRNodeDescriptionUtil::blankNote() { return localized("BLANK_NOTE", "Blank note"); }
std::string NTRNodeDescriptionUtil::photoNote() { return localized("PHOTO_NOTE", "Photo note"); }
std::string NTRNodeDescriptionUtil::audioNote() { return localized("AUDIO_NOTE", "Audio note"); }

std::string NTRNodeDescriptionUtil::reminderDescriptionForNode(const Node& node) {
  const std::string title = node ? node->title().value_or("") : "";
  // A title at or over the limit leaves no room for a body. Exactly 500 units are kept as they
  // are; a longer title becomes 497 units plus "..." with the built-in mark.
  if (platform::utf16Length(title) >= kReminderDescriptionLength) return truncateString(title, kReminderDescriptionLength);

  // The node counts as empty when it is null, a note without first-item text, a list with no items
  // at all (deleted or checked ones still count), or any other type.
  const bool empty = !node || (isType(*node, kNodeTypeNote) && firstItemText(*node).empty()) ||
                     (isType(*node, kNodeTypeList) && node->listItems().empty()) ||
                     (!isType(*node, kNodeTypeNote) && !isType(*node, kNodeTypeList));
  // Only a node with no title gets the blob word here; a titled one falls through and shows its
  // title.
  if (title.empty() && empty) return truncateString(descriptionForEmptyNode(node), kReminderDescriptionLength);

  std::size_t budget = kReminderDescriptionLength;
  if (!title.empty()) {
    // Measuring with an empty body gives the cost of the title plus the joiner: "Shop" in "%@ -
    // %@" costs 7, leaving a budget of 493.
    const std::size_t frame = platform::utf16Length(concatenateTitle(title, ""));
    // A frame at or above 500 gives a budget of zero instead of wrapping the unsigned subtraction.
    budget = frame < budget ? budget - frame : 0;
  }
  const std::string body = reminderBodyDescriptionForNode(node, budget);
  // An empty body returns the title alone, without a dangling joiner.
  if (!title.empty()) return body.empty() ? title : concatenateTitle(title, body);
  // With no title the body has all 500 units; an empty body, such as a list whose items are all
  // checked, falls back to the blob word.
  return body.empty() ? truncateString(descriptionForEmptyNode(node), budget) : body;
}

std::string NTRNodeDescriptionUtil::reminderBodyDescriptionForNode(const Node& node, std::size_t truncatedToLength) {
  if (!node) return "";
  if (isType(*node, kNodeTypeNote)) return truncateString(firstItemText(*node), truncatedToLength);
  if (isType(*node, kNodeTypeList)) return reminderBodyDescriptionForList(node, truncatedToLength);
  return "";
}

std::string NTRNodeDescriptionUtil::reminderBodyDescriptionForList(const Node& node, std::size_t truncatedToLength) {
  PLATFORM_ASSERT(node && isType(*node, kNodeTypeList), "The node is not of list type.");
  const auto items = node->listItems();
  std::string joined, fitted;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    // This counts every later item, including deleted, checked and textless ones that the loop
    // will skip.
    const std::size_t remaining = items.size() - i - 1;
    const std::string text = textOf(item);
    if (text.empty() || item->isNodeDeleted() || item->checked().value_or(false)) continue;
    const std::string next = joined.empty() ? text : appendListItemText(text, joined);
    std::string candidate = next;
    if (remaining > 0)
      candidate = appendListItemText(moreListItemsString(static_cast<std::int64_t>(remaining)), next);
    // At the first item that does not fit, the last candidate that did fit is returned with its
    // tail. If even the first item does not fit, the result is empty.
    if (platform::utf16Length(candidate) > truncatedToLength) return fitted;
    joined = next;
    fitted = candidate;
  }
  // Reaching the end means every item fitted, so the joined text is returned without a tail.
  return joined;
}

std::string NTRNodeDescriptionUtil::concatenateTitle(const std::string& title, const std::string& withBody) {
  return formatted("TITLE_WITH_BODY", "%@ - %@", title, withBody);
}

std::string NTRNodeDescriptionUtil::appendListItemText(const std::string& itemText, const std::string& toExistingList) {
  return formatted("LIST_ITEM_APPEND", "%@  \u00B7  %@", toExistingList, itemText);
}

std::string NTRNodeDescriptionUtil::moreListItemsString(std::int64_t count) {
  return formatted("MORE_LIST_ITEMS", "+%@ more", std::to_string(count));
}

std::string NTRNodeDescriptionUtil::truncateString(const std::optional<std::string>& text, std::size_t toLength) {
  if (!text || text->empty()) return "";
  if (platform::utf16Length(*text) <= toLength) return *text;
  // The mark's length is measured from the localized pattern with an empty argument; with the
  // built-in "%@..." it is 3.
  const std::size_t mark = platform::utf16Length(formatted("STRING_WITH_CONTINUATION", "%@...", std::string()));
  if (toLength < mark + 1) return "";
  // For example, 10 units cut to 8 keep a 5-unit prefix plus "...", which is exactly 8.
  return formatted("STRING_WITH_CONTINUATION", "%@...", platform::utf16Prefix(*text, toLength - mark));
}
