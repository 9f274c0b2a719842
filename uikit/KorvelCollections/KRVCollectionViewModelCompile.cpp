// Building a collection model from one flat sectioned array: strings and header objects open
// sections, footers close them, items fill the current one, anything else is skipped.
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"

#include "uikit/ContentViews/ZANSectionHeaderContentView.h"

std::optional<KRVParsedElement> KRVCollectionViewModel::parseElementOfKind(ZANContentViewElementKind kind,
                                                                          const KRVSectionedElement& element) {
  if (const auto* text = element.text()) {
    // A string is a header whatever kind is asked.
    if (text->empty()) return KRVParsedElement{nullptr, true};
    return KRVParsedElement{ZANTextContentViewObject::objectWithTitle<ZANSectionHeaderContentViewObject>(*text, {}), false};
  }
  const auto* object = element.object();
  if (!object || !*object) return std::nullopt;
  const auto told = (*object)->elementKind();
  if ((told && *told == kind) || (!told && kind == kZANContentViewElementKindItem)) return KRVParsedElement{*object, false};
  return std::nullopt;
}

void KRVCollectionViewModel::compileDataWithSectionedArray(const std::vector<KRVSectionedElement>& sectionedArray) {
  if (sectionedArray.empty()) return;
  // The current section is always the last one.
  addSectionModelObject();
  int current = 0;
  const auto* lastObject = sectionedArray.back().object();
  for (const auto& element : sectionedArray) {
    if (auto header = parseElementOfKind(kZANContentViewElementKindHeader, element)) {
      // An empty current section is reused; a filled one is closed.
      if (!isSectionEmptyAtSection(current)) {
        addSectionModelObject();
        ++current;
      }
      if (!header->isEmptyHeader) setHeader(header->object, current);
    } else if (auto item = parseElementOfKind(kZANContentViewElementKindItem, element)) {
      addItem(item->object, current, false);
    } else if (auto footer = parseElementOfKind(kZANContentViewElementKindFooter, element)) {
      setFooter(footer->object, current);
      // A footer closes its section, unless it is the last element.
      if (!(lastObject && *lastObject == footer->object)) {
        addSectionModelObject();
        ++current;
      }
    }
  }
}
