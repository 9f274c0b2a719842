// The switch row: its object's factories and defaults, where the switch sits, who is told of a
// toggle (the delegate when it takes it, else the block, never both; no one for a change by
// code), reuse in a cell, and what the row says to accessibility.
#include "uikit/Switch/ZANSwitchContentView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/tests/test_support.h"
#include "platform/ui/collection/collection_reusable_view.h"
#include "platform/ui/touch/tests/touch_fixtures.h"
#include "uikit/Core/internal/ZANRTLState.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::TouchSequence;

namespace {

// A delegate made with false answers false and records nothing, so the row falls back to the
// block. A delegate made with true records the element id and the new state, runs onCall, and
// answers true.
class RecordingSwitchDelegate : public ZANSwitchContentViewDelegate {
 public:
  explicit RecordingSwitchDelegate(bool answers) : answers_(answers) {}
  bool switchObjectDidUpdateSwitch(ZANSwitchContentViewObject& object, bool on) override {
    if (!answers_) return false;
    calls.push_back({object.elementID(), on});
    // onCall runs inside the delegate call itself. One test uses it to reuse the row while the
    // toggle is still being reported.
    if (onCall) onCall();
    return true;
  }
  std::vector<std::pair<std::int64_t, bool>> calls;
  std::function<void()> onCall;

 private:
  bool answers_;
};

class SwitchRowTest : public platform::ui::testing::TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    // The cell is 320 by 72 and placed at y = 40 in the window. All frame numbers below are in the
    // cell's content view.
    cell = std::make_shared<platform::ui::CollectionViewCell>(Rect{0, 40, 320, 72});
    window->addSubview(cell);
  }
  void TearDown() override {
    clock().advance(1);
    TouchTest::TearDown();
  }
  // Puts the object into the cell as a list host does: the cell's view is kept while the class
  // matches.
  std::shared_ptr<ZANSwitchContentView> show(const std::shared_ptr<ZANSwitchContentViewObject>& object) {
    const auto& cls = object->contentViewClass();
    // A new view is made only when there is none yet or when the object's class does not match it.
    // Otherwise the same row is updated, so tests can check reuse.
    if (!row || !cls.isClassOfView(*row)) {
      row = std::static_pointer_cast<ZANSwitchContentView>(cls.makeView(cell->contentView()->bounds()));
      cell->contentView()->addSubview(row);
    }
    row->updateViewWithObject(object);
    // Laying out here gives the switch and text their frames before the test reads them.
    window->layoutIfNeeded();
    return row;
  }
  // A tap on the switch, then the thumb's move to its end.
  void tapSwitch() {
    // {18, 13.5} is the centre of the 36 by 27 switch, converted to window coordinates for the
    // injected tap.
    const Point centre = row->switchControl()->convertPoint({18, 13.5}, nullptr);
    inject(TouchSequence::tap(centre, clock().now() + 0.01));
    // Advancing 0.3 s lets the thumb's move finish, which is when the toggle is reported.
    clock().advance(0.3);
  }

  std::shared_ptr<platform::ui::CollectionViewCell> cell;
  std::shared_ptr<ZANSwitchContentView> row;
  std::vector<std::tuple<std::int64_t, bool>> blockCalls;
  // Each block call is stored as a pair of element id and new state, for checks against the
  // expected tuple.
  ZANSwitchContentViewObject::SwitchBlock block = [this](ZANSwitchContentViewObject&, std::int64_t id, bool on) {
    blockCalls.emplace_back(id, on);
  };
};

