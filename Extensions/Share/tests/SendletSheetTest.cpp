// The share sheet in this process, on the real extension host: how it reads the shared items into a
// title, address, body and images, how it lays them out and reads them to the screen reader, the
// accounts and labels it offers and how the pickers change them, a Post pressed while items load,
// what it tells at the post deadline, the body's rule, and the picture of the sheet.
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <sqlite3.h>

#include "Extensions/Share/NTRComposeServiceViewController.h"
#include "Extensions/Share/NTRSendletConstants.h"
#include "Extensions/Share/program/SendletReport.h"
#include "Extensions/Share/program/SendletScript.h"
#include "Extensions/Share/tests/SendletTestSupport.h"
#include "SSOAuth/SSOKeychain.h"
#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Store/NTRWorkClaim.h"
#include "fetcher/tests/NFKLogCapture.h"
#include "metrics/ZVLFellwoodLogger.h"
#include "platform/base/class_registry.h"
#include "platform/base/image.h"
#include "platform/ext/host/extension_host.h"
#include "platform/ext/host/type_identifiers.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/server_trust.h"
#include "platform/security/keychain.h"
#include "uikit/HUD/ZANHUDManager.h"
#include "uikit/HUD/ZANHUDMessageView.h"
#include "platform/base/application.h"
#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/picture/picture.h"
#include "platform/ui/picture/tests/reference_picture.h"

namespace {

using platform::ExtensionItem;
using platform::ItemProvider;
using platform::ui::AttributedString;

ExtensionItem item(std::optional<std::string> title, std::optional<std::string> text,
                   std::vector<std::shared_ptr<ItemProvider>> attachments = {}) {
  ExtensionItem made;
  if (title) made.attributedTitle = AttributedString(*title);
  if (text) made.attributedContentText = AttributedString(*text);
  made.attachments = std::move(attachments);
  return made;
}

// Whether any layer of the tree still runs an animation.
bool animating(const platform::ui::Layer& layer) {
  const auto* animations = platform::ui::LayerAnimations::existing(layer);
  if (animations && !animations->animationKeys().empty()) return true;
  for (const auto& sublayer : layer.sublayers())
    if (animating(*sublayer)) return true;
  return false;
}

// The HUD message on screen under `view`, if any.
const ZANHUDMessageView* messageView(const platform::ui::View& view) {
  for (const auto& subview : view.subviews()) {
    if (const auto* found = dynamic_cast<const ZANHUDMessageView*>(subview.get())) return found;
    if (const auto* found = messageView(*subview)) return found;
  }
  return nullptr;
}

std::shared_ptr<ItemProvider> webAddress(const std::string& url) { return ItemProvider::withURL(*platform::Url::parse(url)); }

class SendletSheetTest : public sendlettest::SendletEndToEndTest {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      platform::ClassRegistry::shared().registerClass<NTRComposeServiceViewController>("NTRComposeServiceViewController");
      return true;
    }();
    (void)registered;
    prepareContainer();
    // The sheet of this process reads the keychain the main app wrote.
    platform::Keychain::setShared(std::make_shared<platform::Keychain>(platform::KeychainSettings::fromEnvironment()));
    SSOKeychain::resetAccessGroupCache();
    // Each test has a CA of its own; the process trusts the current one.
    previousCA_ = platform::trustedCAFile();
    platform::setTrustedCAFile(authority_.certificateFile());
    // The process-wide event logger keeps the folder it was made with: the sheet's events go to
    // this test's folder, not to one an earlier test removed (which they would make again).
    ZVLFellwoodLogger::sharedInstance()->setLogDirectory(folder_ / "home" / "Library" / "Caches" / "ZVLFellwoodLogger");
  }
  void TearDown() override {
    // Messages still queued in the process-wide HUD go with their test.
    ZANHUDManager::dismissAndCallCompletionBlocksWithCategory(std::nullopt);
    (void)platform::runMainLoopUntil([] { return false; }, 0.3);
    // The sheet's last events are written before this test's folder goes.
    ZVLFellwoodLogger::sharedInstance()->queue()->sync([] {});
    platform::setTrustedCAFile(previousCA_);
    platform::Keychain::setShared(nullptr);
    SSOKeychain::resetAccessGroupCache();
    platform::ui::AccessibilityBus::shared().setVoiceOverRunning(false);
  }

  std::optional<std::filesystem::path> previousCA_;

  // Runs the host with these items; `script` plays the user with the sheet once it has appeared
  // and its items have loaded. Returns what the host printed.
  std::string host(std::vector<ExtensionItem> items,
                   const std::function<void(platform::ExtensionHostSession&, NTRComposeServiceViewController&)>& script,
                   bool waitForLoads = true) {
    std::ostringstream output;
    platform::ExtensionHostOptions options;
    options.bundlePath = std::filesystem::path(VELL_SENDLET_BUNDLE);
    options.windowSize = platform::ui::Size{375, 667};
    options.inputItems = std::move(items);
    options.deadlineSeconds = 30;
    options.backgroundGraceSeconds = 0.5;
    options.output = &output;
    options.afterAppear = [&](platform::ExtensionHostSession& session) {
      auto sheet = std::dynamic_pointer_cast<NTRComposeServiceViewController>(session.controller());
      ASSERT_TRUE(sheet);
      if (waitForLoads) {
        ASSERT_TRUE(session.runUntil([&] { return sheet->numberOfLoadingItems() == 0; }));
      }
      sheet->view()->layoutIfNeeded();
      script(session, *sheet);
      if (!session.context()->isRequestFinished()) session.finish();
    };
    (void)platform::runExtensionHost(options);
    return output.str();
  }
};

