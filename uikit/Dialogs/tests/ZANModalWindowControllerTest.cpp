// The modal window on the animation clock: its window coming and going, the stack of modals, the
// notifications around them, the dimming and the hand-back of the key window.
#include <gtest/gtest.h>

#include "platform/base/notification_center.h"
#include "platform/ui/window/screen.h"
#include "uikit/Dialogs/tests/DialogsTestSupport.h"

using dialogs_test::RecordingModal;
using dialogs_test::wait;
using platform::ui::Rect;

namespace {

// Every modal-window notification posted while alive: its name, its modal and the next modal of
// a will-remove notification.
class ModalNotes {
 public:
  // One recorded notification; the modal is kept only as an address, for comparing with id(modal),
  // and next is null unless the notification carried the next-modal key.
  struct Note {
    std::string name;
    const void* modal;
    std::shared_ptr<ZANModalPresentation> next;
  };
  // Observes all four names from any sender; the tokens are kept so the destructor can remove
  // exactly these observers.
  ModalNotes() {
    for (const char* name : {kZANModalWindowControllerWillAddModalNotification, kZANModalWindowControllerDidAddModalNotification,
                             kZANModalWindowControllerWillRemoveModalNotification,
                             kZANModalWindowControllerDidRemoveModalNotification})
      tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, nullptr, [this](const platform::Notification& note) {
            // Empty for every notification without the key, so next is stored as null there.
            auto next = platform::infoValue<std::shared_ptr<ZANModalPresentation>>(
                note.userInfo, kZANModalWindowControllerWillRemoveNextModalKey);
            notes.push_back({note.name, note.object.get(), next ? *next : nullptr});
          }));
  }
  // The observers capture this, so they must be removed before the object goes, or a later post
  // would write into freed memory.
  ~ModalNotes() {
    for (const auto& token : tokens_) platform::NotificationCenter::defaultCenter().removeObserver(token);
  }
  // Only the names, in arrival order, so a whole sequence can be compared in one expectation.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& note : notes) result.push_back(note.name);
    return result;
  }
  std::vector<Note> notes;

 private:
  std::vector<platform::NotificationCenter::ObserverToken> tokens_;
};

// The same address ModalNotes stores as a note's modal, so the two can be compared directly.
const void* id(const std::shared_ptr<ZANModalPresentation>& modal) { return modal.get(); }

class ZANModalWindowControllerTest : public dialogs_test::DialogsTest {
 protected:
  // The controller is shared by every test, so each test dismisses what it presents to leave no
  // window or stack behind.
  ZANModalWindowController& controller() { return *ZANModalWindowController::sharedController(); }
};

// Each constant's text is spelled exactly as its own identifier.
TEST_F(ZANModalWindowControllerTest, NotificationNamesAreTheirOwnValues) {
  EXPECT_STREQ(kZANModalWindowControllerWillAddModalNotification, "kZANModalWindowControllerWillAddModalNotification");
  EXPECT_STREQ(kZANModalWindowControllerDidAddModalNotification, "kZANModalWindowControllerDidAddModalNotification");
  EXPECT_STREQ(kZANModalWindowControllerWillRemoveModalNotification, "kZANModalWindowControllerWillRemoveModalNotification");
  EXPECT_STREQ(kZANModalWindowControllerDidRemoveModalNotification, "kZANModalWindowControllerDidRemoveModalNotification");
  EXPECT_STREQ(kZANModalWindowControllerWillRemoveNextModalKey, "kZANModalWindowControllerWillRemoveNextModalKey");
}

