// Background sessions: identifiers with their metadata, the persisted list, the re-attach at
// start-up; downloads to files and resume data.
#include <gtest/gtest.h>

#include <fstream>

#include "fetcher/NFKSessionFetcher.h"
#include "fetcher/tests/FetcherTestSupport.h"
#include "platform/base/json.h"
#include "platform/base/tests/test_support.h"
#include "platform/base/user_defaults.h"
#include "platform/base/uuid.h"
#include "platform/net/url_error.h"

namespace {

using platform::test_support::readTextFile;
using platform::test_support::writeTextFile;

using fetchertest::FetcherTest;
using fetchertest::Outcome;
using platform::Url;
namespace json = platform::json;
namespace respond = testserver::respond;

constexpr const char* kPersistedKey = "com.zantor.NFKSessionFetcher.downloads";
const std::string kUUID = "0F4C9C2E-3A1B-4C5D-8E6F-7A8B9C0D1E2F";

std::vector<std::string> persisted() {
  std::vector<std::string> identifiers;
  auto array = NFKSessionFetcher::fetcherUserDefaults()->arrayForKey(kPersistedKey);
  if (array)
    for (const auto& entry : *array)
      if (const auto* text = entry.asString()) identifiers.push_back(*text);
  return identifiers;
}

// Whether `object` is there and holds the same members as `expected`.
bool sameObject(const std::optional<json::Object>& object, json::Object expected) {
  if (!object) return false;
  return json::Value(std::make_shared<json::Object>(*object)) == json::Value(std::make_shared<json::Object>(std::move(expected)));
}

bool persistedKeyExists() { return NFKSessionFetcher::fetcherUserDefaults()->objectForKey(kPersistedKey).has_value(); }

// Each test persists its identifiers in defaults of its own.
class BackgroundFetcherTest : public FetcherTest {
 protected:
  platform::test_support::TempFolder folder_;
  platform::test_support::ScopedEnvironment preferences_{"VELL_PREFERENCES_DIR", (folder_ / "Preferences").string()};
};

// Drops the last reference to a fetcher and waits until it is gone (its session lets go of it on
// the main queue).
void release(std::shared_ptr<NFKSessionFetcher>& fetcher) {
  std::weak_ptr<NFKSessionFetcher> weak = fetcher;
  fetcher.reset();
  EXPECT_TRUE(platform::runMainLoopUntil([&] { return weak.expired(); }, 5));
}

TEST_F(BackgroundFetcherTest, IdentifierCarriesTheMetadataAndIsPersistedWhileRunning) {
  server_->on("GET", "/file", respond::after(300, respond::with(200, "downloaded")));
  auto destination = folder_ / "out" / "note.txt";
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/file"));
  fetcher->setUseBackgroundSession(true);
  fetcher->setDestinationFileURL(Url::fileUrl(destination));
  fetcher->setSessionUserInfo(json::Object{{"note", "n1"}});
  auto outcome = std::make_shared<Outcome>();
  fetcher->beginFetchWithCompletionHandler(fetchertest::recordInto(outcome));

  ASSERT_TRUE(fetcher->sessionIdentifier());
  std::string identifier = *fetcher->sessionIdentifier();
  const std::string prefix = "com.zantor.NFKSessionFetcher_";
  ASSERT_TRUE(identifier.starts_with(prefix)) << identifier;
  std::string uuid = identifier.substr(prefix.size(), 36);
  EXPECT_EQ(platform::canonicalUUIDString(uuid), uuid);  // upper case
  EXPECT_EQ(identifier.substr(prefix.size() + 36, 2), "_{");
  EXPECT_EQ(identifier.back(), '}');
  EXPECT_EQ(identifier.find(' '), std::string::npos);  // compact JSON
  auto metadata = fetcher->sessionIdentifierMetadata();
  ASSERT_TRUE(metadata);
  EXPECT_EQ(*metadata->find("note")->string(), "n1");
  EXPECT_EQ(*metadata->find("_destURL")->string(), Url::fileUrl(destination).absoluteString());
  EXPECT_TRUE(fetcher->isUsingBackgroundSession());
  EXPECT_FALSE(fetcher->canShareSession());
  EXPECT_EQ(persisted(), std::vector<std::string>{identifier});
  EXPECT_EQ(NFKSessionFetcher::activePersistedBackgroundSessions(), std::vector<std::string>{identifier});

  ASSERT_TRUE(fetchertest::waitFor(outcome));
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(readTextFile(destination), "downloaded");
  EXPECT_FALSE(persistedKeyExists());

  // A fetcher re-created from the identifier restores the destination and gives back only the
  // caller's metadata.
  release(fetcher);
  auto recreated = NFKSessionFetcher::fetcherWithSessionIdentifier(identifier);
  ASSERT_TRUE(recreated);
  EXPECT_TRUE(recreated->wasCreatedFromBackgroundSession());
  EXPECT_EQ(recreated->destinationFileURL(), Url::fileUrl(destination));
  EXPECT_TRUE(sameObject(recreated->sessionUserInfo(), json::Object{{"note", "n1"}}));
  EXPECT_TRUE(recreated->comment()->starts_with("Resuming "));
  EXPECT_EQ(NFKSessionFetcher::fetcherWithSessionIdentifier(identifier), recreated);  // the live one
}

TEST_F(BackgroundFetcherTest, IdentifiersWithoutMetadataOrPrefix) {
  auto bare = NFKSessionFetcher::fetcherWithSessionIdentifier("com.zantor.NFKSessionFetcher_" + kUUID);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->sessionIdentifierMetadata());
  EXPECT_EQ(bare->comment(), "Resuming ?");
  EXPECT_FALSE(bare->sessionUserInfo());
  EXPECT_FALSE(NFKSessionFetcher::fetcherWithSessionIdentifier("com.example.other_" + kUUID));

