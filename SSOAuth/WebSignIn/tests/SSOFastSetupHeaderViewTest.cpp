// The fast-setup header: its two layouts, the title and picture rows, and the picture fetch (https
// only, from the picture hosts, cached, stale answers dropped).
#include <gtest/gtest.h>

#include <cstdlib>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/WebSignIn/SSOFastSetupHeaderView.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/server_trust.h"
#include "platform/base/image.h"
#include "platform/ui/image/image_view.h"
#include "platform/ui/picture/picture.h"
#include "platform/ui/text/label.h"
#include "tools/testserver/loopback_server.h"
#include "tools/testserver/test_ca.h"

namespace {

using platform::ui::Rect;

// A 2 x 2 PNG.
std::string tinyPNG() {
  static const unsigned char bytes[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00,
      0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x44, 0x0c, 0x10, 0x0a, 0x00, 0x1f,
      0xee, 0x03, 0xfd, 0x8b, 0x5f, 0x14, 0xd4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60,
      0x82};
  // Built with an explicit size, so the zero bytes inside the data stay in the string.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(SSOFastSetupHeaderViewTest, PlacesItsRowByTheHeadersHeight) {
  struct Case {
    double height;
    Rect content;
  };
  // Above height 100, the row sits 8 pt above the bottom edge, inset 16 and 288 wide: 152 - 40 - 8
  // = 104 and 101 - 40 - 8 = 53. At 100 and below, it is a fixed row at (56, 28), 208 wide.
  const Case cases[] = {
      {152, Rect{{16, 104}, {288, 40}}},
      {101, Rect{{16, 53}, {288, 40}}},
      {100, Rect{{56, 28}, {208, 40}}},
      {64, Rect{{56, 28}, {208, 40}}},
  };
  for (const auto& c : cases) {
    auto header = SSOFastSetupHeaderView::make(SSOConfiguration::make("client.test"));
    header->setFrame(Rect{{0, 0}, {320, c.height}});
    header->layoutIfNeeded();
    EXPECT_EQ(header->contentView()->frame(), c.content) << c.height;
    EXPECT_EQ(header->titleLabel()->frame().size, c.content.size);
    EXPECT_EQ(header->photoView()->frame(), (Rect{{0, 0}, {40, 40}}));
    // The label starts 48 pt in, which is the 40 pt photo plus 8. It fills the rest of the row,
    // for example 288 - 48 = 240.
    EXPECT_EQ(header->identifierLabel()->frame(), (Rect{{48, 0}, {c.content.size.width - 48, 40}}));
  }
}

class SSOFastSetupHeaderPictureTest : public ::testing::Test {
 protected:
  // The test authority is trusted for the HTTPS loopback server. The picture hosts are set to
  // localhost before the header is made. TearDown restores the previous authority file and clears
  // the setting.
  void SetUp() override {
    previousCA_ = platform::trustedCAFile();
    platform::setTrustedCAFile(authority_.certificateFile());
    server_ = testserver::LoopbackServer::https(authority_.issueLoopback());
    server_->on("GET", "/photo.png", testserver::respond::with(200, tinyPNG(), {{"Content-Type", "image/png"}}));
    ::setenv("VELL_SSO_PICTURE_HOSTS", "localhost", 1);
    header_ = SSOFastSetupHeaderView::make(SSOConfiguration::make("client.test"));
  }
  void TearDown() override {
    ::unsetenv("VELL_SSO_PICTURE_HOSTS");
    platform::setTrustedCAFile(previousCA_);
  }
  bool waitForPicture() {
    // True once any image is set, or false after the 20 limit passes.
    return platform::runMainLoopUntil([&] { return header_->photoView()->image().has_value(); }, 20);
  }

