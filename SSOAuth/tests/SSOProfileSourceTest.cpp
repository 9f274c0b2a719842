// Profiles against the stand-in people endpoint: the start-up refresh and its cache files, damaged
// files, staleness, coalesced requests, unsafe user ids; the profile fields and picture variants.
#include <gtest/gtest.h>

#include <fstream>

#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOKeychain.h"
#include "SSOAuth/SSOProfileSource.h"
#include "SSOAuth/SSOService.h"
#include "SSOAuth/tests/SSOTestSupport.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/json_reader.h"
#include "platform/base/property_list.h"

namespace {

using accountprovider::CannedFailure;
using ssotest::kUserID;
using std::optional;
using std::string;

// A 4 x 4 opaque red picture as PNG.
string redPNG() {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), {255, 0, 0, 255});
  auto image = platform::Image::fromPremultipliedRGBA({4, 4}, pixels);
  auto png = image->pngData();
  return string(png->begin(), png->end());
}

class SSOProfileSourceTest : public ssotest::ProviderTest {
 protected:
  void SetUp() override {
    ProviderTest::SetUp();
    provider_->setPicture(redPNG());
    std::optional<platform::Error> error;
    ASSERT_TRUE(SSOKeychain::writeIdentity(*identity_, error));
  }
  void TearDown() override {
    service_.reset();
    ProviderTest::TearDown();
  }

  std::filesystem::path userFolder() { return *SSOProfileSource::URLForProfileSourceCacheDirectory() / kUserID; }
  // Counts only requests to the people path, not picture requests.
  std::size_t peopleRequests() { return provider_->requestsTo(accountprovider::kPeoplePath).size(); }
  std::shared_ptr<SSOIdentityPrivate> account() { return service_->identities().at(kUserID); }
  // Runs the main loop until the plist, the 40-wide picture and the cover all exist, with 20 as
  // the loop's limit; true only if all three appeared.
  bool waitForFiles() {
    return platform::runMainLoopUntil([&] {
      return std::filesystem::exists(userFolder() / "Profile.plist") &&
             std::filesystem::exists(userFolder() / "Profile-40.png") && std::filesystem::exists(userFolder() / "Cover.png");
    }, 20);
  }
  // Waits for the callback and returns the profile passed as its second argument.
  SSOProfilePtr fetch(const std::shared_ptr<SSOProfileSource>& source, bool useCached) {
    ssotest::Recorded<std::shared_ptr<SSOIdentityPrivate>, SSOProfilePtr, optional<platform::Error>> record;
    source->fetchProfileForIdentity(account(), useCached, record.callback());
    EXPECT_TRUE(record.wait());
    return record.get<1>();
  }

  std::shared_ptr<SSOService> service_;
};

// Making the service starts a refresh that calls the people endpoint once and writes the three
// cache files.
TEST_F(SSOProfileSourceTest, TheStartUpRefreshWritesTheCacheFiles) {
  service_ = SSOService::make(configuration_);
  ASSERT_TRUE(waitForFiles());
  EXPECT_EQ(peopleRequests(), 1u);
  auto request = provider_->requestsTo(accountprovider::kPeoplePath).back();
  // rfind at position 0 is a prefix test: the Authorization header must begin with "Bearer at-".
  EXPECT_EQ(request.header("Authorization").rfind("Bearer at-", 0), 0u);
  // The picture is asked for at the screen's pixel size (scale 2 times 40 points).
  auto photos = provider_->server().requests();
  bool sized = false;
  // Any photo request whose path holds the size segment counts; request order is not checked.
  for (const auto& seen : photos) sized |= seen.path.find("/s80-c/photo.png") != string::npos;
  EXPECT_TRUE(sized);

  auto plist = platform::readPropertyList(*platform::readFile(userFolder() / "Profile.plist"));
  ASSERT_TRUE(plist && plist->asDictionary());
  // The plist keeps the fetched fields together with a _date entry.
  EXPECT_TRUE(plist->asDictionary()->contains("_date"));
  EXPECT_TRUE(plist->asDictionary()->contains("names"));
  // The display name became the account's full name, in the keychain too.
  EXPECT_EQ(account()->userFullName(), "Ada");
  auto fullName = SSOKeychain::optionalDataForKey(kSSOKeychainOptionalDataKeyFullName, account().get());
  ASSERT_TRUE(fullName);
  EXPECT_EQ(ssotest::text(*fullName), "Ada");

  // A second service reads the fresh profile from the files without a request.
  service_.reset();
  service_ = SSOService::make(configuration_);
  // useCached is true and the files are fresh, so the profile comes from disk; width 4 matches the
  // 4 by 4 picture served.
  auto profile = fetch(service_->profileSource(), true);
  ASSERT_TRUE(profile);
  EXPECT_EQ(SSOProfileSource::primaryEmailForProfile(profile), ssotest::kEmail);
  ASSERT_TRUE(profile->image);
  EXPECT_EQ(profile->image->pixelSize().width, 4);
  // Runs the loop for 0.1 with a condition that never holds, giving a late request time to show up
  // before the count is checked.
  platform::runMainLoopUntil([] { return false; }, 0.1);
  EXPECT_EQ(peopleRequests(), 1u);
}