TEST_F(SendletSheetTest, ASharedPageShowsItsTitleInBoldAboveTheUnderlinedAddressAndLeavesTheBodyEmpty) {
  host({item("Harbour walk", std::nullopt, {webAddress("https://example.com/walk")})},
       [](auto&, NTRComposeServiceViewController& sheet) {
         EXPECT_EQ(sheet.noteTitle(), "Harbour walk");
         EXPECT_EQ(sheet.noteUrl(), "https://example.com/walk");
         const auto& title = sheet.titleView()->attributedText();
         EXPECT_EQ(title.string(), "Harbour walk\nhttps://example.com/walk");
         auto bold = title.attributesAt(0);
         auto address = title.attributesAt(title.length() - 1);
         ASSERT_TRUE(bold.font && address.font);
         EXPECT_EQ(*bold.font, NTRSendletConstants::titleFont());
         EXPECT_EQ(address.underlineStyle, platform::ui::UnderlineStyle::Single);
         EXPECT_NE(bold.underlineStyle, platform::ui::UnderlineStyle::Single);
         EXPECT_TRUE(sheet.contentText().empty());
         EXPECT_FALSE(sheet.placeholderView()->isHidden());
         // The body starts 10 points under the title, and so does the placeholder.
         const double titleHeight = sheet.titleView()->frame().size.height;
         EXPECT_GT(titleHeight, 0);
         EXPECT_DOUBLE_EQ(sheet.textView()->textContainerInset().top, titleHeight + 10);
         EXPECT_DOUBLE_EQ(sheet.placeholderView()->frame().origin.y, titleHeight + 10);
       });
}

TEST_F(SendletSheetTest, TextWithoutAnAddressBecomesTheBodyAndTheBodyStartsAtTheTop) {
  host({item(std::nullopt, "Buy olives")}, [](auto&, NTRComposeServiceViewController& sheet) {
    EXPECT_EQ(sheet.contentText(), "Buy olives");
    EXPECT_TRUE(sheet.noteTitle().empty());
    EXPECT_TRUE(sheet.titleView()->attributedText().string().empty());
    EXPECT_TRUE(sheet.placeholderView()->isHidden());
    EXPECT_DOUBLE_EQ(sheet.textView()->textContainerInset().top, 0);
  });
}

TEST_F(SendletSheetTest, TitlesOfSeveralItemsRunTogetherAndAFileImageIsLoadedAsAnImage) {
  auto jpeg = platform::Image::blank({8, 8})->jpegData(0.9);
  ASSERT_TRUE(jpeg);
  auto path = file("tiny.jpg");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
  host({item("A", std::nullopt, {webAddress("https://example.com/a"), ItemProvider::withFile(path)}), item("B", std::nullopt)},
       [](auto&, NTRComposeServiceViewController& sheet) {
         EXPECT_EQ(sheet.noteTitle(), "AB");
         EXPECT_EQ(sheet.noteUrl(), "https://example.com/a");
         EXPECT_EQ(sheet.noteImages().size(), 1u);
       });
}

// The host learns which shared images the note goes without, and why.
TEST_F(SendletSheetTest, AnImageThatCannotBeReadIsListedAsLeftOutWithItsReason) {
  auto jpeg = platform::Image::blank({8, 8})->jpegData(0.9);
  ASSERT_TRUE(jpeg);
  auto good = file("good.jpg");
  std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
  auto broken = file("broken.jpg");
  std::ofstream(broken) << "not a picture";
  auto readable = ItemProvider::withFile(good);
  auto unreadable = ItemProvider::withFile(broken);
  auto missing = ItemProvider::withFile(file("missing.png"));
  host({item("Pictures", std::nullopt, {readable, unreadable, missing})}, [&](auto&, NTRComposeServiceViewController& sheet) {
    EXPECT_EQ(sheet.noteImages().size(), 1u);
    ASSERT_EQ(sheet.leftOutImages().size(), 2u);
    std::set<std::shared_ptr<ItemProvider>> listed;
    for (const auto& left : sheet.leftOutImages()) {
      listed.insert(left.provider);
      EXPECT_FALSE(left.reason.localizedDescription().empty());
    }
    EXPECT_EQ(listed, (std::set<std::shared_ptr<ItemProvider>>{unreadable, missing}));
  });
}

TEST_F(SendletSheetTest, OnlyAccountsTheStoreKnowsAreOfferedAndTheFirstIsSelected) {
  // A second account signed in on the device that the main app has not stored.
  auto configuration = SSOConfiguration::make(NTRExtensionsAuthManager::clientID());
  auto stranger = SSOIdentityPrivate::make(configuration);
  stranger->auth()->setUserID(std::string("2002"));
  stranger->auth()->setUserEmail(std::string("bo@example.com"));
  stranger->auth()->setRefreshToken(std::string("rt-bo"));
  std::optional<platform::Error> error;
  ASSERT_TRUE(SSOKeychain::writeIdentity(*stranger, error));
  host({item(std::nullopt, "x")}, [](auto&, NTRComposeServiceViewController& sheet) {
    ASSERT_EQ(sheet.accounts().size(), 1u);
    EXPECT_EQ(sheet.selectedAccount()->accountId(), sendlettest::kAccount);
    EXPECT_EQ(sheet.accountsItem()->value(), sendlettest::kEmail);
    EXPECT_FALSE(sheet.accountsItem()->valuePending());
  });
}