TEST_F(SwitchRowTest, FactoriesSetTheTextsStateIdAndReceiver) {
  auto delegate = std::make_shared<RecordingSwitchDelegate>(true);
  auto withDelegate = ZANSwitchContentViewObject::switchObjectWithText("Sync", "Over Wi-Fi", true, 7, delegate);
  EXPECT_EQ(withDelegate->title(), "Sync");
  EXPECT_EQ(withDelegate->subtitle(), "Over Wi-Fi");
  EXPECT_EQ(withDelegate->image(), std::nullopt);
  EXPECT_TRUE(withDelegate->isOn());
  EXPECT_EQ(withDelegate->elementID(), 7);
  EXPECT_EQ(withDelegate->delegate(), delegate);
  EXPECT_TRUE(withDelegate->isSwitchEnabled());
  EXPECT_FALSE(withDelegate->shouldLayoutForRTL());
  // By default padding is 15 on every side, there is no image, the switch is enabled, and
  // right-to-left layout is off.
  EXPECT_EQ(withDelegate->padding(), (platform::ui::EdgeInsets{15, 15, 15, 15}));
  EXPECT_EQ(&withDelegate->contentViewClass(), &ZANSwitchContentView::viewClass());

  // The block factory leaves the subtitle empty and sets no delegate.
  auto withBlock = ZANSwitchContentViewObject::switchObjectWithText("Sync", false, 8, block);
  EXPECT_EQ(withBlock->subtitle(), std::nullopt);
  EXPECT_TRUE(static_cast<bool>(withBlock->switchBlock()));
  EXPECT_EQ(withBlock->delegate(), nullptr);

  auto red = KRVColorGroup::zantorRedColors();
  auto coloured = ZANSwitchContentViewObject::switchObjectWithTextColorGroup("Sync", red, true, 9, block);
  EXPECT_EQ(coloured->colorGroup(), red);
  EXPECT_EQ(coloured->elementID(), 9);
  auto colouredWithDetail =
      ZANSwitchContentViewObject::switchObjectWithTextColorGroup("Sync", "Detail", red, false, 10, delegate);
  EXPECT_EQ(colouredWithDetail->subtitle(), "Detail");
  EXPECT_EQ(colouredWithDetail->delegate(), delegate);

  // Disabling the object also disables its switch.
  coloured->setEnabled(false);
  EXPECT_FALSE(coloured->isEnabled());
  EXPECT_FALSE(coloured->isSwitchEnabled());
}

TEST_F(SwitchRowTest, TheSwitchSitsAtTheTrailingEdgeAndTheTextStopsBeforeIt) {
  auto object = ZANSwitchContentViewObject::switchObjectWithText("Sync", true, 1, block);
  show(object);
  // The switch ends 13 points before the trailing edge, at x = 320 - 36 - 13 = 271.
  EXPECT_EQ(row->switchControl()->frame(), (Rect{320 - 36 - 13, 22, 36, 27}));
  // The text starts after the 15 point left padding and stops 13 points before the switch, so its
  // width is 320 - 15 - 13 - 36 - 13 = 243. Its height is 72 less 15 at top and bottom, which is
  // 42.
  EXPECT_EQ(row->boundsForText(), (Rect{15, 15, 320 - 15 - 13 - 36 - 13, 42}));
  EXPECT_TRUE(row->switchControl()->isOn());

  // The height is the text row's at the width less the switch.
  auto longTitle = ZANSwitchContentViewObject::switchObjectWithText(
      "A long title that wraps over several lines in a narrow row", false, 2, block);
  longTitle->setNumberOfTextLines(0);
  const auto& cls = ZANSwitchContentView::viewClass();
  // At a width of 200, the text is measured at 200 - 36 - 15 - 13 = 136, plus 30 for the vertical
  // padding.
  EXPECT_EQ(cls.heightForObject(*longTitle, 200), cls.textHeightForObject(longTitle.get(), 200 - 36 - 15 - 13) + 30);
  // The height is more than one body2 line plus padding, which shows the long title wraps onto
  // several lines.
  EXPECT_GT(cls.heightForObject(*longTitle, 200), std::ceil(ZANTypography::body2Font().lineHeight()) + 30);
}

TEST_F(SwitchRowTest, ASwitchRowKeepsItsLayoutInARightToLeftInterface) {
  platform::test_support::ScopedEnvironment arabic{"VELL_LANGUAGE", std::string("ar")};
  // The RTL state is reset after the language is set, so the new language takes effect. The policy
  // value is used as given.
  ZANResetRTLStateForTesting();
  ZANSetRTLLayoutPolicy(1);
  show(ZANSwitchContentViewObject::switchObjectWithText("Sync", true, 1, block));
  // Even with an Arabic interface, an object that does not allow mirroring keeps the switch on the
  // right and the label at x = 15.
  EXPECT_EQ(row->switchControl()->frame().minX(), 320 - 36 - 13);
  EXPECT_EQ(row->textLabel()->frame().minX(), 15);

  // An object that allows mirroring gets it.
  auto mirrored = ZANSwitchContentViewObject::switchObjectWithText("Sync", true, 1, block);
  mirrored->setShouldLayoutForRTL(true);
  show(mirrored);
  // show() reuses the same row here, so the test asks for a new layout itself to apply the
  // mirrored object.
  row->setNeedsLayout();
  row->layoutIfNeeded();
  EXPECT_EQ(row->switchControl()->frame().minX(), 13);
  // The RTL state is reset again so later tests do not inherit the right-to-left setup.
  ZANResetRTLStateForTesting();
}