TEST_F(SSOProfileSourceTest, ADamagedCacheFileIsIgnoredAndRewritten) {
  // A program ran before whose fetch failed: it wrote no file, so none of its writes can still be
  // under way when the files are damaged below, and it left the cache for the next program.
  setBehaviour([](accountprovider::Behaviour& b) { b.peopleFailure = CannedFailure::NotAnObject; });
  service_ = SSOService::make(configuration_);
  // Waits for the failed request before the service goes, so no write of it can overlap the
  // damaged files.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return peopleRequests() == 1; }, 20));
  service_.reset();
  setBehaviour([](accountprovider::Behaviour& b) { b.peopleFailure = CannedFailure::None; });
  ASSERT_TRUE(platform::createDirectory(userFolder()));
  // A truncated plist and a picture that is not PNG take the place of valid cache files.
  ASSERT_TRUE(platform::writeFileAtomically(userFolder() / "Profile.plist", ssotest::bytes("<plist><dict><key>")));
  ASSERT_TRUE(platform::writeFileAtomically(userFolder() / "Profile-40.png", ssotest::bytes("not a picture")));

  // The new service treats the damaged plist as missing, makes a second request and replaces it
  // with one that parses.
  service_ = SSOService::make(configuration_);
  ASSERT_TRUE(platform::runMainLoopUntil([&] {
    auto bytes = platform::readFile(userFolder() / "Profile.plist");
    return bytes && platform::readPropertyList(*bytes).ok();
  }, 20));
  EXPECT_EQ(peopleRequests(), 2u);
}

TEST_F(SSOProfileSourceTest, StalenessFollowsTheLaunchDateAndTheInterval) {
  service_ = SSOService::make(configuration_);
  auto source = service_->profileSource();
  auto profile = std::make_shared<SSOProfile>();
  // Rules shown: no date is stale, a date before launch is stale, otherwise a profile is stale
  // once older than the interval.
  EXPECT_TRUE(source->isStaleProfile(profile));  // no date
  profile->date = SSOProfileSource::launchDate().addingSeconds(-1);
  EXPECT_TRUE(source->isStaleProfile(profile));
  profile->date = platform::Date::now();
  EXPECT_FALSE(source->isStaleProfile(profile));
  // The manual clock sits 10000 seconds after launch, so dates about an hour back are still after
  // launch and only the interval decides: 3601 seconds old is stale, 3599 is not.
  auto clock = std::make_shared<platform::ManualClock>(SSOProfileSource::launchDate().addingSeconds(10000));
  platform::setCurrentClock(clock);
  profile->date = platform::Date::now().addingSeconds(-3601);
  EXPECT_TRUE(source->isStaleProfile(profile));
  profile->date = platform::Date::now().addingSeconds(-3599);
  EXPECT_FALSE(source->isStaleProfile(profile));
  // Without an interval only the launch date makes a profile stale.
  source->setProfileRefreshInterval(0);
  profile->date = SSOProfileSource::launchDate().addingSeconds(1);
  EXPECT_FALSE(source->isStaleProfile(profile));
  // Restores the real clock so later tests see real time.
  platform::setCurrentClock(nullptr);
}

TEST_F(SSOProfileSourceTest, ConcurrentFetchesShareOneRequestAndAnswerInOrder) {
  service_ = SSOService::make(configuration_);
  auto source = service_->profileSource();
  std::vector<int> order;
  // Two uncached fetches while the start-up refresh is running; the callbacks must arrive in the
  // order the fetches were made.
  source->fetchProfileForIdentity(account(), false, [&](auto, SSOProfilePtr profile, auto) {
    EXPECT_TRUE(profile);
    order.push_back(1);
  });
  source->fetchProfileForIdentity(account(), false, [&](auto, SSOProfilePtr, auto) { order.push_back(2); });
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return order.size() == 2; }, 20));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // The start-up refresh joined the same request.
  EXPECT_EQ(peopleRequests(), 1u);
}