  testserver::TestCertificateAuthority authority_;
  std::optional<std::filesystem::path> previousCA_;
  std::unique_ptr<testserver::LoopbackServer> server_;
  std::shared_ptr<SSOFastSetupHeaderView> header_;
};

TEST_F(SSOFastSetupHeaderPictureTest, ATitleHidesThePictureRow) {
  header_->updateWithTitle("Welcome");
  EXPECT_EQ(header_->titleLabel()->text(), "Welcome");
  EXPECT_TRUE(header_->profileView()->isHidden());
  // A photo update with no URL keeps the profile row hidden after a title.
  header_->updateWithPhoto(std::nullopt, std::string("ada"));
  EXPECT_TRUE(header_->profileView()->isHidden());
}

TEST_F(SSOFastSetupHeaderPictureTest, APictureClearsTheTitleAndASecondRequestUsesTheCache) {
  header_->updateWithTitle("Welcome");
  // A scheme-relative URL is still fetched: the test waits for the picture and counts one request.
  auto url = "//localhost:" + std::to_string(server_->port()) + "/photo.png";
  header_->updateWithPhoto(url, std::string("ada@example.test"));
  EXPECT_FALSE(header_->titleLabel()->text());
  ASSERT_TRUE(waitForPicture());
  EXPECT_FALSE(header_->profileView()->isHidden());
  EXPECT_EQ(header_->identifierLabel()->text(), "ada@example.test");
  EXPECT_EQ(server_->requestCount(), 1u);

  // The second update shows the row before the main loop runs. The 0.2 wait then proves no new
  // request was made.
  header_->updateWithTitle("Again");
  header_->updateWithPhoto(url, std::string("ada@example.test"));
  EXPECT_FALSE(header_->profileView()->isHidden());  // at once, from the cache
  platform::runMainLoopUntil([] { return false; }, 0.2);
  EXPECT_EQ(server_->requestCount(), 1u);
}

TEST_F(SSOFastSetupHeaderPictureTest, PicturesFromElsewhereAreNotFetched) {
  // Each is refused for its own reason: plain http, a host not on the picture list even though it
  // is the same server, and a non-web scheme.
  const std::string urls[] = {
      "http://localhost:" + std::to_string(server_->port()) + "/photo.png",
      "https://127.0.0.1:" + std::to_string(server_->port()) + "/photo.png",
      "javascript:alert(1)",
  };
  for (const auto& url : urls) header_->updateWithPhoto(url, std::string("x"));
  platform::runMainLoopUntil([] { return false; }, 0.3);
  EXPECT_EQ(server_->requestCount(), 0u);
  EXPECT_FALSE(header_->photoView()->image());
}

TEST_F(SSOFastSetupHeaderPictureTest, APictureOfTooManyPixelsIsNotShown) {
  // 1100 x 1000 pixels of one colour: a small file over the pixel bound.
  auto view = std::make_shared<platform::ui::View>(Rect{{0, 0}, {1100, 1000}});
  view->setBackgroundColor(platform::ui::Color::white(0.5));
  // Rendering at scale 1 gives 1100 × 1000 = 1,100,000 pixels. That is over
  // kSSOHeaderPictureMaximumPixels = 1024 × 1024 = 1,048,576.
  auto png = platform::ui::pictureOfView(*view, 1).value().pngData().value();
  server_->on("GET", "/huge.png", testserver::respond::with(200, std::string(png.begin(), png.end()),
                                                            {{"Content-Type", "image/png"}}));
  header_->updateWithPhoto("https://localhost:" + std::to_string(server_->port()) + "/huge.png", std::string("ada"));
  // Waits for the download first, then gives decoding 0.5 more, so the check is not passing merely
  // because nothing arrived yet.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return server_->requestCount() == 1; }, 20));
  platform::runMainLoopUntil([] { return false; }, 0.5);
  EXPECT_FALSE(header_->photoView()->image());
  EXPECT_EQ(header_->cachedImageCount(), 0u);
}

TEST_F(SSOFastSetupHeaderPictureTest, APictureArrivingAfterANewerUpdateIsDropped) {
  header_->updateWithPhoto("https://localhost:" + std::to_string(server_->port()) + "/photo.png", std::string("ada"));
  header_->updateWithTitle("Newer");
  // The picture still arrives and is cached, but the title set after the request keeps it out of
  // the view.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return header_->cachedImageCount() == 1; }, 20));
  EXPECT_FALSE(header_->photoView()->image());
  EXPECT_TRUE(header_->profileView()->isHidden());
  EXPECT_EQ(header_->titleLabel()->text(), "Newer");
}

}  // namespace