TEST_F(SwitchRowTest, AToggleTellsTheDelegateThatTakesItElseTheBlockNeverBoth) {
  auto answering = std::make_shared<RecordingSwitchDelegate>(true);
  auto declining = std::make_shared<RecordingSwitchDelegate>(false);
  auto expired = std::make_shared<RecordingSwitchDelegate>(true);
  struct Case {
    const char* name;
    std::shared_ptr<RecordingSwitchDelegate> delegate;
    bool withBlock;
    std::size_t delegateCalls, blockCallCount;
  } cases[] = {
      {"answering delegate", answering, true, 1, 0},
      {"declining delegate", declining, true, 0, 1},
      {"no delegate", nullptr, true, 0, 1},
      {"expired delegate", expired, true, 0, 1},
      {"neither", nullptr, false, 0, 0},
  };
  for (auto& c : cases) {
    blockCalls.clear();
    auto object = ZANSwitchContentViewObject::switchObjectWithText("Sync", false, 4, c.delegate);
    if (c.withBlock) object->setSwitchBlock(block);
    // The object's delegate becomes a weak pointer to a delegate whose only owner is a temporary,
    // so it is already gone when the tap comes. The block takes the call, and `expired` itself
    // records nothing.
    if (c.delegate == expired) {
      object->setDelegate(std::weak_ptr<RecordingSwitchDelegate>(std::make_shared<RecordingSwitchDelegate>(true)));
    }
    show(object);
    tapSwitch();
    // The object's state follows the switch whoever is told, even when no one is told at all.
    EXPECT_TRUE(object->isOn()) << c.name;  // the object follows in every case
    if (c.delegate) {
      EXPECT_EQ(c.delegate->calls.size(), c.delegateCalls) << c.name;
    }
    EXPECT_EQ(blockCalls.size(), c.blockCallCount) << c.name;
    if (!blockCalls.empty()) {
      EXPECT_EQ(blockCalls[0], std::make_tuple(std::int64_t{4}, true)) << c.name;
    }
  }
  // Across all five cases the answering delegate got exactly one call, with id 4 and state on.
  ASSERT_EQ(answering->calls.size(), 1u);
  EXPECT_EQ(answering->calls[0], std::make_pair(std::int64_t{4}, true));
}