TEST_F(ZANModalWindowControllerTest, OneModalShownAndDismissedGivesTheKeyWindowBack) {
  ModalNotes notes;
  auto modal = std::make_shared<RecordingModal>();
  controller().presentModal(modal);
  // Held weakly so the test itself keeps neither alive and can later see both released.
  std::weak_ptr<platform::ui::Window> modalWindow = controller().existingWindow();
  std::weak_ptr<ZANModalWindowViewController> viewController = controller().modalViewController();
  ASSERT_FALSE(modalWindow.expired());
  EXPECT_TRUE(modalWindow.lock()->isKeyWindow());
  // The modal window sits ten levels below the alert level.
  EXPECT_EQ(modalWindow.lock()->windowLevel(), platform::ui::kWindowLevelAlert - 10);
  // The modal is laid out to fill the displaced window's bounds.
  EXPECT_EQ(modal->frame(), window->bounds());
  EXPECT_TRUE(window->accessibilityElementsHidden());  // the displaced window is hidden from the reader
  // Lets the show animation run out before the dismissal starts.
  wait(0.4);

  bool finished = false;
  int completions = 0;
  // The empty first block and the recording second block are both passed; the comma operator
  // stores the flag and counts the call, so a second completion would show up as 2.
  controller().dismissModal(modal, [] {}, [&](bool f) { finished = f, ++completions; });
  EXPECT_EQ(completions, 0);  // the hide animation first
  wait(0.4);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(finished);
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_FALSE(window->accessibilityElementsHidden());
  EXPECT_FALSE(controller().existingWindow());
  EXPECT_FALSE(modal->superview());
  // Released, with the controller's observers: nothing keeps them.
  EXPECT_TRUE(modalWindow.expired());
  EXPECT_TRUE(viewController.expired());
  // Exactly four notifications, add pair before remove pair, each posted once.
  EXPECT_EQ(notes.names(), (std::vector<std::string>{kZANModalWindowControllerWillAddModalNotification,
                                                     kZANModalWindowControllerDidAddModalNotification,
                                                     kZANModalWindowControllerWillRemoveModalNotification,
                                                     kZANModalWindowControllerDidRemoveModalNotification}));
  // Every notification names the modal itself as its object.
  for (const auto& note : notes.notes) EXPECT_EQ(note.modal, id(modal));
  // Index 2 is the will-remove notification; with no modal below, it carries no next modal.
  EXPECT_FALSE(notes.notes[2].next);  // nothing remains
}

TEST_F(ZANModalWindowControllerTest, ASecondModalCoversTheFirstAndRevealsItWhenItLeaves) {
  ModalNotes notes;
  auto first = std::make_shared<RecordingModal>();
  auto second = std::make_shared<RecordingModal>();
  controller().presentModal(first);
  wait(0.4);
  controller().presentModal(second);
  wait(0.4);
  // Presenting a second modal tells the first to step back with dismissDialog:NO rather than
  // removing it.
  EXPECT_TRUE(first->called("dismissDialog:NO"));
  // The stack lists the bottom modal first.
  EXPECT_EQ(controller().modalViewStack(), (std::vector<ZANModalWindowController::Modal>{first, second}));

  std::vector<std::string> completions;
  controller().dismissModal(second, [] {}, [&](bool finished) { completions.push_back(finished ? "second:YES" : "second:NO"); });
  // Removed at once, without animation; the first is revealed and the window stays.
  EXPECT_FALSE(second->superview());
  EXPECT_TRUE(first->called("revealDialog"));
  // The completion has already run, told finished, before any waiting.
  EXPECT_EQ(completions, std::vector<std::string>{"second:YES"});
  ASSERT_TRUE(controller().existingWindow());
  // The latest notification is will-remove for the second, naming the first as the one that
  // remains.
  const auto& willRemove = notes.notes.back();
  EXPECT_EQ(willRemove.name, kZANModalWindowControllerWillRemoveModalNotification);
  EXPECT_EQ(willRemove.modal, id(second));
  EXPECT_EQ(willRemove.next, first);

  // The last modal leaves with the hide animation, so its completion comes only after the wait.
  controller().dismissModal(first, [] {}, [&](bool finished) { completions.push_back(finished ? "first:YES" : "first:NO"); });
  wait(0.4);
  EXPECT_EQ(completions, (std::vector<std::string>{"second:YES", "first:YES"}));
  EXPECT_FALSE(controller().existingWindow());
  EXPECT_TRUE(window->isKeyWindow());
}

