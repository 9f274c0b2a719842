// Compiling a sectioned array into sections: strings and headers open sections, footers close
// them, items fill the current one, elements of other kinds and other values are skipped.
#include <gtest/gtest.h>

#include "uikit/ContentViews/ZANSectionHeaderContentView.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"
#include "uikit/KorvelCollections/tests/KorvelTestSupport.h"

namespace {

using korvel_test::Row;

// "A:x,y|B:z" — each section as "<header title or ->:<items>/<footer>".
std::string shape(const KRVCollectionViewModel& model,
                  const std::map<const ZANContentViewObject*, std::string>& names) {
  // Renders the model for comparison. A header with a title prints the title, or "?" without one.
  // Any other header prints its name from the map, and a missing header prints "-". Every item and
  // footer must appear in names, or at() throws.
  std::string text;
  for (int s = 0; s < model.numberOfSections(); ++s) {
    if (s) text += "|";
    const auto header = model.headerInSection(s);
    if (!header) {
      text += "-";
    } else if (auto* title = dynamic_cast<ZANSectionHeaderContentViewObject*>(header.get())) {
      text += title->title().value_or("?");
    } else {
      text += names.at(header.get());
    }
    text += ":";
    // itemsInSection is dereferenced without a check, which holds only for sections inside the
    // model.
    const auto* items = model.itemsInSection(s);
    for (std::size_t i = 0; i < items->size(); ++i) text += (i ? "," : "") + names.at((*items)[i].get());
    if (const auto footer = model.footerInSection(s)) text += "/" + names.at(footer.get());
  }
  return text;
}

// A string opens a section headed by it, and an empty string opens one without a header. A header
// object opens a section, and a footer ends the current one, so a later item starts a new one.
// Kind 5 and a plain number add nothing.
TEST(KRVCollectionViewModelCompile, SectionedArraysBecomeSections) {
  const auto x = korvel_test::item(), y = korvel_test::item(), z = korvel_test::item();
  const auto f = korvel_test::footer(), h = korvel_test::header();
  // A Row with no element kind is placed as an item; the Row with kind 5 is skipped.
  const auto bare = std::make_shared<Row>();  // tells no element kind: an item
  const auto other = std::make_shared<Row>(5);
  const std::map<const ZANContentViewObject*, std::string> names = {
      {x.get(), "x"}, {y.get(), "y"}, {z.get(), "z"}, {f.get(), "f"}, {h.get(), "h"}, {bare.get(), "bare"}};
  using E = std::vector<KRVSectionedElement>;
  const struct {
    const char* name;
    E array;
    std::string expected;
  } cases[] = {
      {"strings head sections", E{std::string("A"), x, y, std::string("B"), z}, "A:x,y|B:z"},
      {"an item before the first string", E{x, std::string("A"), y}, "-:x|A:y"},
      {"two strings", E{std::string("A"), std::string("B")}, "A:|B:"},
      {"a trailing footer closes nothing", E{x, f}, "-:x/f"},
      {"a footer closes its section", E{x, f, y}, "-:x/f|-:y"},
      {"an empty string opens a bare section", E{std::string(""), x}, "-:x"},
      {"a string alone", E{std::string("A")}, "A:"},
      {"a header object opens a section", E{x, h, y}, "-:x|h:y"},
      {"no kind is an item; kind 5 and a number are skipped", E{bare, other, KRVSectionedElement::other(42), x}, "-:bare,x"},
      {"an empty array", E{}, ""},
  };
  // Each case compiles its array in the constructor, so the model starts already sectioned.
  for (const auto& c : cases) {
    KRVCollectionViewModel model(c.array, {});
    EXPECT_EQ(shape(model, names), c.expected) << c.name;
  }
}

// A string becomes a section header object whatever kind is asked for. An empty string parses to a
// result flagged isEmptyHeader, and a null object parses to nothing.
TEST(KRVCollectionViewModelCompile, AStringAskedForAnyKindIsAHeader) {
  for (ZANContentViewElementKind kind : {kZANContentViewElementKindItem, kZANContentViewElementKindFooter}) {
    const auto parsed = KRVCollectionViewModel::parseElementOfKind(kind, KRVSectionedElement(std::string("T")));
    ASSERT_TRUE(parsed);
    EXPECT_NE(dynamic_cast<ZANSectionHeaderContentViewObject*>(parsed->object.get()), nullptr);
  }
  const auto empty = KRVCollectionViewModel::parseElementOfKind(kZANContentViewElementKindItem,
                                                                 KRVSectionedElement(std::string()));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->isEmptyHeader);
  EXPECT_FALSE(KRVCollectionViewModel::parseElementOfKind(kZANContentViewElementKindHeader,
                                                         KRVSectionedElement(std::shared_ptr<ZANContentViewObject>())));
}

}  // namespace