TEST_F(SwitchRowTest, SettingTheStateByCodeTellsNoOne) {
  auto delegate = std::make_shared<RecordingSwitchDelegate>(true);
  auto object = ZANSwitchContentViewObject::switchObjectWithText("Sync", false, 1, delegate);
  object->setSwitchBlock(block);
  show(object);
  // When the row sets its state by code, both the object and the switch change, but neither the
  // delegate nor the block hears of it.
  row->setOn(true, true);
  clock().advance(0.3);
  EXPECT_TRUE(object->isOn());
  EXPECT_TRUE(row->switchControl()->isOn());
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_TRUE(blockCalls.empty());

  // Disabling the switch through the row also marks the object's switch as disabled.
  row->setSwitchEnabled(false);
  EXPECT_FALSE(object->isSwitchEnabled());
  tapSwitch();  // a disabled switch ignores the tap
  EXPECT_TRUE(object->isOn());
  EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(SwitchRowTest, AReusedRowShowsTheNewObjectAndForgetsTheOld) {
  auto first = ZANSwitchContentViewObject::switchObjectWithText("First", true, 1, block);
  first->setAccessibilityIdentifier("first");
  first->setSwitchEnabled(false);
  auto view = show(first);
  EXPECT_EQ(first->switchContentView(), view);
  EXPECT_FALSE(view->switchControl()->isEnabled());

  // Before reuse, the object refers to the row and the switch is disabled. prepareForReuse clears
  // the link both ways, removes the identifiers and label, and enables the switch again.
  view->prepareForReuse();
  EXPECT_EQ(first->switchContentView(), nullptr);
  EXPECT_EQ(view->object(), nullptr);
  EXPECT_EQ(view->accessibilityIdentifier(), std::nullopt);
  EXPECT_EQ(view->switchControl()->accessibilityIdentifier(), std::nullopt);
  EXPECT_EQ(view->switchControl()->accessibilityLabel(), std::nullopt);
  EXPECT_TRUE(view->switchControl()->isEnabled());

  auto second = ZANSwitchContentViewObject::switchObjectWithText("Second", false, 2, block);
  // The new object has the same class, so the same view comes back. Its colour group returns to
  // the default blue.
  EXPECT_EQ(show(second), view);  // the same view, reused
  EXPECT_EQ(second->switchContentView(), view);
  EXPECT_FALSE(view->switchControl()->isOn());
  EXPECT_EQ(view->switchControl()->colorGroup(), KRVColorGroup::zantorBlueColors());
  tapSwitch();
  EXPECT_TRUE(second->isOn());
  // The tap on the reused row toggles only the new object, and the block sees id 2.
  EXPECT_TRUE(first->isOn());  // untouched
  ASSERT_EQ(blockCalls.size(), 1u);
  EXPECT_EQ(std::get<0>(blockCalls[0]), 2);
}

TEST_F(SwitchRowTest, ADelegateThatReusesTheRowDuringTheCallLeavesTheObjectUpToDate) {
  auto delegate = std::make_shared<RecordingSwitchDelegate>(true);
  auto object = ZANSwitchContentViewObject::switchObjectWithText("Sync", false, 3, delegate);
  show(object);
  // The row is reused from inside the delegate's call. The object still ends up on, and the links
  // between row and object are cleared.
  delegate->onCall = [this] { row->prepareForReuse(); };  // a reload from inside the callback
  tapSwitch();
  EXPECT_TRUE(object->isOn());
  EXPECT_EQ(delegate->calls.size(), 1u);
  EXPECT_EQ(row->object(), nullptr);
  EXPECT_EQ(object->switchContentView(), nullptr);
}

TEST_F(SwitchRowTest, TheRowSpeaksForItsSwitch) {
  using namespace platform::ui;
  auto object = ZANSwitchContentViewObject::switchObjectWithText("Sync", "Over Wi-Fi", false, 1, block);
  object->setAccessibilityIdentifier("sync");
  show(object);
  EXPECT_EQ(row->accessibilityIdentifier(), "sync");
  // The switch's identifier is the row's identifier with "_switch" added. The row's label is the
  // title and subtitle joined by ", ".
  EXPECT_EQ(row->switchControl()->accessibilityIdentifier(), "sync_switch");
  EXPECT_EQ(row->switchControl()->accessibilityLabel(), "Sync");
  EXPECT_EQ(row->accessibilityLabel(), "Sync, Over Wi-Fi");
  EXPECT_EQ(row->accessibilityValue(), "Off");
  EXPECT_EQ(row->accessibilityHint(), "Double-tap to switch");
  // Unlike the switch on its own, the row does not carry the button trait.
  EXPECT_EQ(row->accessibilityTraits() & kAccessibilityTraitButton, 0u);
  const Rect onScreen = row->switchControl()->convertRectToScreen(row->switchControl()->bounds());
  // Activating the row through accessibility acts at the centre of the switch on screen.
  EXPECT_EQ(row->accessibilityActivationPoint(), onScreen.center());

  row->setOn(true, false);
  EXPECT_EQ(row->accessibilityValue(), "On");
  object->setSwitchEnabled(false);
  // After a disabled state is set on the object, showing it again gives the row the not-enabled
  // trait and removes its hint.
  show(object);
  EXPECT_NE(row->accessibilityTraits() & kAccessibilityTraitNotEnabled, 0u);
  EXPECT_EQ(row->accessibilityHint(), std::nullopt);
}

}  // namespace