TEST_F(ZANModalWindowControllerTest, AModalArrivingDuringTheLastOnesHideAnimationKeepsTheWindow) {
  auto leaving = std::make_shared<RecordingModal>();
  auto arriving = std::make_shared<RecordingModal>();
  controller().presentModal(leaving);
  wait(0.4);
  bool left = false;
  controller().dismissModal(leaving, [] {}, [&](bool) { left = true; });
  // Stops part way through the hide animation, so the arriving modal comes while the window is
  // still leaving.
  wait(0.1);
  controller().presentModal(arriving);
  // Taken mid-hide; the expectations below require this same window to survive the finished hide.
  const auto modalWindow = controller().existingWindow();
  wait(0.4);
  EXPECT_TRUE(left);
  EXPECT_FALSE(leaving->superview());
  EXPECT_EQ(controller().existingWindow(), modalWindow);
  EXPECT_EQ(arriving->window(), modalWindow);
  EXPECT_EQ(controller().modalViewStack(), std::vector<ZANModalWindowController::Modal>{arriving});
  // With the default arguments the window is gone before the call returns, with no wait.
  controller().dismissModal(arriving);
  EXPECT_FALSE(controller().existingWindow());
  EXPECT_TRUE(window->isKeyWindow());
}

TEST_F(ZANModalWindowControllerTest, DismissingAModalBelowTheTopRevealsNothing) {
  auto first = std::make_shared<RecordingModal>();
  auto second = std::make_shared<RecordingModal>();
  controller().presentModal(first);
  controller().presentModal(second);
  bool finished = false;
  // Neither modal was given time to finish showing; dismissing the lower one still completes at
  // once with true.
  controller().dismissModal(first, {}, [&](bool f) { finished = f; });
  EXPECT_TRUE(finished);
  EXPECT_FALSE(first->superview());
  EXPECT_FALSE(second->called("revealDialog"));
  EXPECT_EQ(controller().modalViewStack(), std::vector<ZANModalWindowController::Modal>{second});
}

// Two calls with a modal never presented: one with no window, one with another modal on screen.
TEST_F(ZANModalWindowControllerTest, DismissingAModalThatIsNotShownChangesNothing) {
  auto shown = std::make_shared<RecordingModal>();
  auto stranger = std::make_shared<RecordingModal>();
  std::optional<bool> finished;
  controller().dismissModal(stranger, {}, [&](bool f) { finished = f; });  // no window at all
  // The completion still runs, told not finished, and no window is created for it.
  EXPECT_EQ(finished, false);
  EXPECT_FALSE(controller().existingWindow());

  controller().presentModal(shown);
  wait(0.4);
  // Created only now, so it records nothing from the earlier show and would catch any notice from
  // the stranger's dismissal.
  ModalNotes notes;
  const auto modalWindow = controller().existingWindow();
  // Cleared so the false left by the first call cannot satisfy the second check.
  finished.reset();
  controller().dismissModal(stranger, {}, [&](bool f) { finished = f; });
  EXPECT_EQ(finished, false);
  EXPECT_TRUE(notes.notes.empty());
  EXPECT_EQ(controller().existingWindow(), modalWindow);
  EXPECT_TRUE(modalWindow->isKeyWindow());
  EXPECT_FALSE(shown->called("revealDialog"));
}

