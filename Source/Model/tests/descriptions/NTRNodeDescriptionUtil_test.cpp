// The widget's body texts of notes and lists, and the bounded reminder texts.
#include "Source/Model/NTRNodeDescriptionUtil.h"

#include <gtest/gtest.h>

#include "Source/Model/NTRAccount.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Model/tests/NTRTestSupport.h"

namespace {

using platform::ui::AttributedString;
using Util = NTRNodeDescriptionUtil;

// One list item to build: its text, whether it is checked, and whether it is given a deletion
// time.
struct Item {
  std::string text;
  bool checked = false;
  bool deleted = false;
};

// Each test gets a fresh store from SetUp, and node() and account() insert their objects into that
// store's parent context, so objects never carry over between tests.
class NodeDescriptionTest : public ntr_test::NTRStoreTest {
 protected:
  void SetUp() override {
    store_ = makeStore();
    context_ = store_->parentContext();
  }

  // Builds a top-level node of the given type with the items in the given order and one blob per
  // listed blob type. Sort values count down from 1000, so the first item gets 1000 and the second
  // 999.
  std::shared_ptr<NTRTopLevelNode> node(const char* type, const std::vector<Item>& items,
                                        const std::vector<const char*>& blobTypes = {}) {
    auto out = context_->insertNewObject<NTRTopLevelNode>("TopLevelNode");
    out->setType(std::string(type));
    std::int64_t sortValue = 1000;
    for (const auto& i : items) {
      auto item = context_->insertNewObject<NTRListItem>("ListItem");
      item->setText(i.text);
      item->setChecked(i.checked);
      item->setSortValue(sortValue--);
      // A deleted item keeps its text and checked flag; only the deletion time, 100 seconds after
      // the epoch, marks it.
      if (i.deleted) item->setTimeDeleted(platform::Date::fromSecondsSince1970(100));
      out->addListItem(item);
    }
    for (const char* type : blobTypes) {
      auto blob = context_->insertNewObject<NTRBlob>("Blob");
      blob->setBlobType(std::string(type));
      out->addBlob(blob);
    }
    return out;
  }

  // An account whose checked-items policy is the given text; std::nullopt leaves the policy unset.
  std::shared_ptr<NTRAccount> account(std::optional<std::string> policy) {
    auto out = context_->insertNewObject<NTRAccount>("Account");
    out->setListSettingsCheckedItemsPolicy(std::move(policy));
    return out;
  }

  // The UTF-16 ranges of the text that are struck through, as "from-to".
  static std::vector<std::string> struck(const AttributedString& text) {
    std::vector<std::string> ranges;
    // Walks every run of the whole text; a run with no strikethrough attribute counts as not
    // struck.
    text.enumerateRuns({0, text.length()}, [&](const platform::ui::TextAttributes& a, platform::ui::TextRange r, bool&) {
      if (a.strikethrough.value_or(false)) ranges.push_back(std::to_string(r.location) + "-" + std::to_string(r.end()));
    });
    return ranges;
  }