  // Metadata that is not a file URL is not taken for a destination.
  auto odd = NFKSessionFetcher::fetcherWithSessionIdentifier("com.zantor.NFKSessionFetcher_" + kUUID +
                                                             "_{\"_destURL\":\"https://x.example/f\",\"k\":1}");
  ASSERT_TRUE(odd);
  EXPECT_FALSE(odd->destinationFileURL());
  EXPECT_EQ(odd->comment(), "Resuming " + kUUID);
  EXPECT_TRUE(sameObject(odd->sessionUserInfo(), json::Object{{"k", 1}}));
}

TEST_F(BackgroundFetcherTest, PersistedListKeepsOnlyIdentifiersWithLiveFetchers) {
  auto make = [](const std::string& name) {
    return NFKSessionFetcher::fetcherWithSessionIdentifier("com.zantor.NFKSessionFetcher_" + name);
  };
  auto first = make("first");
  auto second = make("second");
  first->addPersistedBackgroundSessionToDefaults();
  second->addPersistedBackgroundSessionToDefaults();
  EXPECT_EQ(persisted(), (std::vector<std::string>{"com.zantor.NFKSessionFetcher_first", "com.zantor.NFKSessionFetcher_second"}));
  first.reset();
  auto third = make("third");
  third->addPersistedBackgroundSessionToDefaults();
  EXPECT_EQ(persisted(), (std::vector<std::string>{"com.zantor.NFKSessionFetcher_second", "com.zantor.NFKSessionFetcher_third"}));
  second->removePersistedBackgroundSessionFromDefaults();
  third->removePersistedBackgroundSessionFromDefaults();
  EXPECT_FALSE(persistedKeyExists());
}

TEST_F(BackgroundFetcherTest, ReattachAtStartUpFailsAfterASecondWithoutATaskAndKeepsTheFile) {
  auto destination = folder_ / "kept.txt";
  writeTextFile(destination, "earlier download");
  std::string identifier = "com.zantor.NFKSessionFetcher_" + kUUID + "_{\"_destURL\":\"" +
                           Url::fileUrl(destination).absoluteString() + "\"}";
  // Another writer's entries that are no identifiers of ours are skipped.
  NFKSessionFetcher::fetcherUserDefaults()->setObject(
      platform::PropertyList(platform::PropertyList::Array{identifier, "com.example.other", std::int64_t{5}}), kPersistedKey);

  auto fetchers = NFKSessionFetcher::fetchersForBackgroundSessions();
  ASSERT_EQ(fetchers.size(), 1u);
  auto fetcher = fetchers.front();
  EXPECT_EQ(fetcher->sessionIdentifier(), identifier);
  EXPECT_EQ(fetcher->destinationFileURL(), Url::fileUrl(destination));
  EXPECT_TRUE(fetcher->isUsingBackgroundSession());
  EXPECT_NE(fetcher->description().find("<from bg session>"), std::string::npos);
  EXPECT_EQ(NFKSessionFetcher::fetchersForBackgroundSessions(), fetchers);  // the live one again

  EXPECT_TRUE(platform::runMainLoopUntil([] { return !persistedKeyExists(); }, 5));
  EXPECT_FALSE(fetcher->isFetching());
  EXPECT_EQ(readTextFile(destination), "earlier download");

  // The same path with a completion handler: the fetcher domain's -4.
  auto again = NFKSessionFetcher::fetcherWithSessionIdentifier("com.zantor.NFKSessionFetcher_" + kUUID + "_{}");
  auto outcome = std::make_shared<Outcome>();
  again->beginFetchWithCompletionHandler(fetchertest::recordInto(outcome));
  ASSERT_TRUE(fetchertest::waitFor(outcome, 5));
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->domain(), kNFKSessionFetcherErrorDomain);
  EXPECT_EQ(outcome->error->code(), NFKSessionFetcherErrorBackgroundFetchFailed);
}

