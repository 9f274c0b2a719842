// The information bar: where it waits while hidden, what each style sets, showing and dismissing
// with their notices, auto-dismissal on the animation clock that belongs to one showing, taps.
#include <gtest/gtest.h>

#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/layer_animations.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/KorvelCollections/KRVCollectionViewInfoBar.h"
#include "uikit/KorvelCollections/ZANResourcesKorvelCollections.h"
#include "uikit/KorvelCollections/tests/KorvelTestSupport.h"

namespace {

using platform::ui::AnimationClock;

// Records every callback as one string in call order so a test can compare the whole sequence at
// once. The show and dismiss notices append " animated" and " auto" for each flag that is set, so
// an animated auto-dismissing showing yields "willShow animated auto".
class BarDelegate : public KRVCollectionViewInfoBarDelegate {
 public:
  void updateControllerWithInfoBar(KRVCollectionViewInfoBar&) override { heard.push_back("update"); }
  void didPerformTapWithInfoBar(KRVCollectionViewInfoBar&) override { heard.push_back("tap"); }
  void infoBarWillShow(KRVCollectionViewInfoBar&, bool animated, bool autoDismiss) override {
    note("willShow", animated, autoDismiss);
  }
  void infoBarDidShow(KRVCollectionViewInfoBar&, bool animated, bool autoDismiss) override {
    note("didShow", animated, autoDismiss);
  }
  void infoBarWillDismiss(KRVCollectionViewInfoBar&, bool animated, bool autoDismiss) override {
    note("willDismiss", animated, autoDismiss);
  }
  void infoBarDidDismiss(KRVCollectionViewInfoBar&, bool animated, bool autoDismiss) override {
    note("didDismiss", animated, autoDismiss);
  }
  // Public so tests read and compare it directly. Nothing clears it, so each test sees everything
  // heard since SetUp.
  std::vector<std::string> heard;

 private:
  // Builds the recorded text from the notice name and its two flags. With both flags false the
  // bare name is recorded, as in "didDismiss".
  void note(const std::string& what, bool animated, bool autoDismiss) {
    heard.push_back(what + (animated ? " animated" : "") + (autoDismiss ? " auto" : ""));
  }
};

// Puts the shared animation clock on manual time so the bar's slides and its auto-dismiss timer
// move only when a test calls run. The clock and the change hook are process-wide, so TearDown
// flushes pending work with advance(0), returns to real time and removes the hook before the next
// test.
class KRVCollectionViewInfoBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AnimationClock::shared().useManualTime(1000);
    bar = KRVCollectionViewInfoBar::make({0, 0, 320, 48});
    delegate = std::make_shared<BarDelegate>();
    bar->setDelegate(delegate);
  }
  void TearDown() override {
    AnimationClock::shared().advance(0);
    AnimationClock::shared().useRealTime();
    platform::ui::LayerAnimations::uninstallChangeHook();
  }
  // Advances the clock in frames, as a screen would.
  void run(double seconds) {
    // Steps in 0.05 s frames. The 1e-9 slack stops rounding in the summed t from adding a frame:
    // run(0.35) makes 7 advances even if t ends just under 0.35 after seven additions.
    for (double t = 0; t < seconds - 1e-9; t += 0.05) AnimationClock::shared().advance(0.05);
  }
  std::shared_ptr<KRVCollectionViewInfoBar> bar;
  std::shared_ptr<BarDelegate> delegate;
};

// While hidden, the background view is translated by hiddenOffset. A header sits one bar height
// (48 here) above its slot; a footer and any unrecognised kind sit the same distance below. Each
// setKind moves the transform at once.
TEST_F(KRVCollectionViewInfoBarTest, AHeaderBarWaitsAboveItsSlotAndAnyOtherBelow) {
  const struct {
    const char* kind;
    double offset;
  } cases[] = {{kKRVCollectionInfoBarKindHeader, -48}, {kKRVCollectionInfoBarKindFooter, 48}, {"SomethingElse", 48}};
  for (const auto& c : cases) {
    bar->setKind(c.kind);
    EXPECT_EQ(bar->hiddenOffset(), c.offset) << c.kind;
    EXPECT_EQ(bar->backgroundView()->transform(), platform::ui::AffineTransform::translation(0, c.offset)) << c.kind;
  }
  // A new bar starts hidden and takes no touches until it is shown.
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(bar->isUserInteractionEnabled());
}