TEST_F(SendletSheetTest, TickedLabelsAreListedByNameAndATapTogglesOne) {
  ASSERT_EQ(mainApp("add-label 1001 l-beta beta add-label 1001 l-Alpha Alpha add-label 1001 l-alpha alpha").status, 0);
  host({item(std::nullopt, "x")}, [](platform::ExtensionHostSession& session, NTRComposeServiceViewController& sheet) {
    ASSERT_TRUE(sheet.tapConfigurationItem(1));
    auto picker = std::dynamic_pointer_cast<NTRSendletLabelPickerController>(sheet.sheetNavigationController()->topViewController());
    ASSERT_TRUE(picker);
    session.runUntil([&] { return !sheet.sheetNavigationController()->transitionCoordinator(); });
    auto rowOf = [&](const std::string& name) {
      for (std::size_t i = 0; i < picker->labels().size(); ++i)
        if (picker->labels()[i]->name() == name) return static_cast<int>(i);
      ADD_FAILURE() << "no row " << name;
      return 0;
    };
    for (const char* name : {"beta", "Alpha", "alpha"}) picker->tapRow(rowOf(name));
    EXPECT_EQ(sheet.labelsItem()->value(), "Alpha, alpha, beta");
    // The tick follows each tap, and so does the row.
    picker->tableView()->layoutIfNeeded();
    auto cell = picker->tableView()->cellForRowAtIndexPath({0, rowOf("beta")});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->accessoryType(), platform::ui::TableViewCellAccessoryType::Checkmark);
    picker->tapRow(rowOf("beta"));
    EXPECT_EQ(sheet.labelsItem()->value(), "Alpha, alpha");
    picker->tableView()->layoutIfNeeded();
    cell = picker->tableView()->cellForRowAtIndexPath({0, rowOf("beta")});
    EXPECT_EQ(cell->accessoryType(), platform::ui::TableViewCellAccessoryType::None);
    picker->tapRow(rowOf("beta"));
    EXPECT_EQ(sheet.labelsItem()->value(), "Alpha, alpha, beta");
    // The picker stays open while ticking; reopened, it shows the same ticks.
    EXPECT_EQ(sheet.sheetNavigationController()->topViewController(), picker);
    EXPECT_EQ(sheet.createLabelPicker()->selectedLabelIds(), (std::set<std::string>{"l-beta", "l-Alpha", "l-alpha"}));
  });
}

TEST_F(SendletSheetTest, ALabelNameFromTheServerIsShownCutToASensibleLength) {
  // 100 KB of name, with an emoji where the cut falls: the cut moves before it.
  const std::string emoji = "\xF0\x9F\x98\x80";
  const std::string name = std::string(99, 'a') + emoji + std::string(100000, 'b');
  ASSERT_EQ(mainApp("add-label 1001 l-long " + sendlettest::quoted(name)).status, 0);
  const std::string shown = std::string(99, 'a') + "\u2026";
  host({item(std::nullopt, "x")}, [&](platform::ExtensionHostSession& session, NTRComposeServiceViewController& sheet) {
    ASSERT_TRUE(sheet.tapConfigurationItem(1));
    auto picker = std::dynamic_pointer_cast<NTRSendletLabelPickerController>(sheet.sheetNavigationController()->topViewController());
    ASSERT_TRUE(picker);
    session.runUntil([&] { return !sheet.sheetNavigationController()->transitionCoordinator(); });
    int row = -1;
    for (std::size_t i = 0; i < picker->labels().size(); ++i)
      if (picker->labels()[i]->labelId() == "l-long") row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    picker->tableView()->layoutIfNeeded();
    auto cell = picker->tableView()->cellForRowAtIndexPath({0, row});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), shown);
    picker->tapRow(row);
    EXPECT_EQ(sheet.labelsItem()->value(), shown);
    // Only what is shown is cut: the label ticked is the server's.
    ASSERT_EQ(sheet.selectedLabels().size(), 1u);
    EXPECT_EQ(sheet.selectedLabels()[0]->name(), name);
  });
}

// Each image is read and made on the sheet's one image queue, in the order shared; one that cannot
// be read is named with its reason and the rest go ahead.
TEST_F(SendletSheetTest, SharedImagesAreMadeOneAtATimeInTheirOrderAndOneLeftOutIsNamed) {
  auto inFlight = std::make_shared<std::atomic<int>>(0);
  auto most = std::make_shared<std::atomic<int>>(0);
  auto slowImage = [=](platform::Bytes data) {
    auto provider = std::make_shared<ItemProvider>();
    provider->registerItem(platform::kTypeIdentifierPNG, [=]() -> platform::Expected<platform::ProvidedItem> {
      const int now = ++*inFlight;
      for (int seen = most->load(); now > seen && !most->compare_exchange_weak(seen, now);) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      --*inFlight;
      return platform::ProvidedItem(data);
    });
    return provider;
  };
  const auto png = [](int width) { return *platform::Image::blank({width, 20})->pngData(); };
  platform::Bytes corrupt = png(60);
  corrupt.resize(corrupt.size() / 2);
  const auto unreadable = slowImage(corrupt);
  host({item(std::nullopt, "x", {slowImage(png(30)), unreadable, slowImage(png(40)), slowImage(png(50))})},
       [&](auto&, NTRComposeServiceViewController& sheet) {
         EXPECT_EQ(most->load(), 1) << "images made side by side";
         ASSERT_EQ(sheet.noteImages().size(), 3u);
         EXPECT_EQ(sheet.noteImages()[0].size.width, 30);
         EXPECT_EQ(sheet.noteImages()[1].size.width, 40);
         EXPECT_EQ(sheet.noteImages()[2].size.width, 50);
         ASSERT_EQ(sheet.leftOutImages().size(), 1u);
         EXPECT_EQ(sheet.leftOutImages()[0].provider, unreadable);
         EXPECT_EQ(sheet.leftOutImages()[0].reason.domain(), platform::kImageErrorDomain);
         EXPECT_EQ(sheet.leftOutImages()[0].reason.code(), platform::kImageErrorCorruptData);
       });
}