TEST_F(SSOProfileSourceTest, AFailedFetchCachesNothing) {
  // NotAnObject makes the people response unusable; the fetch fails with
  // SSOErrorCodeUnexpectedResponse and leaves no profile in memory and no plist on disk.
  setBehaviour([](accountprovider::Behaviour& b) { b.peopleFailure = CannedFailure::NotAnObject; });
  service_ = SSOService::make(configuration_);
  auto source = service_->profileSource();
  ssotest::Recorded<std::shared_ptr<SSOIdentityPrivate>, SSOProfilePtr, optional<platform::Error>> record;
  source->fetchProfileForIdentity(account(), false, record.callback());
  ASSERT_TRUE(record.wait());
  ASSERT_TRUE(record.get<2>());
  EXPECT_TRUE(record.get<2>()->is(kSSOErrorDomain, SSOErrorCodeUnexpectedResponse));
  EXPECT_FALSE(source->cachedProfileForIdentity(account()));
  EXPECT_FALSE(std::filesystem::exists(userFolder() / "Profile.plist"));
}

// Removing the cached data of a user id ".." would otherwise delete the whole Caches folder.
TEST_F(SSOProfileSourceTest, AUserIDThatIsNoSafeFileNameTouchesNoFile) {
  // One file sits next to the cache folder and one inside it; neither may be deleted whatever id
  // is given.
  service_ = SSOService::make(configuration_);
  auto sibling = platform::cachesDirectory() / "other-program.cache";
  ASSERT_TRUE(platform::writeFileAtomically(sibling, ssotest::bytes("keep")));
  auto cached = *SSOProfileSource::URLForProfileSourceCacheDirectory() / "kept";
  ASSERT_TRUE(platform::writeFileAtomically(cached, ssotest::bytes("keep")));
  // ".." would name the Caches folder, "a/b" a nested path and "." the cache folder itself.
  for (const char* userID : {"..", "a/b", "."}) {
    service_->profileSource()->removeCachedDataForIdentity(*signedIn(userID, "eve@zmail.com", "rt-eve"));
  }
  EXPECT_TRUE(std::filesystem::exists(sibling));
  EXPECT_TRUE(std::filesystem::exists(cached));
}

// The cache folder may be a link to a folder elsewhere: removing cached data, a user's or a stale
// picture's, removes nothing there.
TEST_F(SSOProfileSourceTest, RemovingCachedDataDoesNotFollowALinkedCacheFolder) {
  // Nothing is fetched, so nothing is written: a write of the source still under way would meet
  // the folder's replacement below.
  setBehaviour([](accountprovider::Behaviour& b) { b.peopleFailure = CannedFailure::NotAnObject; });
  service_ = SSOService::make(configuration_);
  const auto cache = platform::cachesDirectory() / kSSOProfileSourceCacheDirectoryName;
  const auto outside = folder_.path() / "outside";
  // A picture name without a width tag counts as stale and would be removed if the link were
  // followed.
  const auto outsideFile = outside / kUserID / "Profile.png";  // an untagged picture, stale
  ASSERT_TRUE(platform::createDirectory(outsideFile.parent_path()));
  // The cache folder is replaced by a link to outside, so any removal that followed it would reach
  // outsideFile.
  std::filesystem::remove_all(cache);
  std::filesystem::create_directory_symlink(outside, cache);

  ASSERT_TRUE(platform::writeFileAtomically(outsideFile, ssotest::bytes("not the cache's")));
  // Removing the user's cached data must leave the file behind the link.
  service_->profileSource()->removeCachedDataForIdentity(*account());
  EXPECT_TRUE(std::filesystem::exists(outsideFile));

  // No tagged picture there: the untagged one would be removed as stale.
  ASSERT_TRUE(platform::writeFileAtomically(outsideFile, ssotest::bytes("not the cache's")));
  // Looking for the cached picture finds none and must not delete the untagged file through the
  // link.
  EXPECT_FALSE(service_->profileSource()->cachedProfileImageForIdentity(account()));
  EXPECT_TRUE(std::filesystem::exists(outsideFile));

  // Removing the whole file cache also leaves the linked folder's contents alone.
  service_->profileSource()->removeProfileFileCache();
  EXPECT_TRUE(std::filesystem::exists(outsideFile));
}

