// The dialogs' texts, icons and popover pieces as the built bundle serves them, and the two view
// and controller helpers.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/ui/window/window.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Dialogs/ZANDialogsInternal.h"
#include "uikit/Dialogs/ZANResourcesDialogs.h"

using platform::ui::Size;
using platform::ui::View;
using platform::ui::ViewController;

namespace {

// Whether two images hold the same pixels.
bool samePicture(const std::optional<platform::ui::UiImage>& a, const std::optional<platform::ui::UiImage>& b) {
  // A missing image on either side counts as different, so the cases that expect no image check
  // the optional itself instead.
  if (!a || !b) return false;
  // Compares encoded bytes, not objects, so two separate loads of one resource match.
  return a->pngData().value() == b->pngData().value();
}

// Ids 0 to 6 each map to one text; any other id has none.
TEST(ZANResourcesDialogsTest, TextsComeFromTheKeysOfTheirIds) {
  struct Case {
    std::int32_t id;
    const char* text;
  };
  // The prefixed keys have wordings of their own, so each case shows which key was read.
  for (const Case& c : {Case{0, "Close"}, Case{1, "Cancel"}, Case{2, "Alert"}, Case{3, "Retry"}, Case{4, "OK"},
                        Case{5, "Got it"}, Case{6, "Try again"}})
    EXPECT_EQ(ZANResourcesDialogs::dialogStringForId(c.id), c.text) << "id " << c.id;
  EXPECT_EQ(ZANResourcesDialogs::dialogCancelString(), "Cancel");  // "CancelAction", not the prefixed key
  EXPECT_EQ(ZANResourcesDialogs::dialogAccessibilityAlertString(), "Alert");
  EXPECT_EQ(ZANResourcesDialogs::dialogAcknowledgeString(), "OK");
  EXPECT_EQ(ZANResourcesDialogs::dialogTryAgainString(), "Try again");
}

// Negative ids and both integer extremes answer nothing, as does the first id past the table.
TEST(ZANResourcesDialogsTest, AnIdOutsideTheTableAnswersNothing) {
  for (std::int32_t id : {-1, 7, 100, INT_MIN, INT_MAX}) EXPECT_EQ(ZANResourcesDialogs::dialogStringForId(id), std::nullopt) << id;
}

TEST(ZANResourcesDialogsTest, PopoverPiecesByEdgeIndex) {
  struct Case {
    ZANPopoverEdge edge;
    const char* piece;  // nullptr: none
    const char* arrow;  // nullptr: none
  };
  // Indices go clockwise from the top-left corner: even ones are corners without an arrow, odd
  // ones are sides with one; 8, -1 and INT_MAX have neither.
  const Case cases[] = {
      {0, "corner_top_left", nullptr}, {1, "top", "arrow_top"},
      {2, "corner_top_right", nullptr}, {3, "right", "arrow_right"},
      {4, "corner_bottom_right", nullptr}, {5, "bottom", "arrow_bottom"},
      {6, "corner_bottom_left", nullptr}, {7, "left", "arrow_left"},
      {8, nullptr, nullptr}, {-1, nullptr, nullptr}, {INT_MAX, nullptr, nullptr},
  };
  // Each piece must be the same picture as the resource of that name.
  for (const Case& c : cases) {
    const auto piece = ZANResourcesDialogs::dialogPopoverImageForEdge(c.edge);
    const auto arrow = ZANResourcesDialogs::dialogPopoverArrowImageForEdge(c.edge);
    if (c.piece) {
      EXPECT_TRUE(samePicture(piece, ZANResourcesDialogs::dialogImageWithResourceName(c.piece))) << c.edge;
    } else {
      EXPECT_FALSE(piece) << c.edge;
    }
    if (c.arrow) {
      EXPECT_TRUE(samePicture(arrow, ZANResourcesDialogs::dialogImageWithResourceName(c.arrow))) << c.edge;
    } else {
      EXPECT_FALSE(arrow) << c.edge;
    }
  }
}

// What the popover needs of the pieces: equal sizes on opposite sides, arrows thicker than their
// edges and at least 7 across (its content insets are the arrows' thickness less 7).
TEST(ZANResourcesDialogsTest, PopoverPiecesFitTogether) {
  // A missing image records a failure and yields an empty size, so the comparisons that follow
  // still run.
  auto size = [](ZANPopoverEdge edge, bool arrow) {
    auto image = arrow ? ZANResourcesDialogs::dialogPopoverArrowImageForEdge(edge)
                       : ZANResourcesDialogs::dialogPopoverImageForEdge(edge);
    EXPECT_TRUE(image) << edge;
    return image ? image->size() : Size{};
  };
  // Edge and edge + 4 are opposite: 0 and 4, 2 and 6 are diagonal corners, 1 and 5 top and bottom,
  // 3 and 7 right and left; only odd edges have arrows to compare.
  for (ZANPopoverEdge edge = 0; edge < 4; ++edge) {
    EXPECT_EQ(size(edge, false), size(edge + 4, false)) << edge;
    if (edge % 2 == 1) { EXPECT_EQ(size(edge, true), size(edge + 4, true)) << edge; }
  }
  for (ZANPopoverEdge edge : {ZANPopoverEdgeTop, ZANPopoverEdgeBottom}) {
    // With the insets being arrow thickness less 7, an arrow 12 high gives an inset of 5.
    EXPECT_GT(size(edge, true).height, size(edge, false).height);
    EXPECT_GE(size(edge, true).height, 7);
    EXPECT_GE(size(edge, true).width, 7);
  }
  for (ZANPopoverEdge edge : {ZANPopoverEdgeLeft, ZANPopoverEdgeRight}) {
    EXPECT_GT(size(edge, true).width, size(edge, false).width);
    EXPECT_GE(size(edge, true).width, 7);
    EXPECT_GE(size(edge, true).height, 7);
  }
}

// Every getter must return an image; the download icon and the download image are the same
// picture, and an unknown name gives nothing.
TEST(ZANResourcesDialogsTest, EveryIconIsServed) {
  using Getter = std::optional<platform::ui::UiImage> (*)();
  const std::pair<const char*, Getter> icons[] = {
      {"add photo", ZANResourcesDialogs::dialogAddPhotoIconImage},
      {"from library", ZANResourcesDialogs::dialogAddFromLibraryIconImage},
      {"cancel", ZANResourcesDialogs::dialogCancelIconImage},
      {"copy link", ZANResourcesDialogs::dialogCopyLinkIconImage},
      {"delete", ZANResourcesDialogs::dialogDeleteIconImage},
      {"dismiss", ZANResourcesDialogs::dialogDismissIconImage},
      {"done", ZANResourcesDialogs::dialogDoneIconImage},
      {"download icon", ZANResourcesDialogs::dialogDownloadIconImage},
      {"edit", ZANResourcesDialogs::dialogEditIconImage},
      {"email", ZANResourcesDialogs::dialogEmailIconImage},
      {"learn more", ZANResourcesDialogs::dialogLearnMoreImage},
      {"message", ZANResourcesDialogs::dialogMessageImage},
      {"open web", ZANResourcesDialogs::dialogOpenWebImage},
      {"download", ZANResourcesDialogs::dialogDownloadImage},
      {"print", ZANResourcesDialogs::dialogPrintImage},
      {"report a problem", ZANResourcesDialogs::dialogReportAProblemIconImage},
      {"send feedback", ZANResourcesDialogs::dialogSendFeedbackIconImage},
      {"background", ZANResourcesDialogs::dialogBackgroundImage},
      {"error", ZANResourcesDialogs::dialogErrorImage},
      {"share to Vell", ZANResourcesDialogs::dialogShareToVellIconImage},
  };
  for (const auto& [what, get] : icons) EXPECT_TRUE(get()) << what;
  EXPECT_TRUE(samePicture(ZANResourcesDialogs::dialogDownloadIconImage(), ZANResourcesDialogs::dialogDownloadImage()));
  EXPECT_FALSE(ZANResourcesDialogs::dialogImageWithResourceName("no_such_image"));
}

// The answer is the ancestor whose parent is the window; the window itself and any tree not under
// a window give null.
TEST(ZANResourcesDialogsTest, RootViewIsTheTopLevelViewInsideTheWindow) {
  auto window = std::make_shared<platform::ui::Window>();
  auto top = std::make_shared<View>();
  auto middle = std::make_shared<View>();
  auto leaf = std::make_shared<View>();
  window->addSubview(top);
  top->addSubview(middle);
  middle->addSubview(leaf);
  EXPECT_EQ(zan_rootView(*top), top);  // directly in the window
  EXPECT_EQ(zan_rootView(*leaf), top);
  EXPECT_EQ(zan_rootView(*window), nullptr);

  auto loose = std::make_shared<View>();
  auto child = std::make_shared<View>();
  loose->addSubview(child);
  EXPECT_EQ(zan_rootView(*loose), nullptr);  // no parent
  EXPECT_EQ(zan_rootView(*child), nullptr);  // a tree without a window
}

// A container that names a child for the status bar.
class StatusBarContainer : public ViewController {
 public:
  // One child answers both the style and the hidden question.
  std::shared_ptr<ViewController> child;
  std::shared_ptr<ViewController> childViewControllerForStatusBarStyle() const override { return child; }
  std::shared_ptr<ViewController> childViewControllerForStatusBarHidden() const override { return child; }
};

// A controller naming no child is its own answer; null gives null.
TEST(ZANResourcesDialogsTest, DeepestStatusBarChildFollowsTheChainToItsEnd) {
  auto root = std::make_shared<StatusBarContainer>();
  auto middle = std::make_shared<StatusBarContainer>();
  auto grandchild = std::make_shared<ViewController>();
  EXPECT_EQ(zan_deepestChildViewControllerForStatusBarStyle(root), root);  // names none
  root->child = middle;
  middle->child = grandchild;
  EXPECT_EQ(zan_deepestChildViewControllerForStatusBarStyle(root), grandchild);
  EXPECT_EQ(zan_deepestChildViewControllerForStatusBarHidden(root), grandchild);
  EXPECT_EQ(zan_deepestChildViewControllerForStatusBarStyle(nullptr), nullptr);

  middle->child = root;  // a loop ends at the last controller before the repeat
  // Root to middle to root repeats at root, so middle is the last before the repeat.
  EXPECT_EQ(zan_deepestChildViewControllerForStatusBarStyle(root), middle);
  // Breaks the root and middle cycle of shared pointers, which would otherwise keep both alive
  // after the test.
  middle->child = nullptr;
}

}  // namespace