TEST_F(SendletSheetTest, ChoosingAnotherAccountClosesThePickerAndClearsTheLabels) {
  ASSERT_EQ(mainApp("add-account 3003 cy@example.com add-label 3003 l-cy Cyan").status, 0);
  host({item(std::nullopt, "x")}, [](platform::ExtensionHostSession& session, NTRComposeServiceViewController& sheet) {
    ASSERT_EQ(sheet.accounts().size(), 2u);
    // Tick a label of the first account.
    sheet.tapConfigurationItem(1);
    auto labels = std::dynamic_pointer_cast<NTRSendletLabelPickerController>(sheet.sheetNavigationController()->topViewController());
    ASSERT_TRUE(labels && !labels->labels().empty());
    labels->tapRow(0);
    sheet.popConfigurationViewController();
    session.runUntil([&] { return sheet.sheetNavigationController()->viewControllers().size() == 1; });
    ASSERT_FALSE(sheet.labelsItem()->value().value_or("").empty());

    sheet.tapConfigurationItem(0);
    auto accounts = std::dynamic_pointer_cast<NTRSendletAccountPickerController>(sheet.sheetNavigationController()->topViewController());
    ASSERT_TRUE(accounts);
    session.runUntil([&] { return !sheet.sheetNavigationController()->transitionCoordinator(); });
    const auto selected = sheet.selectedAccount()->accountId();
    int same = -1, other = -1;
    for (std::size_t i = 0; i < accounts->accounts().size(); ++i)
      (accounts->accounts()[i]->accountId() == selected ? same : other) = static_cast<int>(i);
    // The ticked account again: nothing changes and the picker stays.
    accounts->tapRow(same);
    EXPECT_EQ(sheet.sheetNavigationController()->topViewController(), accounts);
    EXPECT_FALSE(sheet.labelsItem()->value().value_or("").empty());
    // Another account: the picker goes, the row shows its name, the labels are its own, none ticked.
    accounts->tapRow(other);
    session.runUntil([&] { return sheet.sheetNavigationController()->viewControllers().size() == 1; });
    EXPECT_NE(sheet.selectedAccount()->accountId(), selected);
    EXPECT_EQ(sheet.accountsItem()->value(), sheet.selectedAccount()->accountName());
    EXPECT_EQ(sheet.labelsItem()->value(), "");
    EXPECT_TRUE(sheet.selectedLabels().empty());
    std::vector<std::string> names;
    for (const auto& label : sheet.labels()) names.push_back(label->name().value_or(""));
    const std::vector<std::string> expected =
        sheet.selectedAccount()->accountId() == "3003" ? std::vector<std::string>{"Cyan"}
                                                       : std::vector<std::string>{"Ideas", "Travel"};
    EXPECT_EQ(names, expected);
  });
}

TEST_F(SendletSheetTest, TheScreenReaderHearsTheTitleAFullStopAndTheBody) {
  platform::ui::AccessibilityBus::shared().setVoiceOverRunning(true);
  host({item("Walk", std::nullopt, {webAddress("https://example.com/w")})}, [](auto&, NTRComposeServiceViewController& sheet) {
    auto text = sheet.textView();
    ASSERT_TRUE(text->becomeFirstResponder());
    ASSERT_TRUE(text->insertText("Lovely"));
    EXPECT_EQ(text->accessibilityLabel(), "Note");
    EXPECT_EQ(text->accessibilityValue(), "Walk\nhttps://example.com/w.Lovely");
    EXPECT_TRUE(sheet.placeholderView()->isHidden());
  });
}

TEST_F(SendletSheetTest, APostPressedWhileItemsLoadWaitsForTheLastAndMakesTheNoteOnce) {
  setenv("VELL_FORCE_OFFLINE", "1");
  // Two attachments whose loads finish only when the test lets them.
  auto release = std::make_shared<std::atomic<int>>(0);
  auto held = [release](int index, std::string url) {
    auto provider = std::make_shared<ItemProvider>();
    provider->registerItem(platform::kTypeIdentifierURL, [release, index, url]() -> platform::Expected<platform::ProvidedItem> {
      while (release->load() < index) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return platform::ProvidedItem(*platform::Url::parse(url));
    });
    return provider;
  };
  auto printed = host({item("Slow", std::nullopt, {held(1, "https://example.com/1"), held(2, "https://example.com/2")})},
                      [&](platform::ExtensionHostSession& session, NTRComposeServiceViewController& sheet) {
                        EXPECT_EQ(sheet.numberOfLoadingItems(), 2);
                        sheet.postButton()->sendAction();
                        sheet.postButton()->sendAction();
                        EXPECT_TRUE(sheet.isPendingPost());
                        EXPECT_FALSE(sheet.postedNoteClientId());
                        release->store(1);
                        session.runUntil([&] { return sheet.numberOfLoadingItems() == 1; });
                        EXPECT_FALSE(sheet.postedNoteClientId());
                        release->store(2);
                        session.runUntil([&] { return session.context()->isRequestFinished(); });
                        ASSERT_TRUE(sheet.postedNoteClientId());
                        // "Note saved" is up; its View action opens the note in the main app.
                        const ZANHUDMessageView* shown = nullptr;
                        (void)platform::runMainLoopUntil([&] { return (shown = messageView(*session.window())) != nullptr; }, 20);
                        ASSERT_TRUE(shown);
                        EXPECT_EQ(shown->message()->text(), "Note saved");
                        ASSERT_EQ(shown->message()->actions().size(), 1u);
                        EXPECT_EQ(shown->message()->actions()[0]->title(), "View");
                        shown->message()->actions()[0]->handler()();
                        auto opened = platform::Application::sharedApplication()->openedURLs();
                        ASSERT_FALSE(opened.empty());
                        EXPECT_EQ(opened.back(), "comzantorvell://node/?id=" + *sheet.postedNoteClientId() + "&accountId=1001");
                      },
                      false);
  ::unsetenv("VELL_FORCE_OFFLINE");
  EXPECT_NE(printed.find("host: completed"), std::string::npos) << printed;
  auto store = openStore();
  auto found = notes(*store);
  ASSERT_EQ(found.size(), 1u);
  // The address whose load finished last is the note's.
  EXPECT_EQ(found[0]->listItems().at(0)->text(), "https://example.com/2");
  EXPECT_TRUE(found[0]->isDirty().value_or(false));
}

