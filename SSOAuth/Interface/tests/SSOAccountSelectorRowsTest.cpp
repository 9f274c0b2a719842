// The account selector's rows: accessories by state, the annotation line, the remove mode, the
// delegate calls, the action row and the header label view.
#include <gtest/gtest.h>

#include <cmath>

#include "SSOAuth/Interface/SSOAccountHeaderLabelView.h"
#include "SSOAuth/Interface/SSOAccountSelectorIdentityContentView.h"
#include "SSOAuth/Interface/SSOActionContentView.h"
#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "SSOAuth/Interface/tests/SSOInterfaceTestSupport.h"
#include "uikit/Core/ZANResources.h"

namespace {

using platform::ui::Rect;
using Row = SSOAccountSelectorIdentityContentViewObject;
using RowView = SSOAccountSelectorIdentityContentView;

// Records each delegate call as one text, "remove " or "on "/"off " followed by the row's email,
// so a test checks the calls and their order by comparing a single vector.
class RecordingDelegate : public SSOAccountSelectorIdentityContentViewDelegate {
 public:
  void accountSelectorIdentityContentViewDidTapRemove(Row& object) override { calls.push_back("remove " + email(object)); }
  void accountSelectorIdentityContentViewDidToggle(Row& object, bool on) override {
    calls.push_back(std::string(on ? "on " : "off ") + email(object));
  }
  // An identity with no email gives an empty text, so its record would read "remove " with nothing
  // after it.
  static std::string email(const Row& object) { return object.identity()->userEmail().value_or(""); }
  std::vector<std::string> calls;
};

class SSOAccountSelectorRowsTest : public ssoui_test::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // identity_ is made afresh for every test, so setCanSelect and setFilterAnnotation calls in
    // one test do not carry into another.
    identity_ = account("1", "ada@zmail.com", std::string("Ada Lovelace"));
  }
  // Each call builds a new row object for the same identity and binds it to delegate_, so taps on
  // the shown view end up in delegate_->calls.
  std::shared_ptr<Row> row() { return Row::objectWithIdentity(identity_, source(), delegate_); }
  // The 320 by 88 frame is the size the geometry checks assume: 320 - 15 is the accessories' right
  // edge and 88 is the height they are centred in. layoutIfNeeded computes the frames before any
  // test reads them.
  std::shared_ptr<RowView> show(const std::shared_ptr<Row>& object) {
    auto view = RowView::make(Rect{0, 0, 320, 88});
    view->updateViewWithObject(object);
    view->layoutIfNeeded();
    return view;
  }
  // An accessory counts as shown only when its superview is this row view itself, so an accessory
  // attached anywhere else counts as not shown.
  static bool shows(const RowView& view, const platform::ui::View& accessory) {
    return accessory.superview().get() == &view;
  }

  std::shared_ptr<SSOIdentityPrivate> identity_;
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