TEST_F(ZANModalWindowControllerTest, TheBackgroundDimsAsTheModalAsks) {
  struct Case {
    const char* what;
    bool dims;
    std::optional<double> alpha;
    double expected;
  };
  // The default dimming gives alpha 0.5, an alpha of the modal's own (0.3) is used as given, and a
  // modal that does not dim leaves alpha 0.
  for (const Case& c : {Case{"default", true, std::nullopt, 0.5}, Case{"own alpha", true, 0.3, 0.3},
                        Case{"no dimming", false, std::nullopt, 0}}) {
    ModalNotes notes;
    auto modal = std::make_shared<RecordingModal>();
    modal->dims = c.dims;
    modal->dimAlpha = c.alpha;
    controller().presentModal(modal);
    const auto dimming = controller().modalViewController()->dimmingBackgroundView();
    // Without dimming the modal counts as on screen at once; with it, after the fade-in.
    EXPECT_EQ(notes.notes.size(), c.dims ? 1u : 2u) << c.what;
    wait(0.4);
    // Compared with a tolerance, as alpha is a floating value reached by animation.
    EXPECT_NEAR(dimming->alpha(), c.expected, 1e-6) << c.what;
    EXPECT_EQ(notes.notes.size(), 2u) << c.what;
    // Leaves the shared controller empty before the next case presents again.
    controller().dismissModal(modal);
  }
}

// The empty first argument, unlike the [] {} of other tests, is the case this test names without
// animations: the completion runs and the window goes before dismissModal returns.
TEST_F(ZANModalWindowControllerTest, DismissingWithoutAnimationsCompletesBeforeReturning) {
  auto modal = std::make_shared<RecordingModal>();
  controller().presentModal(modal);
  std::optional<bool> finished;
  controller().dismissModal(modal, {}, [&](bool f) { finished = f; });
  EXPECT_EQ(finished, true);
  EXPECT_FALSE(controller().existingWindow());
  EXPECT_TRUE(window->isKeyWindow());
}

TEST_F(ZANModalWindowControllerTest, TheScreenReaderIsToldWhereToGoUnlessTheModalSaysNo) {
  auto focus = std::make_shared<platform::ui::View>();
  auto modal = std::make_shared<RecordingModal>();
  modal->focus = focus;
  controller().presentModal(modal);
  // Cleared after presenting, so only what the dismissal posts is counted.
  platform::ui::AccessibilityBus::shared().clear();
  controller().dismissModal(modal);
  auto posted = platform::ui::AccessibilityBus::shared().posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].notification, platform::ui::AccessibilityNotification::ScreenChanged);
  // Null when the posted argument holds another alternative, which fails the assertion below.
  const auto* element = std::get_if<std::shared_ptr<platform::ui::Accessible>>(&posted[0].argument);
  ASSERT_TRUE(element);
  // Compared as Accessible pointers, since the argument holds the focus view through its
  // Accessible base.
  EXPECT_EQ(element->get(), static_cast<platform::ui::Accessible*>(focus.get()));

  auto quiet = std::make_shared<RecordingModal>();
  // A modal that declines gets no screen-changed post at all on dismissal.
  quiet->postsScreenChange = false;
  controller().presentModal(quiet);
  platform::ui::AccessibilityBus::shared().clear();
  controller().dismissModal(quiet);
  EXPECT_TRUE(platform::ui::AccessibilityBus::shared().posted().empty());
}

// Without a key window the frame is the screen's bounds, with width and height swapped in
// landscape: a 400 by 800 screen gives a frame 800 wide and 400 high.
TEST_F(ZANModalWindowControllerTest, WithoutAKeyWindowInLandscapeTheScreenBoundsTurn) {
  window->setHidden(true);  // no key window
  ASSERT_FALSE(platform::ui::keyWindow());
  const Rect screen = platform::ui::Screen::main().bounds();
  EXPECT_EQ(WindowFrameToCoverKeyWindowOrScreen(), screen);
  for (auto device : {platform::ui::DeviceOrientation::LandscapeLeft, platform::ui::DeviceOrientation::LandscapeRight}) {
    platform::ui::Interface::shared().setDeviceOrientation(device);
    const Rect frame = WindowFrameToCoverKeyWindowOrScreen();
    EXPECT_EQ(frame.width(), screen.height());
    EXPECT_EQ(frame.height(), screen.width());
  }
  // Once a key window exists again, its frame is used instead of the screen.
  window->makeKeyAndVisible();
  EXPECT_EQ(WindowFrameToCoverKeyWindowOrScreen(), window->frame());
}