// An image whose load never finishes (a shared file that never answers) is left out at the post
// deadline: the note, title included, is saved without it and the request completes.
TEST_F(SendletSheetTest, AnItemStillLoadingAtThePostDeadlineIsLeftOutAndTheNoteIsSaved) {
  setenv("VELL_FORCE_OFFLINE", "1");
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto stuck = std::make_shared<ItemProvider>();
  stuck->registerItem(platform::kTypeIdentifierJPEG, [release]() -> platform::Expected<platform::ProvidedItem> {
    while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return platform::ProvidedItem(platform::Bytes{0xFF, 0xD8});
  });
  auto printed = host({item("Kept title", "Kept text", {stuck})},
                      [&](platform::ExtensionHostSession& session, NTRComposeServiceViewController& sheet) {
                        sheet.setPostDeadline(1);
                        sheet.postButton()->sendAction();
                        EXPECT_TRUE(sheet.isPendingPost());
                        EXPECT_TRUE(session.runUntil([&] { return session.context()->isRequestFinished(); }));
                        EXPECT_TRUE(sheet.postedNoteClientId());
                      },
                      false);
  release->store(true);
  ::unsetenv("VELL_FORCE_OFFLINE");
  EXPECT_NE(printed.find("host: completed"), std::string::npos) << printed;
  auto store = openStore();
  auto found = notes(*store);
  ASSERT_EQ(found.size(), 1u);
  // Without a web address the shared title and text are the note's body.
  ASSERT_EQ(found[0]->listItems().size(), 1u);
  EXPECT_NE(found[0]->listItems()[0]->text().value_or("").find("Kept title"), std::string::npos);
  EXPECT_TRUE(found[0]->blobs().empty());
}

// The post deadline runs from Post, so it also holds the token request and the first sync: long
// enough for those on a loaded machine, while every upload of the image is refused (an attempt,
// retried after seconds, takes a refusal or two).
TEST_F(SendletSheetTest, AnImageThatCannotBeUploadedClosesTheRequestAtTheDeadlineLeavingItsBlobPending) {
  for (int i = 0; i < 20; ++i) notes_->uploads().queueFault({uploadserver::Fault::Kind::Answer503, 0});
  auto jpeg = platform::Image::blank({16, 16})->jpegData(0.9);
  ASSERT_TRUE(jpeg);
  auto path = file("refused.jpg");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
  auto printed = host({item(std::nullopt, "Refused upload", {ItemProvider::withFile(path)})},
                      [](platform::ExtensionHostSession& session, NTRComposeServiceViewController& sheet) {
                        sheet.setPostDeadline(10);
                        sheet.postButton()->sendAction();
                        EXPECT_TRUE(session.runUntil([&] { return session.context()->isRequestFinished(); }));
                        EXPECT_TRUE(sheet.isDismissed());
                        EXPECT_EQ(sheet.blobsWaitingForUpload().size(), 1u);
                        // The first sync's answer is the last one: the note on the server, no media.
                        ASSERT_TRUE(sheet.noteAtLastSync());
                        EXPECT_TRUE(sheet.noteAtLastSync()->sent);
                        EXPECT_EQ(sheet.noteAtLastSync()->images, 1u);
                        EXPECT_EQ(sheet.noteAtLastSync()->uploaded, 0u);
                      });
  EXPECT_NE(printed.find("host: completed"), std::string::npos) << printed;
  auto store = openStore();
  auto found = notes(*store);
  ASSERT_EQ(found.size(), 1u);
  // The note reached the server; its image waits for the main app.
  EXPECT_TRUE(found[0]->serverId());
  ASSERT_EQ(found[0]->blobs().size(), 1u);
  EXPECT_FALSE(found[0]->blobs()[0]->mediaId());
  EXPECT_EQ(notes_->syncs().size(), 1u);
}