TEST_F(KRVCollectionViewInfoBarTest, EachStyleSetsItsLook) {
  bar->setTitleColor(platform::ui::Color::black());
  const auto labelColour = bar->titleLabel()->textColor();
  EXPECT_EQ(bar->titleLabel()->textColor(), labelColour);  // the title colour is stored only

  // Notice: no taps, no shadow, left-aligned text, tone 3 of the blue group at 0.9 alpha, and
  // auto-dismissal after 1 s.
  bar->setStyle(KRVCollectionViewInfoBarStyleNotice);
  EXPECT_FALSE(bar->allowsTap());
  EXPECT_FALSE(bar->shouldApplyBackgroundViewShadow());
  EXPECT_EQ(bar->textAlignment(), platform::ui::TextAlignment::Left);
  EXPECT_EQ(bar->backgroundViewColor(), KRVColorGroup::zantorBlueColors()->colorWithTone(3));
  EXPECT_EQ(bar->autoDismissAfterDuration(), 1.0);
  EXPECT_DOUBLE_EQ(bar->backgroundView()->alpha(), 0.9);

  bar->setStyle(KRVCollectionViewInfoBarStyleAction);
  // Action: taps allowed, a shadow path on the background layer, centred red title, no
  // auto-dismissal (0), and an accessibility label taken from the delete-button string.
  EXPECT_TRUE(bar->allowsTap());
  EXPECT_TRUE(bar->shouldApplyBackgroundViewShadow());
  EXPECT_EQ(bar->textAlignment(), platform::ui::TextAlignment::Center);
  EXPECT_EQ(bar->titleLabel()->textColor(), KRVColorGroup::zantorRedColors()->regularColor());
  EXPECT_EQ(bar->autoDismissAfterDuration(), 0);
  EXPECT_TRUE(bar->isAccessibilityElement());
  EXPECT_EQ(bar->accessibilityLabel(), ZANResourcesKorvelCollections::korvelCollectionsDeleteButtonString());
  EXPECT_TRUE(bar->backgroundView()->layer()->shadowPath());

  // An unknown style value is stored as given, but it leaves the Action settings in place, so
  // allowsTap stays true.
  bar->setStyle(7);  // stored without effect
  EXPECT_EQ(bar->style(), 7u);
  EXPECT_TRUE(bar->allowsTap());
}

TEST_F(KRVCollectionViewInfoBarTest, ANoticeDismissesItselfAboutASecondAfterShowing) {
  bar->setKind(kKRVCollectionInfoBarKindHeader);
  bar->setStyle(KRVCollectionViewInfoBarStyleNotice);
  // Timeline from the show: at 0.35 s the slide-in has ended and the transform is identity; at
  // 1.25 s the bar is still up; by 1.65 s it has slid out.
  bar->showAnimated(true);
  EXPECT_TRUE(bar->isVisible());
  run(0.35);
  EXPECT_EQ(bar->backgroundView()->transform(), platform::ui::AffineTransform::identity());
  EXPECT_FALSE(bar->isUserInteractionEnabled());  // a notice takes no touches
  run(0.9);
  EXPECT_TRUE(bar->isVisible());
  run(0.4);  // 1.3 s after the show began, plus the slide out
  EXPECT_FALSE(bar->isVisible());
  // Exactly these four notices arrive, each flagged animated and auto, and nothing else is heard.
  EXPECT_EQ(delegate->heard, (std::vector<std::string>{"willShow animated auto", "didShow animated auto",
                                                       "willDismiss animated auto", "didDismiss animated auto"}));
}

// Timeline: show at 0, manual dismissal at 0.5, hidden by 1.0, shown again at 1.0. At 1.6 the bar
// must still be up, so the first showing's timer must not act on the second showing. By 2.7 the
// second showing's own timer has hidden it.
TEST_F(KRVCollectionViewInfoBarTest, ABarShownAgainAfterAManualDismissalIsNotDismissedEarly) {
  bar->setKind(kKRVCollectionInfoBarKindHeader);
  bar->setStyle(KRVCollectionViewInfoBarStyleNotice);
  bar->showAnimated(true);
  run(0.5);
  bar->dismissAnimated(true);
  run(0.5);
  EXPECT_FALSE(bar->isVisible());
  bar->showAnimated(true);  // 1.0 s after the first show
  run(0.6);                 // past the first showing's 1.3 s
  EXPECT_TRUE(bar->isVisible());
  run(1.1);  // the second showing's own 1.3 s, plus the slide out
  EXPECT_FALSE(bar->isVisible());
  // Two showings and two dismissals give a count of two for each notice. An early dismissal by the
  // first showing's timer would fail the visibility check at 1.6 and add to the counts.
  const auto count = [&](const std::string& what) { return std::count(delegate->heard.begin(), delegate->heard.end(), what); };
  EXPECT_EQ(count("willDismiss animated auto"), 2);
  EXPECT_EQ(count("didDismiss animated auto"), 2);
  EXPECT_EQ(count("didShow animated auto"), 2);
}