TEST(SSOProfileFieldsTest, PrimaryEntriesAndPictureURLs) {
  auto profileOf = [](const char* json) {
    auto profile = std::make_shared<SSOProfile>();
    profile->fields = platform::json::parse(json)->object();
    return profile;
  };
  auto profile = profileOf(R"({
    "emails": [{"value": "first@z.com"}, {"value": "second@z.com", "metadata": {"primary": false}}],
    "names": [{"displayName": "Work"}, {"displayName": "Ada L", "givenName": "Ada", "metadata": {"container": "profile"}}],
    "images": [{"url": "https://p.test/a/photo.jpg"}, {"url": "https://p.test/b/photo.jpg", "metadata": {"primary": true}}],
    "coverPhotos": [{"url": "https://p.test/w1600-h900/c.jpg", "isDefault": true}],
    "extendedData": {"hd": ["zantor.test"]},
    "metadata": {"ownerUserTypes": ["zantor", "zantorKestle"]}})");
  // The first email is taken unless marked otherwise; the second is explicitly not primary.
  EXPECT_EQ(SSOProfileSource::primaryEmailForProfile(profile), "first@z.com");
  // The name whose metadata container is profile wins over the earlier one, so display and given
  // name come from that entry.
  EXPECT_EQ(SSOProfileSource::primaryDisplayNameForProfile(profile), "Ada L");
  EXPECT_EQ(SSOProfileSource::primaryGivenNameForProfile(profile), "Ada");
  EXPECT_EQ(SSOProfileSource::primaryFamilyNameForProfile(profile), std::nullopt);
  // The image marked primary wins over the first one in the list.
  EXPECT_EQ(SSOProfileSource::primaryProfileImageURLStringForProfile(profile), "https://p.test/b/photo.jpg");
  // A default cover gets its size segment replaced with w640-h360; the non-default one below keeps
  // w1600-h900.
  EXPECT_EQ(SSOProfileSource::coverImageURLStringForProfile(profile), "https://p.test/w640-h360/c.jpg");
  EXPECT_EQ(SSOProfileSource::hostedDomainForProfile(profile), "zantor.test");
  EXPECT_EQ(SSOProfileSource::ownerUserTypesForProfile(profile), (std::vector<string>{"zantor", "zantorKestle"}));
  // An empty emails list and a null profile both give nullopt rather than failing.
  EXPECT_EQ(SSOProfileSource::primaryEmailForProfile(profileOf(R"({"emails": []})")), std::nullopt);
  EXPECT_EQ(SSOProfileSource::coverImageURLStringForProfile(
                profileOf(R"({"coverPhotos": [{"url": "https://p.test/w1600-h900/c.jpg", "isDefault": false}]})")),
            "https://p.test/w1600-h900/c.jpg");
  EXPECT_EQ(SSOProfileSource::primaryEmailForProfile(nullptr), std::nullopt);
}

TEST(SSOProfileFieldsTest, PictureVariants) {
  auto blank = [](int width, int height, double scale) {
    return std::make_shared<const platform::Image>(*platform::Image::blank({width, height}, scale));
  };
  auto tall = blank(40, 120, 1);
  // The 40 by 120 image comes back as the very same object, while 80 by 80 becomes 40 by 40
  // points.
  EXPECT_EQ(SSOProfileSource::defaultSizeProfileImageForImage(tall), tall);
  auto square = SSOProfileSource::defaultSizeProfileImageForImage(blank(80, 80, 1));
  EXPECT_EQ(square->size(), (platform::PointSize{40, 40}));

  // One premultiplied pixel of 200, 100, 50 with full alpha; the disabled version must be grey,
  // with three equal channels and alpha 255.
  std::vector<std::uint8_t> pixels = {200, 100, 50, 255};
  auto coloured = std::make_shared<const platform::Image>(*platform::Image::fromPremultipliedRGBA({1, 1}, pixels));
  // A source checks its cache against the program's defaults when made: this test's own, not the
  // user's, which every copy and shard of this program would share.
  platform::test_support::TempFolder folder;
  platform::test_support::ScopedEnvironment home("VELL_HOME", (folder / "home").string());
  platform::test_support::ScopedEnvironment preferences("VELL_PREFERENCES_DIR", (folder / "preferences").string());
  // Made with nullptr; the two variables above point its home and preferences into the temp
  // folder.
  auto source = SSOProfileSource::make(nullptr);
  auto disabled = source->disabledProfileImageForImage(coloured);
  auto pixel = disabled->pixelAt(0, 0);
  EXPECT_EQ(pixel[0], pixel[1]);
  EXPECT_EQ(pixel[1], pixel[2]);
  EXPECT_EQ(pixel[3], 255);
  // A second call with the same image returns the same pointer, so the result is reused, not built
  // again.
  EXPECT_EQ(source->disabledProfileImageForImage(coloured), disabled);

  // Inserts s<size>-c as a path segment before the file name: size 80 gives /a/s80-c/photo.jpg.
  EXPECT_EQ(source->terribleHackyResizedPhotoURL("https://p.test/a/photo.jpg", 80), "https://p.test/a/s80-c/photo.jpg");
}

}  // namespace