// Another program takes the account's sync turn after the share's first sync went through (as the
// first image's upload starts) and keeps it past the post deadline: the note and both images' bytes
// reach the server, and only the sync that sends the images' media ids is left. The share, played
// and reported as the program does, says at the deadline what is true as the store shows it: the
// media ids left for the next sync (exit 4), or, when the other program's sync sent them meanwhile,
// the share whole (exit 0) with no failure. Neither says the note was not sent.
TEST_F(SendletSheetTest, AtTheDeadlineTheShareSaysWhatReachedTheServerAndWhatIsLeft) {
  const struct {
    const char* name;
    bool otherProgramSendsMediaIds;
    std::optional<std::string> failure;
    const char* logged;
    const char* line;
    int status;
  } cases[] = {
      {"media ids left", false, "The share's time ran out before its sync sent the images' media ids.",
       "before its sync sent the images' media ids; the next sync sends them",
       "share: note saved, synced, 2 images uploaded, their media ids to be sent by the next sync (The share's time ran "
       "out before its sync sent the images' media ids.)\n",
       kSendletIncompleteExitStatus},
      {"all on the server", true, std::nullopt, "with the note and its images on the server",
       "share: note saved, synced, 2 images uploaded\n", 0},
  };
  SendletRequest request;
  request.title = "Held turn";
  for (int i = 0; i < 2; ++i) {
    auto jpeg = platform::Image::blank({16 + i, 16})->jpegData(0.9);
    ASSERT_TRUE(jpeg);
    request.images.push_back(file("held-turn-" + std::to_string(i) + ".jpg"));
    std::ofstream(request.images.back(), std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
  }
  std::mutex turnMutex;
  std::unique_ptr<NTRWorkClaim> otherProgramsTurn;
  bool turnTried = false;
  // The first pass gave the turn up before its answer was reported, and no upload can finish before
  // its start is answered: the sync after the uploads finds the turn taken.
  notes_->uploads().setStartCheck([&](const httplib::Request&, httplib::Response&) {
    std::lock_guard lock(turnMutex);
    if (!turnTried) {
      if (auto turn = NTRWorkClaim::waitForSyncTurn(sendlettest::kAccount, 0)) otherProgramsTurn = std::move(*turn);
    }
    turnTried = true;
    return true;
  });
  std::atomic<bool> passWaitsForTurn{false};
  NTRWorkClaim::setSyncTurnWaitHookForTesting([&] { passWaitsForTurn = true; });
  fetchertest::ScopedLogCapture log;
  // Whatever the test's outcome, the hooks let go of its state before it goes, and the turn is free.
  struct Restore {
    std::function<void()> run;
    ~Restore() { run(); }
  } restore{[&] {
    NTRWorkClaim::setSyncTurnWaitHookForTesting(nullptr);
    notes_->uploads().setStartCheck(nullptr);
    std::lock_guard lock(turnMutex);
    otherProgramsTurn.reset();
  }};

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(turnMutex);
      turnTried = false;
    }
    passWaitsForTurn = false;
    request.text = std::string(c.name);
    auto items = request.inputItems();
    ASSERT_TRUE(items);
    SendletScript script;
    script.ending = SendletScript::Ending::Post;
    auto printed = host(std::move(*items), [&](platform::ExtensionHostSession& session,
                                               NTRComposeServiceViewController& sheet) {
      script.play(session);
      ASSERT_TRUE(session.runUntil([&] { return passWaitsForTurn.load(); }));
      {
        std::lock_guard lock(turnMutex);
        ASSERT_TRUE(otherProgramsTurn) << "the turn was free as the uploads started";
      }
      EXPECT_TRUE(sheet.blobsWaitingForUpload().empty()) << "the sync after the uploads waits";
      if (c.otherProgramSendsMediaIds) {
        // The other program's sync sends the images' media ids: its save leaves them synced.
        auto other = openStore();
        for (const auto& note : notes(*other))
          if (note->clientId() == sheet.postedNoteClientId())
            for (const auto& blob : note->blobs()) blob->setIsDirty(false);
        ASSERT_FALSE(other->saveChanges());
      }
      sheet.setPostDeadline(0);
      ASSERT_TRUE(session.runUntil([&] { return session.context()->isRequestFinished(); }));

      ASSERT_TRUE(sheet.noteAtDeadline());
      const auto& atDeadline = *sheet.noteAtDeadline();
      EXPECT_TRUE(atDeadline.sent);
      EXPECT_EQ(atDeadline.images, 2u);
      EXPECT_EQ(atDeadline.uploaded, c.otherProgramSendsMediaIds ? 2u : 0u);
      EXPECT_EQ(atDeadline.mediaIdsToSend, c.otherProgramSendsMediaIds ? 0u : 2u);
      if (c.failure) {
        ASSERT_TRUE(sheet.sendFailure());
        EXPECT_EQ(sheet.sendFailure()->localizedDescription(), *c.failure);
      } else {
        EXPECT_FALSE(sheet.sendFailure()) << sheet.sendFailure()->description();
      }
      EXPECT_NE(log.countContaining(c.logged), 0u);
      EXPECT_EQ(log.countContaining("before the note reached the server"), 0u);

      // The store holds the note synced, with its server id, and both images with their media ids.
      auto store = openStore();
      for (const auto& note : notes(*store)) {
        if (note->clientId() != sheet.postedNoteClientId()) continue;
        EXPECT_TRUE(note->serverId());
        EXPECT_FALSE(note->isDirty().value_or(true));
        ASSERT_EQ(note->blobs().size(), 2u);
        for (const auto& blob : note->blobs()) {
          EXPECT_FALSE(blob->mediaId().value_or("").empty());
          EXPECT_EQ(blob->isDirty().value_or(true), !c.otherProgramSendsMediaIds);
        }
      }

      // The other program ends; the share's waiting sync takes its turn and ends before the next case.
      {
        std::lock_guard lock(turnMutex);
        otherProgramsTurn.reset();
      }
      EXPECT_TRUE(platform::runMainLoopUntil([&] { return !sheet.nodeSyncManager()->isSyncing(); }, 20));
    });
    ASSERT_NE(printed.find("host: completed"), std::string::npos) << printed;
    std::ostringstream out, err;
    EXPECT_EQ(reportShare(request, script, static_cast<int>(platform::ExtensionHostStatus::Completed), out, err),
              c.status);
    EXPECT_EQ(out.str(), c.line);
  }
}

// An image whose upload fails until the media sync's attempts run out is no longer waited for: the
// request completes after the second sync, before the post deadline, and the sheet keeps the reason.
TEST_F(SendletSheetTest, AnImageWhoseUploadAttemptsRunOutIsLeftForLaterBeforeTheDeadline) {
  notes_->uploads().failNextStarts(std::vector<int>(NTRBlobSyncManager::kMaxUploadAttempts, 503));
  auto jpeg = platform::Image::blank({16, 16})->jpegData(0.9);
  ASSERT_TRUE(jpeg);
  auto path = file("refused-start.jpg");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
  auto printed = host({item(std::nullopt, "Refused starts", {ItemProvider::withFile(path)})},
                      [](platform::ExtensionHostSession& session, NTRComposeServiceViewController& sheet) {
                        sheet.setPostDeadline(25);
                        sheet.blobSyncManager()->setUploadRetryInterval(0.01);
                        sheet.postButton()->sendAction();
                        EXPECT_TRUE(session.runUntil([&] { return session.context()->isRequestFinished(); }));
                        EXPECT_FALSE(sheet.sendFailure()) << "closed before the deadline";
                        EXPECT_TRUE(sheet.blobsWaitingForUpload().empty());
                        ASSERT_EQ(sheet.imagesLeftForLater().size(), 1u);
                        EXPECT_EQ(sheet.imagesLeftForLater().begin()->second.code(), 503);
                      });
  EXPECT_NE(printed.find("host: completed"), std::string::npos) << printed;
  int starts = 0;
  for (const auto& request : notes_->uploads().requests()) starts += request.command == "start" ? 1 : 0;
  EXPECT_EQ(starts, NTRBlobSyncManager::kMaxUploadAttempts);
  EXPECT_EQ(notes_->syncs().size(), 2u) << "the second sync still ran";
  auto store = openStore();
  auto found = notes(*store);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_EQ(found[0]->blobs().size(), 1u);
  EXPECT_FALSE(found[0]->blobs()[0]->mediaId());
}