// Each case gives the inputs (editing, usesSwitch, selected, selectable), then which accessory
// should show, then the switch's state, which is read only when the switch shows.
TEST_F(SSOAccountSelectorRowsTest, TheAccessoryFollowsTheRowsState) {
  struct Case {
    const char* name;
    bool editing, usesSwitch, selected, selectable;
    bool check, swtch, remove;
    bool switchOn, switchEnabled;
  };
  // Editing overrides both other accessories: both editing cases show only the remove button. The
  // unselectable case shows the switch off and disabled even though the row is selected.
  const Case cases[] = {
      {"chosen account", false, false, true, true, true, false, false, false, false},
      {"other account", false, false, false, true, false, false, false, false, false},
      {"selected switch", false, true, true, true, false, true, false, true, true},
      {"unselected switch", false, true, false, true, false, true, false, false, true},
      {"selected but unselectable switch", false, true, true, false, false, true, false, false, false},
      {"editing chosen account", true, false, true, true, false, false, true, false, false},
      {"editing switch row", true, true, true, true, false, false, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // identity_ is shared by every case, so each case sets canSelect before it builds its row.
    identity_->setCanSelect(c.selectable);
    auto object = row();
    object->setUsesSwitchForSelection(c.usesSwitch);
    object->setSelected(c.selected);
    object->setEditing(c.editing);
    auto view = show(object);
    EXPECT_EQ(shows(*view, *view->checkedView()), c.check);
    EXPECT_EQ(shows(*view, *view->selectedSwitch()), c.swtch);
    EXPECT_EQ(shows(*view, *view->removeButton()), c.remove);
    if (c.swtch) {
      EXPECT_EQ(view->selectedSwitch()->isOn(), c.switchOn);
      EXPECT_EQ(view->selectedSwitch()->isEnabled(), c.switchEnabled);
    }
    // Editing rows are left out of this check, so the table says nothing about the selected trait
    // while the remove button shows.
    if (!c.editing) {
      EXPECT_EQ((view->accessibilityTraits() & platform::ui::kAccessibilityTraitSelected) != 0, c.selected);
    }
    // The texts end before the accessory.
    if (c.check || c.swtch || c.remove) {
      // Picks the one accessory the case expects. The static_cast gives the branches of the
      // conditional one common type.
      const auto& accessory = c.check ? *view->checkedView() : c.swtch ? static_cast<const platform::ui::View&>(
                                                                              *view->selectedSwitch())
                                                                        : *view->removeButton();
      // The title must end at least 13 points left of the accessory. For example, the check mark
      // spans 283 to 307, so the title may end no later than 270; 1e-9 absorbs rounding.
      EXPECT_LE(view->textLabel()->frame().maxX(), accessory.frame().minX() - 15 + 2 + 1e-9);
    }
  }
}

// Even with an annotation set and the row selected, editing drops the third line completely: no
// text and a zero frame.
TEST_F(SSOAccountSelectorRowsTest, AnEditingRowShowsOnlyTheRemoveButtonAndNoAnnotation) {
  identity_->setFilterAnnotation(std::string("Managed by your school"));
  auto object = row();
  object->setSelected(true);
  object->setEditing(true);
  auto view = show(object);
  EXPECT_FALSE(view->subDetailTextLabel()->text());
  EXPECT_EQ(view->subDetailTextLabel()->frame(), Rect{});
  // The row's own label joins the remove action with the display name and the email, while the
  // remove button carries the email as its value.
  EXPECT_EQ(view->accessibilityLabel(), "Remove Ada Lovelace, ada@zmail.com");
  EXPECT_EQ(view->removeButton()->accessibilityValue(), "ada@zmail.com");
  EXPECT_EQ(view->removeButton()->accessibilityLabel(), SSOLocalizedString(SSOStringIDRemoveAccount));
  // Editing uses the dark text colour for the title even though the row is selected.
  EXPECT_EQ(view->textLabel()->textColor(), ZANResources::sharedInstance()->darkTextColor());
  // A touch-up-inside on the remove button must reach the delegate exactly once, naming this row's
  // email.
  view->removeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"remove ada@zmail.com"});
}

TEST_F(SSOAccountSelectorRowsTest, AnAnnotationMakesThreeLinesCentredAsOneBlock) {
  // Without an annotation the third line has a zero frame and takes no space.
  auto plain = show(row());
  EXPECT_EQ(plain->subDetailTextLabel()->frame(), Rect{});

  identity_->setFilterAnnotation(std::string("Not allowed here"));
  auto view = show(row());
  EXPECT_EQ(view->subDetailTextLabel()->text(), "Not allowed here");
  const auto title = view->textLabel()->frame();
  const auto detail = view->detailTextLabel()->frame();
  const auto sub = view->subDetailTextLabel()->frame();
  // boundsForText is the area the three lines are centred in; the checks below compare against it.
  const Rect text = view->boundsForText();
  ASSERT_GT(detail.height(), 0);
  // The lines stack with no gaps, and the third line is as tall as the second.
  EXPECT_EQ(detail.minY(), title.maxY());
  EXPECT_EQ(sub.minY(), detail.maxY());
  EXPECT_EQ(sub.height(), detail.height());
  const double block = title.height() + 2 * detail.height();
  // The block of three lines is centred, rounding down. For example, a text height of 58 with a
  // block of 20 + 2 × 16 = 52 puts the title at text.minY() + floor(6 / 2) = +3.
  EXPECT_EQ(title.minY(), text.minY() + std::floor((text.height() - block) / 2));
  // The annotation line takes the full width of the text area.
  EXPECT_EQ(sub.width(), text.width());
}

