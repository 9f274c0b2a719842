// The profile cache's folders replaced by links to a folder outside the caches: fetching profiles
// writes nothing there and makes nothing new there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "SSOAuth/SSOKeychain.h"
#include "SSOAuth/SSOProfileSource.h"
#include "SSOAuth/SSOService.h"
#include "SSOAuth/tests/SSOTestSupport.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/property_list.h"

namespace {

namespace fs = std::filesystem;
using ssotest::kUserID;

constexpr const char* kOtherUserID = "u2";

// Every path below `folder` with the bytes of each file.
std::vector<std::pair<fs::path, std::string>> everythingIn(const fs::path& folder) {
  std::vector<std::pair<fs::path, std::string>> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    auto bytes = entry.is_regular_file() ? platform::readFile(entry.path())
                                         : platform::Expected<platform::Bytes>(platform::Bytes{});
    found.emplace_back(entry.path(), bytes ? std::string(bytes->begin(), bytes->end()) : "(unreadable)");
  }
  std::sort(found.begin(), found.end());
  return found;
}

// A 2 x 2 opaque blue picture as PNG, for the provider's profile pictures.
std::string bluePicture() {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), {0, 0, 255, 255});
  auto png = platform::Image::fromPremultipliedRGBA({2, 2}, pixels)->pngData();
  return std::string(png->begin(), png->end());
}

// With the whole cache folder linked, or only the first user's folder.
class SSOProfileCacheLinkTest : public ssotest::ProviderTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ProviderTest::SetUp();
    provider_->setPicture(bluePicture());
    std::optional<platform::Error> error;
    ASSERT_TRUE(SSOKeychain::writeIdentity(*identity_, error));
    provider_->addAccount({kOtherUserID, "bob@zmail.com", true, "Bob"});
    const auto token = provider_->issueRefreshToken(configuration_->libraryClientID(), kOtherUserID, kSSOLoginScope);
    ASSERT_TRUE(SSOKeychain::writeIdentity(*signedIn(kOtherUserID, "bob@zmail.com", token), error));
  }
  void TearDown() override {
    service_.reset();
    ProviderTest::TearDown();
  }

  fs::path cache() const { return platform::cachesDirectory() / kSSOProfileSourceCacheDirectoryName; }
  bool fetched(const std::string& userID) {
    ssotest::Recorded<std::shared_ptr<SSOIdentityPrivate>, SSOProfilePtr, std::optional<platform::Error>> record;
    service_->profileSource()->fetchProfileForIdentity(service_->identities().at(userID), false, record.callback());
    return record.wait() && record.get<1>() != nullptr;
  }

  std::shared_ptr<SSOService> service_;
};

TEST_P(SSOProfileCacheLinkTest, FetchingProfilesWritesNothingThroughALinkedCacheFolder) {
  const bool wholeCache = GetParam();
  const fs::path outside = folder_.path() / (wholeCache ? "outside-cache" : "outside-user");
  const fs::path linked = wholeCache ? cache() : cache() / kUserID;
  const fs::path userFiles = wholeCache ? outside / kUserID : outside;
  ASSERT_TRUE(platform::createDirectory(userFiles));
  ASSERT_TRUE(platform::writeFileAtomically(userFiles / "Profile.plist", ssotest::bytes("not the cache's")));
  // Made first: a new profile source may empty the cache folder. Its start-up refresh waits for
  // the main run loop, so the link is in place before any profile is fetched.
  service_ = SSOService::make(configuration_);
  fs::remove_all(cache());
  fs::create_directories(linked.parent_path());
  fs::create_directory_symlink(outside, linked);
  const auto before = everythingIn(outside);

  ASSERT_TRUE(fetched(kUserID));
  ASSERT_TRUE(fetched(kOtherUserID));
  if (!wholeCache) {
    // The writes of one profile source are made in order: once a picture asked for only now is
    // on disk, every write of the fetches above is done. The other user's start-up pictures come
    // first, so that the one asked for now is not merged into theirs.
    const fs::path otherFolder = cache() / kOtherUserID;
    ASSERT_TRUE(platform::runMainLoopUntil([&] {
      return fs::exists(otherFolder / "Profile.plist") && fs::exists(otherFolder / "Profile-40.png") &&
             fs::exists(otherFolder / "Cover.png");
    }, 20));
    ssotest::Recorded<std::shared_ptr<SSOIdentityPrivate>, SSOImage, std::optional<platform::Error>> marker;
    service_->profileSource()->fetchImageForItemType(SSOProfileItemTypeProfileImage, std::string("marker"),
                                                     service_->identities().at(kOtherUserID), marker.callback());
    ASSERT_TRUE(marker.wait());
    ASSERT_TRUE(marker.get<1>());
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return fs::exists(otherFolder / "Profile-marker.png"); }, 20));
  }

  EXPECT_EQ(everythingIn(outside), before);
  EXPECT_TRUE(fs::is_symlink(linked));
}