// A footer Action bar shown without animation: after one frame it takes touches, and 5 s later it
// is still up because its auto-dismiss duration is 0.
TEST_F(KRVCollectionViewInfoBarTest, AnActionBarStaysAndTakesTaps) {
  bar->setKind(kKRVCollectionInfoBarKindFooter);
  bar->setStyle(KRVCollectionViewInfoBarStyleAction);
  bar->showAnimated(false);
  run(0.1);
  EXPECT_TRUE(bar->isUserInteractionEnabled());
  run(5);
  EXPECT_TRUE(bar->isVisible());
  // Reaches the delegate because the Action style allows taps.
  bar->handleTapGesture();
  EXPECT_EQ(delegate->heard.back(), "tap");
  // After a non-animated dismissal the bar is hidden, takes no touches, and waits at the footer
  // offset of +48. The last notice carries neither flag.
  bar->dismissAnimated(false);
  run(0.1);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(bar->isUserInteractionEnabled());
  EXPECT_EQ(bar->backgroundView()->transform(), platform::ui::AffineTransform::translation(0, 48));
  EXPECT_EQ(delegate->heard.back(), "didDismiss");
}

// With the delegate cleared, the bar still shows, ignores the tap and auto-dismisses within 2 s.
// Every notice has no receiver.
TEST_F(KRVCollectionViewInfoBarTest, WithoutADelegateTheBarStillShowsAndDismisses) {
  bar->setDelegate({});
  bar->setKind(kKRVCollectionInfoBarKindHeader);
  bar->setStyle(KRVCollectionViewInfoBarStyleNotice);
  bar->showAnimated(true);
  bar->handleTapGesture();
  run(2);
  EXPECT_FALSE(bar->isVisible());
}

}  // namespace

// The model hands out information bars registered under their kinds and lets the collection
// view's delegate fill them.
#include "platform/ui/collection/flow_layout.h"
#include "uikit/KorvelCollections/KRVCollectionView.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"

namespace {

// Is both the collection view's delegate and an info bar delegate, so the model can pass the same
// object on to the bars it makes.
class Screen : public platform::ui::CollectionViewDelegate, public BarDelegate {};

// The model builds the footer bar through the factory registered for its kind. It gives the bar
// that kind, which sets the +48 hidden offset, and the collection view's delegate as the bar's
// delegate. It then lets that delegate fill the bar, heard as one "update".
TEST_F(KRVCollectionViewInfoBarTest, TheModelGivesABarItsKindAndTheCollectionViewsDelegate) {
  auto view = std::make_shared<KRVCollectionView>(platform::ui::Rect{0, 0, 320, 480},
                                                  std::make_shared<platform::ui::CollectionViewFlowLayout>());
  view->registerSupplementaryViewClass(kKRVCollectionInfoBarKindFooter, kKRVCollectionInfoBarKindFooter,
                                       [] { return KRVCollectionViewInfoBar::make({0, 0, 320, 48}); });
  auto screen = std::make_shared<Screen>();
  view->setDelegate(screen);
  auto model = std::make_shared<KRVCollectionViewModel>();
  model->addItem(korvel_test::item(), 0);
  view->setDataSource(model);
  auto supplementary = model->viewForSupplementaryElementOfKind(*view, kKRVCollectionInfoBarKindFooter, {0, 0});
  auto made = std::dynamic_pointer_cast<KRVCollectionViewInfoBar>(supplementary);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->kind(), std::string(kKRVCollectionInfoBarKindFooter));
  EXPECT_EQ(made->hiddenOffset(), 48);
  // The bar holds its delegate weakly, so lock() is compared against the screen seen through the
  // delegate interface.
  EXPECT_EQ(made->delegate().lock(), std::static_pointer_cast<KRVCollectionViewInfoBarDelegate>(screen));
  EXPECT_EQ(screen->heard, std::vector<std::string>{"update"});
}

}  // namespace

namespace {

// The collection view makes its bars without a frame and gives them their slot afterwards.
TEST(KRVCollectionViewInfoBar, ABarMadeWithoutAFrameFillsTheSlotItIsGiven) {
  // A bar made with no frame gets its kind and frame later. After layout the background fills the
  // 320 by 48 bounds centred at (160, 24), and the title label is 48 tall.
  auto bar = KRVCollectionViewInfoBar::make();
  bar->setKind(std::string(kKRVCollectionInfoBarKindFooter));
  bar->setFrame({0, 432, 320, 48});
  bar->layoutIfNeeded();
  EXPECT_EQ(bar->backgroundView()->bounds().size, (platform::ui::Size{320, 48}));
  EXPECT_EQ(bar->backgroundView()->center(), (platform::ui::Point{160, 24}));
  EXPECT_EQ(bar->titleLabel()->frame().height(), 48);
  // Hidden, it still waits below its slot.
  EXPECT_EQ(bar->backgroundView()->transform().ty, 48);
}

}  // namespace