// Whether the share went through whole is what its last sync's answer showed: a note and image
// another program changes afterwards (marks due to be sent again, say) are that program's to send.
TEST_F(SendletSheetTest, TheNoteAsTheLastSyncLeftItIsWhatTheShareReports) {
  auto jpeg = platform::Image::blank({16, 16})->jpegData(0.9);
  ASSERT_TRUE(jpeg);
  auto path = file("whole.jpg");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
  auto printed = host({item("Whole", "Body", {ItemProvider::withFile(path)})},
                      [&](platform::ExtensionHostSession& session, NTRComposeServiceViewController& sheet) {
                        sheet.postButton()->sendAction();
                        EXPECT_TRUE(session.runUntil([&] { return session.context()->isRequestFinished(); }));
                        ASSERT_TRUE(sheet.noteAtLastSync());
                        EXPECT_TRUE(sheet.noteAtLastSync()->isWhole());
                        EXPECT_EQ(sheet.noteAtLastSync()->images, 1u);
                        // Another program marks the image due to be sent again.
                        auto other = openStore();
                        auto found = notes(*other);
                        ASSERT_EQ(found.size(), 1u);
                        ASSERT_EQ(found[0]->blobs().size(), 1u);
                        found[0]->blobs()[0]->markDirty(false);
                        ASSERT_FALSE(other->saveChanges());
                        EXPECT_TRUE(sheet.noteAtLastSync()->isWhole());
                        EXPECT_FALSE(NTRSentNote::of(*notes(*openStore())[0]).isWhole()) << "the store's view";
                      });
  EXPECT_NE(printed.find("host: completed"), std::string::npos) << printed;
}

// Another program's sync changes the note's image while this share's sync after the upload is
// answered, so that the merge keeps the image due to be sent again (as it does when another
// program's older copy took the media id from the server): the share syncs again, a few times at
// most, and what the last sync left is what it reports.
TEST_F(SendletSheetTest, AnImageKeptOverTheServersCopyIsSentAgainAFewTimesAtMost) {
  const struct {
    const char* name;
    int keptSyncs;  // syncs after the first whose image another program changes
    bool whole;
  } cases[] = {{"kept once", 1, true}, {"kept at every sync", 1 + kNTRSendletMaxResyncs, false}};
  auto jpeg = platform::Image::blank({16, 16})->jpegData(0.9);
  ASSERT_TRUE(jpeg);
  auto path = file("kept.jpg");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
  const auto markImageDueAgain = [this](const std::string& clientId) {
    auto other = openStore();
    for (const auto& note : notes(*other))
      if (note->clientId() == clientId)
        for (const auto& blob : note->blobs()) blob->markDirty(false);
    EXPECT_FALSE(other->saveChanges());
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t syncsBefore = notes_->syncs().size();
    auto printed = host({item("Kept", c.name, {ItemProvider::withFile(path)})},
                        [&](platform::ExtensionHostSession& session, NTRComposeServiceViewController& sheet) {
      // Each sync waits once applied; the first goes on as it is, the kept ones once the image changed.
      auto hold = notes_->holdNextSync(notesserver::SyncHold::Point::afterApplying);
      sheet.postButton()->sendAction();
      for (int sync = 0; sync <= c.keptSyncs; ++sync) {
        ASSERT_TRUE(session.runUntil([&] { return hold->isHeld(); })) << "sync " << sync;
        auto next = notes_->holdNextSync(notesserver::SyncHold::Point::afterApplying);
        if (sync > 0) markImageDueAgain(*sheet.postedNoteClientId());
        hold->release();
        hold = next;
      }
      hold->release();
      EXPECT_TRUE(session.runUntil([&] { return session.context()->isRequestFinished(); }));
      EXPECT_FALSE(sheet.sendFailure());
      ASSERT_TRUE(sheet.noteAtLastSync());
      EXPECT_EQ(sheet.noteAtLastSync()->isWhole(), c.whole);
      EXPECT_EQ(sheet.noteAtLastSync()->sendAgain, !c.whole);
    });
    EXPECT_NE(printed.find("host: completed"), std::string::npos) << printed;
    EXPECT_EQ(notes_->syncs().size() - syncsBefore, static_cast<std::size_t>(1 + c.keptSyncs + (c.whole ? 1 : 0)));
  }
}

