// Text fields as controls: the editing events sent to targets, the delegate's begin, end, clear and
// return calls and the notifications, in the order they come, from taps, typing and the keys.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/ui/text/text_field.h"
#include "platform/ui/touch/tests/touch_fixtures.h"

namespace platform::ui {
namespace {

using Log = std::vector<std::string>;

// Writes every delegate call into the shared log and answers as told (nothing: not implemented).
class LoggingFieldDelegate : public TextFieldDelegate {
 public:
  // The log is held by reference and is owned by the fixture, which also keeps the delegate alive.
  explicit LoggingFieldDelegate(Log& log) : log_(log) {}
  std::optional<bool> textFieldShouldBeginEditing(TextField&) override { return ask("shouldBegin", begin); }
  void textFieldDidBeginEditing(TextField&) override { log_.push_back("didBegin"); }
  std::optional<bool> textFieldShouldEndEditing(TextField&) override { return ask("shouldEnd", end); }
  void textFieldDidEndEditing(TextField&) override { log_.push_back("didEnd"); }
  std::optional<bool> textFieldShouldClear(TextField&) override { return ask("shouldClear", clear); }
  std::optional<bool> textFieldShouldReturn(TextField&) override { return ask("shouldReturn", ret); }
  std::optional<bool> textFieldShouldChangeCharactersInRange(TextField&, TextRange, const std::string&) override {
    return ask("shouldChange", change);
  }
  // Each answer is returned as given, so std::nullopt stands for a method that is not implemented.
  // Steps set an answer and then reset it so later steps are not affected.
  std::optional<bool> begin, end, clear, ret, change;

 private:
  // The call is logged before the answer, so refused calls still show in the log.
  std::optional<bool> ask(const char* what, std::optional<bool> answer) {
    log_.push_back(what);
    return answer;
  }
  Log& log_;
};

// The steps of the table tests below run on the fixture, so its parts are public.
class TextFieldEventsTest : public testing::TouchTest {
 public:
  // Delegate calls, target events and notifications all write into one log, so their relative
  // order can be checked.
  void SetUp() override {
    TouchTest::SetUp();
    field = std::make_shared<TextField>(Rect{10, 10, 200, 30});
    window->addSubview(field);
    delegate = std::make_shared<LoggingFieldDelegate>(log);
    field->setDelegate(delegate);
    const std::pair<ControlEvents, const char*> events[] = {
        {kControlEventEditingDidBegin, "event:begin"},
        {kControlEventEditingChanged, "event:changed"},
        {kControlEventEditingDidEnd, "event:end"},
    };
    for (auto [event, name] : events)
      field->addTarget(owner, [this, name = std::string(name)](Control&, const Event*) { log.push_back(name); }, event);
    // Observers watch this field only, and their tokens are kept so TearDown can remove them.
    for (const char* name : {kTextFieldTextDidBeginEditingNotification, kTextFieldTextDidChangeNotification,
                             kTextFieldTextDidEndEditingNotification})
      tokens.push_back(NotificationCenter::defaultCenter().addObserver(
          name, field.get(), nullptr, [this](const Notification& n) { log.push_back(shortName(n.name)); }));
  }
  void TearDown() override {
    // Any refusal to end is cleared first so the resign can actually end editing before the
    // observers go.
    delegate->end = std::nullopt;
    field->resignFirstResponder();
    for (auto& token : tokens) NotificationCenter::defaultCenter().removeObserver(token);
    TouchTest::TearDown();
  }
  // Only three names are observed, so anything that is neither begin nor change is the end
  // notification.
  static std::string shortName(const std::string& name) {
    if (name == kTextFieldTextDidBeginEditingNotification) return "note:begin";
    if (name == kTextFieldTextDidChangeNotification) return "note:changed";
    return "note:end";
  }
  // Returns the log and empties it, so each step is compared only with what it produced.
  Log take() { return std::exchange(log, {}); }
  // A tap in the field's own coordinates.
  void tapField(Point p) {
    // Each tap gets a later time stamp than the one before.
    tap(field->convertPoint(p, nullptr), tapTime);
    tapTime += 1;
  }
  // Taps the middle of the clear button.
  void tapClear() {
    Rect button = field->clearButtonRectForBounds(field->bounds());
    tapField({button.midX(), button.midY()});
  }