TEST_F(SSOAccountSelectorRowsTest, TheCheckMarkSitsTwoPointsFurtherRight) {
  auto view = show(row());
  const auto check = view->frameForAccessoryView(*view->checkedView());
  const auto swtch = view->frameForAccessoryView(*view->selectedSwitch());
  const auto remove = view->frameForAccessoryView(*view->removeButton());
  // The check mark ends at 307, two points past the 305 where the switch and the remove button
  // end.
  EXPECT_EQ(check.maxX(), 320 - 15 + 2);
  EXPECT_EQ(swtch.maxX(), 320 - 15);
  EXPECT_EQ(remove.maxX(), 320 - 15);
  EXPECT_EQ(check.width(), 24);
  // The 24-point check mark's top is floor((88 - 30 - 24) / 2) + 15 = 17 + 15 = 32.
  EXPECT_EQ(check.minY(), std::floor((88 - 30 - 24) / 2.0) + 15);
}

TEST_F(SSOAccountSelectorRowsTest, SettingEditingRedrawsTheShownRowOnlyWhenItChanges) {
  auto object = row();
  auto view = show(object);
  ASSERT_EQ(object->contentView(), view);
  // The annotation is set after the row was drawn, so it only appears once the view is drawn
  // again.
  identity_->setFilterAnnotation(std::string("Later annotation"));
  // The annotation is still missing afterwards, which shows that an unchanged editing flag does
  // not redraw.
  object->setEditing(false);  // unchanged: no redraw
  EXPECT_FALSE(view->subDetailTextLabel()->text());
  object->setEditing(true);
  EXPECT_TRUE(shows(*view, *view->removeButton()));
  // The change back to false redraws the row, and that redraw picks up the annotation added
  // earlier.
  object->setEditing(false);
  EXPECT_EQ(view->subDetailTextLabel()->text(), "Later annotation");
  // A reused view no longer redraws for the object.
  view->prepareForReuse();
  // prepareForReuse detaches the view from the object, so the later setEditing(true) has no view
  // to update.
  EXPECT_FALSE(object->contentView());
  object->setEditing(true);
  EXPECT_FALSE(shows(*view, *view->removeButton()));
}

TEST_F(SSOAccountSelectorRowsTest, TogglingTheSwitchTellsTheDelegateAndUpdatesTheRow) {
  auto object = row();
  object->setUsesSwitchForSelection(true);
  auto view = show(object);
  // Setting the switch and then sending value-changed stands in for a user flipping it: the object
  // becomes selected and the delegate hears "on".
  view->selectedSwitch()->setOn(true);
  view->selectedSwitch()->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
  EXPECT_TRUE(object->isSelected());
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"on ada@zmail.com"});
}

TEST_F(SSOAccountSelectorRowsTest, ActionRowsAndTheHeaderLabelView) {
  auto action = SSOActionContentViewObject::objectWithIcon(std::nullopt, "Add another account");
  EXPECT_EQ(action->title(), "Add another account");
  EXPECT_EQ(&action->contentViewClass(), &SSOActionContentView::viewClass());
  // An action row with no icon insets its text by 8 points on the left.
  EXPECT_EQ(SSOActionContentView::viewClass().textInsetsFromObject(action.get()).left, 8);

  // The starting height of 10 is only a placeholder for the view; sizeThatFits works out the real
  // height.
  auto header = SSOAccountHeaderLabelView::make(Rect{0, 0, 320, 10}, std::string("Choose the accounts to use with Vell"));
  const auto size = header->sizeThatFits({320, 1000});
  // The label is measured at 280 points wide, which is 320 less 40 of side margins.
  const double text = header->label()->sizeThatFits({280, 1e9}).height;
  EXPECT_GT(text, 0);
  // The fitting height is 15 above the label, the label itself, and 5 below it; for example, a
  // 34-point label gives 54.
  EXPECT_EQ(size.height, 15 + text + 5);
  header->setFrame({0, 0, 320, size.height});
  header->layoutIfNeeded();
  // After layout the label keeps the same 280-point width it was measured at.
  EXPECT_EQ(header->label()->frame().width(), 320 - 40);
}

}  // namespace