// Stored identifiers are outside data: a destination or body file they name outside the program's
// own folders is not restored.
TEST_F(BackgroundFetcherTest, RestoredPathsOutsideTheProgramsFoldersAreDropped) {
  const auto temporary = std::filesystem::temp_directory_path();
  struct Case {
    std::string path;
    bool restored;
  } cases[] = {
      {"/etc/passwd", false},
      {"/root/.bashrc", false},
      {(temporary / ".." / "etc" / "passwd").string(), false},
      {(folder_ / "inside.txt").string(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string file = Url::fileUrl(c.path).absoluteString();
    auto fetcher = NFKSessionFetcher::fetcherWithSessionIdentifier(
        "com.zantor.NFKSessionFetcher_" + kUUID + "_{\"_destURL\":\"" + file + "\",\"_bodyURL\":\"" + file + "\"}");
    ASSERT_TRUE(fetcher);
    EXPECT_EQ(fetcher->destinationFileURL().has_value(), c.restored);
    EXPECT_EQ(fetcher->bodyFileURL().has_value(), c.restored);
  }
}

// A background session that followed a redirect without the fetcher seeing it, then got 403: the
// fetch is sent again with its authorisation only when the new location is of the same origin.
TEST_F(BackgroundFetcherTest, AForbiddenAnswerAfterARedirectIsRetriedWithAuthorisationOnlyInTheSameOrigin) {
  server_->on("GET", "/landing", respond::with(403, "forbidden"));
  for (bool sameOrigin : {true, false}) {
    SCOPED_TRACE(sameOrigin ? "same origin" : "other origin");
    const std::string landing = url("/landing", sameOrigin ? "localhost" : "127.0.0.1");
    const std::string start = sameOrigin ? "/moved-here" : "/moved-away";
    server_->on("GET", start, respond::redirect(302, landing));
    const std::size_t before = server_->requestCount();
    platform::UrlRequest request(*Url::parse(url(start)));
    request.setValueForHttpHeaderField("Bearer secret-token", "Authorization");
    auto fetcher = NFKSessionFetcher::fetcherWithRequest(request);
    fetcher->setUseBackgroundSession(true);
    // Stands for a platform that follows the redirect by itself: the fetcher keeps its first request.
    fetcher->setWillRedirectBlock([&, request](auto, platform::UrlRequest next, auto answer) {
      answer(std::move(next));
      fetcher->updateMutableRequest(request);
    });
    auto outcome = fetch(fetcher);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), 403);
    std::vector<testserver::RecordedRequest> landings;
    auto seen = server_->requests();
    for (std::size_t i = before; i < seen.size(); ++i)
      if (seen[i].path == "/landing") landings.push_back(seen[i]);
    ASSERT_EQ(landings.size(), sameOrigin ? 2u : 1u);
    EXPECT_EQ(landings.back().hasHeader("Authorization"), sameOrigin);
    fetcher->setWillRedirectBlock(nullptr);
  }
}