  Log log;
  std::shared_ptr<TextField> field;
  std::shared_ptr<LoggingFieldDelegate> delegate;
  std::vector<NotificationCenter::ObserverToken> tokens;
  double tapTime = 0;
};

// For each of begin and end the order is: delegate asked, delegate told, target event, then
// notification.
const Log kBegin = {"shouldBegin", "didBegin", "event:begin", "note:begin"};
const Log kEnd = {"shouldEnd", "didEnd", "event:end", "note:end"};

Log operator+(Log a, const Log& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The cases run in order on one field, and each starts from the state the previous one left.
TEST_F(TextFieldEventsTest, EachStepOfEditingSendsItsCallsEventsAndNotificationsInOrder) {
  struct Case {
    const char* what;
    std::function<void(TextFieldEventsTest&)> step;
    Log expected;
  } cases[] = {
      {"a tap begins editing", [](auto& t) { t.tapField({20, 15}); }, kBegin},
      {"a second tap changes nothing", [](auto& t) { t.tapField({40, 15}); }, {}},
      {"typing", [](auto& t) { t.field->insertText("ab"); }, {"shouldChange", "event:changed", "note:changed"}},
      {"deleting", [](auto& t) { t.field->deleteBackward(); }, {"shouldChange", "event:changed", "note:changed"}},
      {"a refused edit",
       [](auto& t) {
         // A refused change logs only the question and leaves the text as it was.
         t.delegate->change = false;
         t.field->insertText("c");
         t.delegate->change = std::nullopt;
       },
       {"shouldChange"}},
      {"return without an action for it", [](auto& t) { t.field->pressReturnKey(); }, {"shouldReturn"}},
      {"end refused",
       [](auto& t) {
         // A refused end makes the resign return false and keeps the field editing.
         t.delegate->end = false;
         EXPECT_FALSE(t.field->resignFirstResponder());
         EXPECT_TRUE(t.field->isEditing());
         t.delegate->end = std::nullopt;
       },
       {"shouldEnd"}},
      {"resigning ends editing", [](auto& t) { t.field->resignFirstResponder(); }, kEnd},
      {"begin refused",
       [](auto& t) {
         // A refused begin logs only the question.
         t.delegate->begin = false;
         t.tapField({20, 15});
         EXPECT_FALSE(t.field->isEditing());
         t.delegate->begin = std::nullopt;
       },
       {"shouldBegin"}},
      {"typing while not editing", [](auto& t) { EXPECT_FALSE(t.field->insertText("x")); }, {}},
  };
  for (const auto& c : cases) {
    c.step(*this);
    EXPECT_EQ(take(), c.expected) << c.what;
  }
  // "ab" less one character is "a"; the refused "c" and the "x" typed while not editing are never
  // added.
  EXPECT_EQ(field->text(), "a");
}

TEST_F(TextFieldEventsTest, ReturnWithADidEndOnExitActionEndsEditing) {
  field->addTarget(owner, [this](Control&, const Event*) { log.push_back("event:exit"); },
                   kControlEventEditingDidEndOnExit);
  ASSERT_TRUE(field->becomeFirstResponder());
  take();
  // Refusing return sends no event and leaves the field editing.
  delegate->ret = false;
  EXPECT_FALSE(field->pressReturnKey());
  EXPECT_EQ(take(), (Log{"shouldReturn"})) << "refused: no event, still editing";
  EXPECT_TRUE(field->isEditing());
  delegate->ret = std::nullopt;
  // A typed newline acts as return: the exit event comes before the full end sequence.
  EXPECT_TRUE(field->insertText("\n"));
  EXPECT_EQ(take(), (Log{"shouldReturn", "event:exit"} + kEnd));
  EXPECT_FALSE(field->isEditing());
}

TEST_F(TextFieldEventsTest, TheClearButtonClearsThroughTheDelegateAndSendsEditingChanged) {
  struct Case {
    const char* what;
    TextFieldViewMode mode;
    bool editing;
    std::optional<bool> answer;
    Log expected;
    const char* textAfter;
  } cases[] = {
      {"while editing", TextFieldViewMode::WhileEditing, true, std::nullopt,
       {"shouldClear", "event:changed", "note:changed"}, ""},
      {"refused", TextFieldViewMode::WhileEditing, true, false, {"shouldClear"}, "name"},
      {"always, not editing: clears and begins", TextFieldViewMode::Always, false, true,
       Log{"shouldClear"} + kBegin + Log{"event:changed", "note:changed"}, ""},
      {"never shown: a tap there only begins editing", TextFieldViewMode::Never, false, true, kBegin, "name"},
  };
  // Each case resets the mode and the text and then clears the log, so only the tap's calls are
  // compared.
  for (const auto& c : cases) {
    field->setClearButtonMode(c.mode);
    field->setText("name");
    if (c.editing) { ASSERT_TRUE(field->becomeFirstResponder()); }
    take();
    delegate->clear = c.answer;
    tapClear();
    EXPECT_EQ(take(), c.expected) << c.what;
    EXPECT_EQ(field->text(), c.textAfter) << c.what;
    // Every case leaves the field editing; in Never mode the tap falls on the text area and begins
    // editing.
    EXPECT_TRUE(field->isEditing()) << c.what;
    field->resignFirstResponder();
  }
}

TEST_F(TextFieldEventsTest, ADisabledFieldNeitherBeginsEditingNorTakesTaps) {
  // A disabled field refuses both taps and becomeFirstResponder, and nothing is logged.
  field->setEnabled(false);
  tapField({20, 15});
  EXPECT_FALSE(field->becomeFirstResponder());
  EXPECT_FALSE(field->isEditing());
  EXPECT_EQ(take(), (Log{}));
}

}  // namespace
}  // namespace platform::ui