  std::shared_ptr<NTRStoreManager> store_;
  std::shared_ptr<platform::ManagedObjectContext> context_;
};

// A note shows only its first item's text, and a checked first item is still not struck through.
TEST_F(NodeDescriptionTest, ANoteShowsItsFirstItemUnstyled) {
  auto body = Util::fullBodyDescriptionForNode(node(kNodeTypeNote, {{"Buy milk", true}, {"second"}}), nullptr);
  EXPECT_EQ(body.string(), "Buy milk");
  EXPECT_TRUE(struck(body).empty());
}

// An empty note and a note whose only item is empty both read "Blank note". A photo wins over
// audio, and a blob type without a word of its own, here "DRAWING", names nothing. A list whose
// live text is empty falls back to its photo, and a type that is neither note nor list reads
// "Blank note" even with text.
TEST_F(NodeDescriptionTest, ANoteWithoutTextIsNamedByItsMedia) {
  struct Case {
    const char* type;
    std::vector<Item> items;
    std::vector<const char*> blobs;
    std::string word;
  } cases[] = {
      {kNodeTypeNote, {}, {}, "Blank note"},
      {kNodeTypeNote, {{""}}, {}, "Blank note"},
      {kNodeTypeNote, {}, {kBlobTypeAudio, kBlobTypeImage}, "Photo note"},
      {kNodeTypeNote, {}, {kBlobTypeAudio}, "Audio note"},
      {kNodeTypeNote, {}, {"DRAWING"}, "Blank note"},
      {kNodeTypeList, {{"", false}, {"gone", false, true}}, {kBlobTypeImage}, "Photo note"},
      {"LIST_ITEM", {{"text"}}, {}, "Blank note"},  // neither a note nor a list
  };
  for (const auto& c : cases) {
    auto body = Util::fullBodyDescriptionForNode(node(c.type, c.items, c.blobs), nullptr);
    EXPECT_EQ(body.string(), c.word) << c.type;
    EXPECT_TRUE(struck(body).empty());
  }
}

// The separator is two spaces, a middle dot and two spaces: 5 units. In the moved order, "b" plus
// a separator plus "c" plus a separator is 1 + 5 + 1 + 5 = 12 units, so "a" spans units 12-13.
// Only "DEFAULT" keeps checked items in place. "GRAVEYARD", an unset policy and a missing account
// all move them to the end.
TEST_F(NodeDescriptionTest, ListItemsJoinOnOneLineWithCheckedOnesStruckThrough) {
  const std::string dot = "  \u00B7  ";
  struct Case {
    std::optional<std::string> policy;
    bool withAccount;
    std::string text;
    std::vector<std::string> struck;
  } cases[] = {
      // a b c in place; "a" is units 0-1.
      {"DEFAULT", true, "a" + dot + "b" + dot + "c", {"0-1"}},
      // Checked items go to the end: b c a, "a" at units 12-13; the separators stay unstyled.
      {"GRAVEYARD", true, "b" + dot + "c" + dot + "a", {"12-13"}},
      {std::nullopt, true, "b" + dot + "c" + dot + "a", {"12-13"}},
      {"DEFAULT", false, "b" + dot + "c" + dot + "a", {"12-13"}},
  };
  for (const auto& c : cases) {
    // The same five items each time: a checked "a", an empty item and a deleted "x" that never
    // appear, and "b" and "c".
    auto list = node(kNodeTypeList, {{"a", true}, {"b"}, {"", false}, {"x", false, true}, {"c"}});
    auto body = Util::fullBodyDescriptionForNode(list, c.withAccount ? account(c.policy) : nullptr);
    EXPECT_EQ(body.string(), c.text) << c.policy.value_or("(none)");
    EXPECT_EQ(struck(body), c.struck) << c.policy.value_or("(none)");
  }
}

// The mark takes 3 units, so a length of 8 keeps 5 units. A length of 3 leaves no room for text
// and gives an empty result, not a bare mark. Texts already within the length come back whole, and
// absent or empty text gives "".
TEST_F(NodeDescriptionTest, TextsAreCutToALengthWithAContinuationMark) {
  struct Case {
    std::optional<std::string> text;
    std::size_t length;
    std::string cut;
  } cases[] = {
      {"abcdefghij", 8, "abcde..."},
      {"abcdefghij", 4, "a..."},
      {"abcdefghij", 3, ""},
      {"abcdefghij", 10, "abcdefghij"},
      {"abcdefghij", 50, "abcdefghij"},
      {std::nullopt, 5, ""},
      {"", 5, ""},
      // U+1F600 is two UTF-16 units: a cut inside the pair moves back before it.
      {"ab\U0001F600cdefgh", 6, "ab..."},
      {"ab\U0001F600cdefgh", 7, "ab\U0001F600..."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Util::truncateString(c.text, c.length), c.cut) << c.text.value_or("(none)") << " " << c.length;
}

TEST_F(NodeDescriptionTest, AListReminderShowsTheUncheckedItemsThatFit) {
  const std::string dot = "  \u00B7  ";
  auto list = node(kNodeTypeList, {{"a"}, {"b"}, {"c"}});
  // With room for everything, the unchecked items are joined with no count.
  EXPECT_EQ(Util::reminderBodyDescriptionForList(list, 100), "a" + dot + "b" + dot + "c");
  // "a  ·  +2 more" is 13 units; the next candidate, "a  ·  b  ·  +1 more", is 19.
  EXPECT_EQ(Util::reminderBodyDescriptionForList(list, 13), "a" + dot + "+2 more");
  // The shortest candidate, one item plus "+2 more", needs 13 units, so a limit of 12 gives an
  // empty text rather than a bare count.
  EXPECT_EQ(Util::reminderBodyDescriptionForList(list, 12), "");
  // Checked, deleted and empty items are skipped but counted among the remaining ones.
  auto mixed = node(kNodeTypeList, {{"a", true}, {"b"}, {"", false}, {"c", false, true}});
  // When the walk ends without stopping, the joined text stands alone, without a tail.
  EXPECT_EQ(Util::reminderBodyDescriptionForList(mixed, 100), "b");
  // Even at 13 units, "b" is the only item shown and nothing follows it, because no item was left
  // out for lack of room.
  EXPECT_EQ(Util::reminderBodyDescriptionForList(mixed, 13), "b");
  // A list without items gives an empty reminder.
  EXPECT_EQ(Util::reminderBodyDescriptionForList(node(kNodeTypeList, {}), 100), "");
}

TEST_F(NodeDescriptionTest, AReminderJoinsTitleAndBodyWithin500Units) {
  auto titled = node(kNodeTypeNote, {{"Milk"}});
  titled->setTitle(std::string("Shopping"));
  EXPECT_EQ(Util::reminderDescriptionForNode(titled), "Shopping - Milk");

  auto titleOnly = node(kNodeTypeNote, {});
  titleOnly->setTitle(std::string("Shopping"));
  EXPECT_EQ(Util::reminderDescriptionForNode(titleOnly), "Shopping");

  EXPECT_EQ(Util::reminderDescriptionForNode(node(kNodeTypeNote, {}, {kBlobTypeAudio})), "Audio note");

  auto longTitle = node(kNodeTypeNote, {{"body"}});
  longTitle->setTitle(std::string(600, 't'));
  // A title over 500 units is cut to 497 plus "...", which leaves no room for the body.
  EXPECT_EQ(Util::reminderDescriptionForNode(longTitle), std::string(497, 't') + "...");

  // The body gets what the title and " - " leave of 500.
  auto longBody = node(kNodeTypeNote, {{std::string(600, 'b')}});
  longBody->setTitle(std::string("T"));
  const auto text = Util::reminderDescriptionForNode(longBody);
  EXPECT_EQ(text.size(), 500u);
  // "T - " is 4 units, so the body gets 496: 493 'b' plus the 3-unit mark, 500 in all.
  EXPECT_EQ(text, "T - " + std::string(493, 'b') + "...");
}

TEST_F(NodeDescriptionTest, ANodeThatIsNotAListCannotGiveAListReminder) {
  // Asking for a list reminder from a note stops the process with this message.
  EXPECT_DEATH(Util::reminderBodyDescriptionForList(node(kNodeTypeNote, {{"a"}}), 10), "The node is not of list type.");
}

}  // namespace