// The cached profile and picture of a user, as files, as links to files outside the caches, or in a
// user folder that is itself such a link: only files that are in the cache are read.
class SSOProfileCacheReadTest : public ssotest::ProviderTest {
 protected:
  void TearDown() override {
    service_.reset();
    ProviderTest::TearDown();
  }
  std::shared_ptr<SSOService> service_;
};

TEST_F(SSOProfileCacheReadTest, ACachedProfileOrPictureBehindALinkIsNotRead) {
  std::optional<platform::Error> error;
  ASSERT_TRUE(SSOKeychain::writeIdentity(*identity_, error));
  platform::PropertyList::Dictionary fields;
  fields.emplace("displayName", platform::PropertyList(std::string("Someone else")));
  const auto profile =
      platform::writePropertyList(platform::PropertyList(std::move(fields)), platform::PropertyListFormat::Xml);
  ASSERT_TRUE(profile);
  const auto picture = ssotest::bytes(bluePicture());
  const std::string pictureName = "Profile-" + std::to_string(kSSOProfileSourceDefaultProfileImageWidth) + ".png";

  enum class Kind { files, linkedFiles, linkedFolder };
  const struct {
    const char* name;
    Kind kind;
  } cases[] = {{"files in the cache", Kind::files},
               {"links to files outside", Kind::linkedFiles},
               {"a link to a folder outside", Kind::linkedFolder}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new profile source may empty the cache folder; nothing has read the files yet.
    service_ = SSOService::make(configuration_);
    const fs::path userFolder = platform::cachesDirectory() / kSSOProfileSourceCacheDirectoryName / kUserID;
    const fs::path outside = folder_.path() / ("outside-" + std::to_string(n++));
    ASSERT_TRUE(platform::createDirectory(outside));
    ASSERT_TRUE(platform::writeFileAtomically(outside / "Profile.plist", *profile));
    ASSERT_TRUE(platform::writeFileAtomically(outside / pictureName, picture));
    fs::remove_all(userFolder);
    fs::create_directories(userFolder.parent_path());
    switch (c.kind) {
      case Kind::files:
        fs::copy(outside, userFolder);
        break;
      case Kind::linkedFiles:
        fs::create_directory(userFolder);
        for (const std::string name : {"Profile.plist", pictureName.c_str()})
          fs::create_symlink(outside / name, userFolder / name);
        break;
      case Kind::linkedFolder:
        fs::create_directory_symlink(outside, userFolder);
        break;
    }

    const auto identity = service_->identities().at(kUserID);
    const bool read = c.kind == Kind::files;
    const auto cached = service_->profileSource()->cachedProfileForIdentity(identity);
    EXPECT_EQ(cached != nullptr, read);
    if (cached) {
      EXPECT_TRUE(cached->image) << "its picture";
    }
    EXPECT_EQ(service_->profileSource()->cachedProfileImageForIdentity(identity) != nullptr, read);
    service_.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, SSOProfileCacheLinkTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("CacheFolder") : std::string("UserFolder");
                         });

}  // namespace