// A sync that stops at the bound on its passes with the note not yet sent (the note waits behind
// more than one request's worth of the main app's changes) ends the share with the bound as its
// reason, with or without images: the images cannot be uploaded without their server ids.
TEST_F(SendletSheetTest, ASyncStoppedAtItsBoundBeforeTheNoteWentOutIsTheShareFailure) {
  auto jpeg = platform::Image::blank({16, 16})->jpegData(0.9);
  ASSERT_TRUE(jpeg);
  auto path = file("bounded.jpg");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
  const struct {
    const char* name;
    std::vector<std::shared_ptr<ItemProvider>> images;
  } cases[] = {{"text only", {}}, {"an image", {ItemProvider::withFile(path)}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    addNotesWithTwoItems(std::string("bulk-") + c.name[0], 40);
    auto printed = host({item("Bounded", c.name, c.images)},
                        [&](platform::ExtensionHostSession& session, NTRComposeServiceViewController& sheet) {
                          sheet.nodeSyncManager()->setMaxChainedPasses(1);
                          sheet.postButton()->sendAction();
                          EXPECT_TRUE(session.runUntil([&] { return session.context()->isRequestFinished(); }));
                          ASSERT_TRUE(sheet.sendFailure());
                          EXPECT_TRUE(sheet.sendFailure()->is(kNTRNodeSyncErrorDomain, NTRNodeSyncErrorTooManyPasses))
                              << sheet.sendFailure()->description();
                          auto store = openStore();
                          for (const auto& note : notes(*store)) {
                            if (note->clientId() == sheet.postedNoteClientId()) {
                              EXPECT_FALSE(NTRSentNote::of(*note).sent);
                            }
                          }
                        });
    EXPECT_NE(printed.find("host: completed"), std::string::npos) << printed;
  }
}

// Offline, and online, where the account's token request has already gone out when the save fails:
// either way the request is cancelled with the save's error and nothing is sent.
TEST_F(SendletSheetTest, ASaveThatFailsCancelsTheRequestWithItsErrorAndClaimsNothing) {
  // The database refuses every new note, as a full disk would.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder_ / "group" / "VellStore.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse_notes BEFORE INSERT ON TopLevelNode "
                           "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  auto jpeg = platform::Image::blank({16, 16})->jpegData(0.9);
  ASSERT_TRUE(jpeg);
  auto path = file("unsaved.jpg");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
  for (const bool offline : {true, false}) {
    SCOPED_TRACE(offline ? "offline" : "online");
    if (offline) setenv("VELL_FORCE_OFFLINE", "1");
    auto printed = host({item("Lost?", "Body", {ItemProvider::withFile(path)})},
                        [](platform::ExtensionHostSession& session, NTRComposeServiceViewController& sheet) {
      sheet.postButton()->sendAction();
      EXPECT_TRUE(session.runUntil([&] { return session.context()->isRequestFinished(); }));
      EXPECT_TRUE(sheet.isDismissed());
      EXPECT_FALSE(sheet.postedNoteClientId());
      // Nothing says "Note saved".
      (void)platform::runMainLoopUntil([] { return false; }, 0.3);
      EXPECT_EQ(messageView(*session.window()), nullptr);
    });
    ::unsetenv("VELL_FORCE_OFFLINE");
    EXPECT_NE(printed.find("host: cancelled"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("host: completed"), std::string::npos) << printed;
    EXPECT_TRUE(notes_->syncs().empty());
    EXPECT_EQ(eventLog_->uploadCount(), 0u);
    // The image file the failed save wrote went with it.
    for (const auto& folder : {folder_ / "group" / sendlettest::kAccount, folder_ / "group" / "compressed" / sendlettest::kAccount})
      EXPECT_TRUE(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder)) << folder;
  }
}

// Post asks for the account's token before it builds and saves the note: the token request is
// under way by the time Post returns, before the main loop turns again, and the note then goes
// out under that token.
TEST_F(SendletSheetTest, TheTokenRequestIsUnderWayWhenPostReturnsAndTheNoteIsSentWithIt) {
  auto printed = host({item("Early token", "Body")}, [&](platform::ExtensionHostSession& session,
                                                         NTRComposeServiceViewController& sheet) {
    const std::size_t before = provider_->server().requestCount();
    sheet.postButton()->sendAction();
    ASSERT_TRUE(sheet.postedNoteClientId());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (provider_->server().requestCount() == before && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(provider_->server().requestCount(), before);
    EXPECT_TRUE(session.runUntil([&] { return session.context()->isRequestFinished(); }));
    EXPECT_FALSE(sheet.sendFailure());
  });
  EXPECT_NE(printed.find("host: completed"), std::string::npos) << printed;
  ASSERT_EQ(notes_->syncs().size(), 1u);
  EXPECT_EQ(notes_->syncs()[0].status, 200);
  auto store = openStore();
  auto found = notes(*store);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(found[0]->serverId());
}

TEST(SendletNoteBodyTest, TheBodyIsTheAddressABlankLineAndTheTypedText) {
  struct Case {
    std::optional<std::string> url;
    std::string typed;
    std::string body;
  } cases[] = {
      {"https://a.example/x", "hello", "https://a.example/x\n\nhello"},
      {"https://a.example/x", "", "https://a.example/x"},
      {std::nullopt, "hello", "hello"},
      {std::string(), "hello", "hello"},
      {std::nullopt, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NTRComposeServiceViewController::noteBodyText(c.url, c.typed), c.body);
}

TEST(SendletConstantsTest, WithoutATableEveryTextIsItsDefaultAndLabelsJoinWithACommaAndABlank) {
  EXPECT_EQ(NTRSendletConstants::placeholderString(), "Note");
  EXPECT_EQ(NTRSendletConstants::noSelectedAccountString(), "Sign into the Zantor Vell app to enable sharing");
  EXPECT_EQ(NTRSendletConstants::noteSavedString(), "Note saved");
  EXPECT_EQ(NTRSendletConstants::viewNoteString(), "View");
  EXPECT_EQ(NTRSendletConstants::joinLabel("c", NTRSendletConstants::joinLabel("b", "a")), "a, b, c");
  // Names are data, never a format.
  EXPECT_EQ(NTRSendletConstants::joinLabel("100%@", "%d"), "%d, 100%@");
}

TEST_F(SendletSheetTest, TheSheetLooksAsItsReferencePicture) {
  host({item("A walk by the harbour", std::nullopt, {webAddress("https://example.com/harbour-walk")})},
       [](platform::ExtensionHostSession& session, NTRComposeServiceViewController& sheet) {
         auto text = sheet.textView();
         ASSERT_TRUE(text->becomeFirstResponder());
         ASSERT_TRUE(text->insertText("Worth going back in spring."));
         (void)text->resignFirstResponder();
         session.window()->layoutIfNeeded();
         ASSERT_TRUE(session.runUntil([&] { return !animating(*session.window()->layer()); }));
         auto picture = platform::ui::pictureOfView(*session.window());
         ASSERT_TRUE(picture);
         platform::ui::testing::expectMatchesReference(
             *picture, platform::ui::testing::referencePicturePath("Extensions/Share/tests/references", "sheet"));
       });
}

}  // namespace