TEST_F(ZANModalWindowControllerTest, TheDimmingRegrowsBeyondTheNewBoundsAfterARotation) {
  auto modal = std::make_shared<RecordingModal>();
  controller().presentModal(modal);
  wait(0.4);
  const auto& viewController = controller().modalViewController();
  const auto dimming = viewController->dimmingBackgroundView();
  // The dimming reaches 40 past each edge: bounds of 0, 0, 400, 800 give a frame of -40, -40, 480,
  // 880.
  auto grown = [](Rect r) { return Rect{r.minX() - 40, r.minY() - 40, r.width() + 80, r.height() + 80}; };
  EXPECT_EQ(dimming->frame(), grown(viewController->view()->bounds()));

  // Turning the status bar rotates the modal window; the wait of 0.5 covers the rotation.
  platform::ui::Interface::shared().setStatusBarOrientation(platform::ui::InterfaceOrientation::LandscapeLeft);
  wait(0.5);
  const Rect bounds = viewController->view()->bounds();
  ASSERT_GT(bounds.width(), bounds.height());  // the window turned with the interface
  EXPECT_EQ(dimming->frame(), grown(bounds));
  EXPECT_TRUE(modal->called("willRotate"));
  EXPECT_TRUE(modal->called("didRotate"));
  EXPECT_TRUE(modal->called("reposition"));
  // After the rotation the modal is refitted to the new bounds, after the rotate and reposition
  // calls.
  EXPECT_EQ(modal->frame(), bounds);
}

TEST_F(ZANModalWindowControllerTest, StatusBarAndRotationQuestionsGoToTheDisplacedControllers) {
  // Every answer differs from a plain controller's, so each one seen on the modal view controller
  // shows it was forwarded.
  class Opinionated : public platform::ui::ViewController {
   public:
    bool prefersStatusBarHidden() const override { return true; }
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override { return platform::ui::StatusBarStyle::LightContent; }
    bool shouldAutorotate() const override { return false; }
    platform::ui::InterfaceOrientationMask supportedInterfaceOrientations() const override {
      return platform::ui::kInterfaceOrientationMaskPortrait;
    }
  };
  window->setRootViewController(std::make_shared<Opinionated>());
  auto modal = std::make_shared<RecordingModal>();
  controller().presentModal(modal);
  const auto& viewController = *controller().modalViewController();
  EXPECT_TRUE(viewController.prefersStatusBarHidden());
  EXPECT_EQ(viewController.preferredStatusBarStyle(), platform::ui::StatusBarStyle::LightContent);
  EXPECT_FALSE(viewController.shouldAutorotate());
  EXPECT_EQ(viewController.supportedInterfaceOrientations(), platform::ui::kInterfaceOrientationMaskPortrait);
}

TEST_F(ZANModalWindowControllerTest, HidingTheStackHidesEveryModalAndTheDimming) {
  auto first = std::make_shared<RecordingModal>();
  auto second = std::make_shared<RecordingModal>();
  controller().presentModal(first);
  controller().presentModal(second);
  // Hides every modal in the stack and the dimming together.
  controller().setModalViewStackHidden(true);
  EXPECT_TRUE(first->isHidden());
  EXPECT_TRUE(second->isHidden());
  EXPECT_TRUE(controller().modalViewController()->dimmingBackgroundView()->isHidden());
  // A modal already in the stack is not added again and stays hidden.
  controller().presentModal(first);  // already shown: ignored
  EXPECT_EQ(controller().modalViewStack().size(), 2u);
  EXPECT_TRUE(first->isHidden());
}

}  // namespace
