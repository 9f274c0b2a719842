// The compose sheet base: Post and Cancel end the request as the platform's sheet does, the
// subclass's validity enables Post, configuration rows follow their items and run their tap
// handlers, configuration controllers push and pop inside the card, and the title stands in the bar.
#include <gtest/gtest.h>

#include "platform/dispatch/run_main_loop.h"
#include "platform/ext/compose/compose_service_view_controller.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/window/window.h"

namespace {

using platform::ComposeServiceViewController;
using platform::ComposeSheetConfigurationItem;

// Accepts text of at most five characters, so typing a sixth disables Post. items is what
// configurationItems hands the sheet.
class TestSheet : public ComposeServiceViewController {
 public:
  std::vector<std::shared_ptr<ComposeSheetConfigurationItem>> configurationItems() override { return items; }
  bool isContentValid() override { return contentText().size() <= 5; }

  std::vector<std::shared_ptr<ComposeSheetConfigurationItem>> items;
};

class ComposeSheetTest : public ::testing::Test {
 protected:
  // The item starts pending, so its row first shows the ellipsis, and its tap handler counts taps
  // in taps_. Showing the sheet in a laid-out key window loads its view and runs viewDidLoad.
  void SetUp() override {
    sheet_ = std::make_shared<TestSheet>();
    context_ = std::make_shared<platform::ExtensionContext>();
    sheet_->setExtensionContext(context_);
    auto item = std::make_shared<ComposeSheetConfigurationItem>();
    item->setTitle(std::string("Account"));
    item->setValuePending(true);
    item->setTapHandler([this] { ++taps_; });
    sheet_->items = {item};
    window_ = std::make_shared<platform::ui::Window>(platform::ui::Rect(0, 0, 375, 667));
    window_->setRootViewController(sheet_);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
  }
  // Removing the root controller takes the sheet out of the window before the next test.
  void TearDown() override { window_->setRootViewController(nullptr); }

  // Lays the table out before asking for the cell at section 0, row `index`.
  std::shared_ptr<platform::ui::TableViewCell> row(int index) {
    sheet_->configurationTable()->layoutIfNeeded();
    return sheet_->configurationTable()->cellForRowAtIndexPath({0, index});
  }

  std::shared_ptr<TestSheet> sheet_;
  std::shared_ptr<platform::ExtensionContext> context_;
  std::shared_ptr<platform::ui::Window> window_;
  int taps_ = 0;
};

TEST_F(ComposeSheetTest, PostCompletesTheRequestWithNoItemsAndCancelCancelsItAsTheUsersChoice) {
  ASSERT_TRUE(sheet_->postButton()->sendAction());
  EXPECT_EQ(context_->requestState(), platform::RequestState::Completed);
  EXPECT_TRUE(context_->returnedItems().empty());

  // A second sheet with its own context is needed because the first request has already completed.
  // Loading its view is enough to create the Cancel button.
  auto other = std::make_shared<TestSheet>();
  auto context = std::make_shared<platform::ExtensionContext>();
  other->setExtensionContext(context);
  other->loadViewIfNeeded();
  ASSERT_TRUE(other->cancelButton()->sendAction());
  ASSERT_EQ(context->requestState(), platform::RequestState::Cancelled);
  EXPECT_EQ(context->cancellationError()->domain(), platform::kComposeSheetErrorDomain);
  EXPECT_EQ(context->cancellationError()->code(), platform::kComposeSheetUserCancelledError);
}

TEST_F(ComposeSheetTest, TypingPastWhatTheSubclassAcceptsDisablesPost) {
  auto text = sheet_->textView();
  ASSERT_TRUE(text->becomeFirstResponder());
  // "12345" is exactly five characters and still valid; adding "6" makes six.
  ASSERT_TRUE(text->insertText("12345"));
  EXPECT_TRUE(sheet_->postButton()->isEnabled());
  ASSERT_TRUE(text->insertText("6"));
  EXPECT_FALSE(sheet_->postButton()->isEnabled());
  ASSERT_TRUE(text->deleteBackward());
  EXPECT_TRUE(sheet_->postButton()->isEnabled());
}

TEST_F(ComposeSheetTest, ARowFollowsItsItemAndATapRunsItsHandler) {
  auto cell = row(0);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->textLabel()->text(), "Account");
  // Pending: an ellipsis stands where the value will be.
  EXPECT_EQ(cell->detailTextLabel()->text(), "\u2026");
  // Each setter calls the item's observer, which reloads the table, so a freshly fetched row shows
  // the new value.
  sheet_->items[0]->setValue(std::string("ada@example.com"));
  sheet_->items[0]->setValuePending(false);
  EXPECT_EQ(row(0)->detailTextLabel()->text(), "ada@example.com");

  // Selecting the row runs the item's tap handler once through tapConfigurationItem.
  sheet_->didSelectRowAtIndexPath(*sheet_->configurationTable(), {0, 0});
  EXPECT_EQ(taps_, 1);
  // Index 3 is past the single item, so nothing runs and taps_ stays at 1.
  EXPECT_FALSE(sheet_->tapConfigurationItem(3));
  EXPECT_EQ(taps_, 1);
}

TEST_F(ComposeSheetTest, AConfigurationControllerIsPushedInsideTheCardAndPoppedBack) {
  auto pushed = std::make_shared<platform::ui::ViewController>();
  sheet_->pushConfigurationViewController(pushed);
  auto navigation = sheet_->sheetNavigationController();
  // The push is animated, so the main loop runs until the pushed controller is on top and no
  // transition is under way.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return navigation->topViewController() == pushed && !navigation->transitionCoordinator(); }));
  EXPECT_TRUE(pushed->view()->isDescendant(*sheet_->cardView()));
  sheet_->popConfigurationViewController();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return navigation->viewControllers().size() == 1u && !navigation->transitionCoordinator(); }));
  // Popping at the sheet itself does nothing.
  sheet_->popConfigurationViewController();
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(ComposeSheetTest, TheSheetsTitleShowsInTheCardsBar) {
  // Setting the title after the view has loaded goes straight to the root content controller's
  // navigation item.
  sheet_->setTitle(std::string("Vell"));
  EXPECT_EQ(sheet_->sheetNavigationController()->viewControllers().front()->navigationItem()->title(), "Vell");
}

}  // namespace