TEST_F(BackgroundFetcherTest, SystemCompletionHandlerRunsOnceWhenTheEventsEnd) {
  std::string identifier = "com.zantor.NFKSessionFetcher_" + kUUID;
  int calls = 0;
  NFKSessionFetcher::application(nullptr, identifier, [&] { ++calls; });
  auto fetcher = NFKSessionFetcher::fetcherWithSessionIdentifier(identifier);
  ASSERT_TRUE(fetcher->systemCompletionHandler());
  EXPECT_TRUE(NFKSessionFetcher::systemCompletionHandlerForSessionIdentifier(identifier));
  fetcher->didFinishEventsForBackgroundSession(nullptr);
  fetcher->didFinishEventsForBackgroundSession(nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(NFKSessionFetcher::systemCompletionHandlerForSessionIdentifier(identifier));
  NFKSessionFetcher::setSystemCompletionHandler([&] { ++calls; }, std::nullopt);  // only logged
  EXPECT_FALSE(NFKSessionFetcher::systemCompletionHandlerForSessionIdentifier(std::nullopt));
}

constexpr std::size_t kLength = 1 << 20;

TEST_F(BackgroundFetcherTest, AnInterruptedDownloadResumesFromItsResumeData) {
  server_->on("GET", "/big", [](const httplib::Request& request, httplib::Response& response) {
    auto body = std::make_shared<std::string>(kLength, '\0');
    for (std::size_t i = 0; i < kLength; ++i) (*body)[i] = static_cast<char>(testserver::patternByte(i));
    response.set_header("ETag", "\"v1\"");
    response.set_header("Accept-Ranges", "bytes");
    if (request.has_header("Range")) {
      response.set_content(*body, "application/octet-stream");
      return;
    }
    // The first answer stops halfway.
    response.set_content_provider(kLength, "application/octet-stream",
                                  [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    if (offset >= kLength / 2) return false;
                                    sink.write(body->data() + offset, kLength / 2 - offset);
                                    return true;
                                  });
  });
  auto destination = folder_ / "big.bin";
  auto first = NFKSessionFetcher::fetcherWithURLString(url("/big"));
  first->setDestinationFileURL(Url::fileUrl(destination));
  NFKData resumeData;
  int resumeCalls = 0;
  first->setResumeDataBlock([&](NFKData data) {
    resumeData = std::move(data);
    ++resumeCalls;
  });
  auto failed = fetch(first);
  ASSERT_TRUE(failed->error);
  EXPECT_EQ(failed->error->code(), platform::url_error::kNetworkConnectionLost);
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return resumeData != nullptr; }, 5));
  EXPECT_EQ(resumeCalls, 1);
  EXPECT_FALSE(std::filesystem::exists(destination));

  auto resumed = NFKSessionFetcher::fetcherWithDownloadResumeData(resumeData);
  resumed->setDestinationFileURL(Url::fileUrl(destination));
  EXPECT_NE(resumed->description().find("<download resume data>"), std::string::npos);
  auto done = fetch(resumed);
  EXPECT_FALSE(done->error);
  std::string contents = readTextFile(destination);
  ASSERT_EQ(contents.size(), kLength);
  for (std::size_t i = 0; i < kLength; ++i)
    ASSERT_EQ(static_cast<std::uint8_t>(contents[i]), testserver::patternByte(i)) << "at " << i;
  EXPECT_EQ(server_->requests().back().header("Range"), "bytes=" + std::to_string(kLength / 2) + "-");
}

TEST_F(BackgroundFetcherTest, DownloadProgressOfAnUnknownLengthReportsMinusOne) {
  server_->on("GET", "/chunked", [](const httplib::Request&, httplib::Response& response) {
    auto sent = std::make_shared<int>(0);
    response.set_chunked_content_provider("application/octet-stream", [sent](std::size_t, httplib::DataSink& sink) {
      if (++*sent > 3) {
        sink.done();
        return true;
      }
      std::string chunk(1000, 'c');
      sink.write(chunk.data(), chunk.size());
      return true;
    });
  });
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/chunked"));
  fetcher->setDestinationFileURL(Url::fileUrl(folder_ / "chunked.bin"));
  std::vector<std::int64_t> expected;
  fetcher->setDownloadProgressBlock([&](std::int64_t, std::int64_t, std::int64_t total) { expected.push_back(total); });
  auto outcome = fetch(fetcher);
  EXPECT_FALSE(outcome->error);
  ASSERT_FALSE(expected.empty());
  for (auto total : expected) EXPECT_EQ(total, -1);
  EXPECT_EQ(std::filesystem::file_size(folder_ / "chunked.bin"), 3000u);
}

}  // namespace
