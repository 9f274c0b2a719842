// The account selector's list over appearance x remove mode x sign-in required x number of accounts
// x selection mode, with where a tap on each row goes.
#include <gtest/gtest.h>

#include "SSOAuth/Interface/tests/SSOAccountSelectorFixture.h"

namespace {

using platform::ui::IndexPath;
using ssoui_test::RecordingOwner;

struct Mode {
  const char* name;
  std::int64_t appearance;
  bool removing;
  bool multiple;
  // Remove mode followed by a refresh, which builds the list anew.
  bool rebuilt = false;
};

class SSOAccountSelectorLayoutTest : public ssoui_test::SelectorTest {
 protected:
  std::shared_ptr<SSOAccountSelectorViewController> make(const std::shared_ptr<SSOService>& service, const Mode& mode,
                                                         bool requiresSignIn) {
    const auto accounts = service->identitiesSortedForDisplay();
    const ssoui_test::Identity chosen = accounts.empty() ? nullptr : accounts.front();
    const std::vector<ssoui_test::Identity> selected = accounts.empty() ? std::vector<ssoui_test::Identity>{}
                                                                        : std::vector<ssoui_test::Identity>{chosen};
    std::shared_ptr<SSOAccountSelectorViewController> selector;
    if (mode.multiple) {
      selector = SSOAccountSelectorViewController::makeForMultipleSelection(service, true, 30, requiresSignIn, std::nullopt,
                                                                            selected, owner_);
    } else if (mode.appearance == kSSOAccountSelectorAppearanceBottomSheet) {
      selector = SSOAccountSelectorViewController::make(service, requiresSignIn, chosen, owner_);
    } else {
      selector = SSOAccountSelectorViewController::make(service, true, true, 30, requiresSignIn, std::nullopt, chosen, owner_);
    }
    show(selector);
    if (mode.removing) {
      selector->toggleRemove();
      settle();
    }
    if (mode.rebuilt) {
      selector->refreshProfiles();
      settle();
    }
    return selector;
  }
};

// What the list holds, from the layout rules: appearance 0 lists the add row after the accounts
// (not in remove mode) and the sign-out row in a section of its own, which entering remove mode
// takes out until the next rebuild; appearance 1 puts the add and manage rows in their own section;
// a section with no rows does not exist.
std::string expectedLayout(const Mode& mode, bool requiresSignIn, std::size_t accounts) {
  std::vector<std::string> sections;
  const std::string rows(accounts, 'A');
  if (mode.appearance == kSSOAccountSelectorAppearanceNavigation) {
    sections.push_back(rows + (mode.removing ? "" : "+"));
  } else {
    sections.push_back(rows);
    sections.push_back("+M");
  }
  if (!requiresSignIn && (!mode.removing || mode.rebuilt)) sections.push_back("S");
  std::string text;
  for (const auto& section : sections) {
    if (section.empty()) continue;
    text += (text.empty() ? "" : " | ") + section;
  }
  return text;
}

// What a tap on a row reports, for a list whose first account is the chosen (or selected) one.
std::string expectedTap(const Mode& mode, char row, std::size_t accountIndex, IndexPath path, std::size_t accounts) {
  switch (row) {
    case 'A':
      if (mode.removing || mode.multiple) return "";
      return accountIndex == 0 ? "cancel ada" : std::string("switch ada to ") + (accountIndex == 1 ? "ben" : "cleo");
    case '+':
      return "add (" + std::to_string(path.section) + "," + std::to_string(path.item()) + ")";
    case 'M':
      return "manage";
    default:
      if (mode.multiple) return accounts ? "selection [ada] to [ada]" : "selection [] to []";
      return accounts ? "switch ada to none" : "cancel none";
  }
}

TEST_F(SSOAccountSelectorLayoutTest, EveryLayoutAndWhereItsTapsGo) {
  const Mode modes[] = {
      {"pushed, single", kSSOAccountSelectorAppearanceNavigation, false, false},
      {"pushed, single, remove mode", kSSOAccountSelectorAppearanceNavigation, true, false},
      {"bottom sheet", kSSOAccountSelectorAppearanceBottomSheet, false, false},
      {"pushed, multiple", kSSOAccountSelectorAppearanceNavigation, false, true},
      {"pushed, multiple, remove mode", kSSOAccountSelectorAppearanceNavigation, true, true},
      {"pushed, single, remove mode after a refresh", kSSOAccountSelectorAppearanceNavigation, true, false, true},
  };
  for (std::size_t accounts : {0u, 1u, 3u}) {
    const auto service = serviceWith(accounts);
    for (const auto& mode : modes) {
      for (bool requiresSignIn : {false, true}) {
        const std::string name = std::string(mode.name) + ", " + std::to_string(accounts) + " accounts" +
                                 (requiresSignIn ? ", sign-in required" : "");
        SCOPED_TRACE(name);
        // Remove mode needs an account to remove.
        if (mode.removing && accounts == 0) continue;
        auto selector = make(service, mode, requiresSignIn);
        const std::string rows = layout(*selector);
        ASSERT_EQ(rows, expectedLayout(mode, requiresSignIn, accounts));
        EXPECT_EQ(selector->isRemoving(), mode.removing);

        // Each row tapped on a fresh selector.
        int section = 0, item = 0;
        std::size_t accountIndex = 0;
        for (char row : rows) {
          if (row == ' ' || row == '|') {
            if (row == '|') ++section, item = 0;
            continue;
          }
          const IndexPath path = IndexPath::forItem(item++, section);
          SCOPED_TRACE(std::string("tap ") + row + " at " + std::to_string(path.section) + "," + std::to_string(path.item()));
          auto tapped = make(service, mode, requiresSignIn);
          owner_->log.clear();
          tapped->collectionView()->tapItemAtIndexPath(path);
          settle();
          const std::string expected = expectedTap(mode, row, accountIndex, path, accounts);
          EXPECT_EQ(owner_->log, expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
          if (row == 'A' && mode.multiple && !mode.removing) {
            EXPECT_EQ(RecordingOwner::names(tapped->selectedIdentities()),
                      accountIndex == 0 ? "[]" : std::string("[ada ") + (accountIndex == 1 ? "ben]" : "cleo]"));
          }
          if (row == 'A') ++accountIndex;
        }
      }
    }
  }
}

}  // namespace
