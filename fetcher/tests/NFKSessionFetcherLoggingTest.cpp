#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fetcher/NFKSessionFetcher.h"
#include "fetcher/internal/NFKFetchLogCore.h"
#include "fetcher/tests/FetcherTestSupport.h"
#include "platform/base/tests/test_support.h"
#include "platform/net/input_stream.h"

nfk_fetch_log::Settings& NFKSessionFetcherLogSettingsForTesting();

namespace {

using platform::test_support::readTextFile;

namespace fs = std::filesystem;
using fetchertest::FetcherTest;
using platform::Bytes;
namespace respond = testserver::respond;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Every file of the log (the run folder's files and the newest link's page), run together.
std::string everythingWritten(const fs::path& root) {
  std::string all;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) all += item.path().filename().string() + "\n" + readTextFile(item.path()) + "\n";
  }
  return all;
}

// Logging on into a fresh root folder while alive; the process-wide log state starts over.
// A case of a table of logged fetches: none of its `secrets` is in `log`, each of its `kept` is.
template <class Case>
void expectSecretsCutAndRestKept(const std::string& log, const Case& c) {
  for (const auto& secret : c.secrets) EXPECT_EQ(log.find(secret), std::string::npos) << c.name << ": " << secret;
  for (const auto& kept : c.kept) EXPECT_NE(log.find(kept), std::string::npos) << c.name << ": " << kept;
}

// None of any case's secrets in `written`, everything the log wrote.
template <class Cases>
void expectNoSecretInAnyFile(const std::string& written, const Cases& cases) {
  for (const auto& c : cases)
    for (const auto& secret : c.secrets) EXPECT_EQ(written.find(secret), std::string::npos) << c.name << ": " << secret << " in a file";
}

class LoggingTest : public FetcherTest {
 protected:
  void SetUp() override {
    FetcherTest::SetUp();
    nfk_fetch_log::resetForTesting(NFKSessionFetcherLogSettingsForTesting());
    root_ = fs::temp_directory_path() / ("nfk-log-test-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    NFKSessionFetcher::setLoggingDirectory(root_ / "logs");
    NFKSessionFetcher::setLoggingProcessName("Test_Program");
    NFKSessionFetcher::setLoggingDateStamp("1-02_03-04-05PM");
    NFKSessionFetcher::setLoggingEnabled(true);
  }
  void TearDown() override {
    nfk_fetch_log::resetForTesting(NFKSessionFetcherLogSettingsForTesting());
    fs::remove_all(root_);
    FetcherTest::TearDown();
  }
  fs::path runFolder() const { return root_ / "logs" / "Test_Program_log_1-02_03-04-05PM"; }

  fs::path root_;
};

TEST(FetchLoggingOff, StreamsPassUnchangedAndFetchesWriteNothing) {
  nfk_fetch_log::resetForTesting(NFKSessionFetcherLogSettingsForTesting());
  ASSERT_FALSE(NFKSessionFetcher::isLoggingEnabled());
  auto fetcher = NFKSessionFetcher::fetcherWithURLString("https://localhost/none");
  auto stream = std::make_shared<platform::DataInputStream>(bytes("body"));
  EXPECT_EQ(fetcher->loggedInputStreamForInputStream(stream), stream);
  bool providerCalled = false;
  NFKSessionFetcherBodyStreamProvider provider = [&](NFKSessionFetcherBodyStreamProviderResponse) { providerCalled = true; };
  auto same = fetcher->loggedStreamProviderForStreamProvider(provider);
  same(nullptr);
  EXPECT_TRUE(providerCalled);
  EXPECT_EQ(fetcher->loggedInputStreamForInputStream(nullptr), nullptr);
  fetcher->logFetchWithError(std::nullopt);
  EXPECT_FALSE(fetcher->log());
}

// The acceptance case: a fetch with a bearer token, a cookie and a form body that holds a refresh
// token leaves none of the three in any file, while the rest of the request is there.
TEST_F(LoggingTest, SecretsOfHeadersAndBodiesNeverReachTheFiles) {
  server_->on("POST", "/token",
              respond::with(200, R"({"access_token":"AT-server-secret","refresh_token":"RT-server-secret","expires_in":3600})",
                            {{"Set-Cookie", "SID=server-cookie-secret; Path=/"}}, "application/json"));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/token"));
  fetcher->setCookieStorageMethod(3);  // a jar of its own: the answer's cookie stays out of other tests
  fetcher->setRequestValue("Bearer bearer-secret-123", "Authorization");
  fetcher->setRequestValue("session=cookie-secret-456", "Cookie");
  fetcher->setRequestValue("application/x-www-form-urlencoded", "Content-Type");
  fetcher->setBodyData(std::make_shared<const Bytes>(
      bytes("grant_type=refresh_token&refresh_token=refresh-secret-789&client_secret=client-secret-0&scope=notes")));
  fetcher->setComment("token refresh");
  auto outcome = fetch(fetcher);
  ASSERT_FALSE(outcome->error);

  std::string all = everythingWritten(root_);
  for (const char* secret : {"bearer-secret-123", "cookie-secret-456", "refresh-secret-789", "client-secret-0",
                             "AT-server-secret", "RT-server-secret", "server-cookie-secret"})
    EXPECT_EQ(all.find(secret), std::string::npos) << secret << " was logged";
  for (const char* kept : {"grant_type=refresh_token", "scope=notes", "/token", "token refresh", "Bearer _snip_",
                           "Authorization", "Cookie", "\"expires_in\"", "Request: POST", "Response: status 200"})
    EXPECT_NE(all.find(kept), std::string::npos) << kept << " is missing";
  ASSERT_TRUE(fetcher->log());
  EXPECT_EQ(fetcher->log()->find("refresh-secret-789"), std::string::npos);
  EXPECT_TRUE(fs::exists(runFolder() / "fetch_1.txt"));
  EXPECT_TRUE(fs::exists(runFolder() / "aperçu_http_log.html"));
  // The newest link reaches the run's page.
  fs::path link = root_ / "logs" / "Test_Program_log_newest.html";
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::canonical(link), fs::canonical(runFolder() / "aperçu_http_log.html"));
}

// Secrets are cut by what their field means, whatever type the body is declared as: one table of
// requests and answers, each fetched with logging on; no secret may reach any file of the log.
TEST_F(LoggingTest, SecretsAreCutByTheirMeaningWhateverTheContentType) {
  struct Case {
    const char* name;
    std::string query;  // added to the path
    platform::HttpHeaderFields headers;
    std::string requestBody;
    std::string requestType;
    std::string answer;
    std::string answerType;
    std::vector<std::string> secrets;
    std::vector<std::string> kept;
  };
  const std::string multipartPassword =
      "--B0undary\r\nContent-Disposition: form-data; name=\"user\"\r\n\r\nada-kept\r\n"
      "--B0undary\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\nmultipart-password-1\r\n--B0undary--\r\n";
  const std::string multipartJson =
      "--B0undary\r\nContent-Type: application/json\r\n\r\n{\"refresh_token\": \"multipart-refresh-2\", \"kind\": \"kept-kind\"}\r\n"
      "--B0undary--\r\n";
  const Case cases[] = {
      {"clientlogin", "", {}, "", "", "SID=sid-secret-1\nLSID=lsid-secret-1\nAuth=auth-secret-1\n", "text/plain",
       {"sid-secret-1", "lsid-secret-1", "auth-secret-1"}, {"SID=_snip_"}},
      {"json-as-text", "", {}, "", "", R"({"access_token":"plain-access-2","token_type":"Bearer","expires_in":3600})",
       "text/plain", {"plain-access-2"}, {"expires_in", "Bearer"}},
      {"json-as-script", "", {}, "", "", R"({"id_token":"script-id-3","refresh_token":"script-refresh-3"})",
       "text/javascript", {"script-id-3", "script-refresh-3"}, {}},
      {"json-request-as-text", "", {}, R"({"password":"request-password-4","user":"ada-4"})", "text/plain", "ok",
       "text/plain", {"request-password-4"}, {"ada-4"}},
      {"multipart-password", "", {}, multipartPassword, "multipart/form-data; boundary=B0undary", "ok", "text/plain",
       {"multipart-password-1"}, {"ada-kept"}},
      {"multipart-json", "", {}, multipartJson, "multipart/related; boundary=B0undary", "ok", "text/plain",
       {"multipart-refresh-2"}, {"kept-kind"}},
      {"query", "?access_token=query-access-5&key=query-key-5&token=query-token-5&page=2", {}, "", "", "ok",
       "text/plain", {"query-access-5", "query-key-5", "query-token-5"}, {"page=2"}},
      {"object-value", "", {}, "", "", R"({"refresh_token":{"value":"object-refresh-6","parts":["object-part-6"]}})",
       "application/json", {"object-refresh-6", "object-part-6"}, {}},
      {"encoded-name", "", {}, "refresh%5Ftoken=encoded-refresh-7&client%5Fsecret=encoded-secret-7&keep=yes-7",
       "application/x-www-form-urlencoded", "ok", "text/plain", {"encoded-refresh-7", "encoded-secret-7"}, {"keep=yes-7"}},
      {"headers", "", {{"X-Api-Key", "header-key-8"}, {"X-Auth-Token", "header-token-8"}, {"X-Client-Secret", "header-secret-8"},
                       {"X-Trace", "trace-kept-8"}},
       "", "", "ok", "text/plain", {"header-key-8", "header-token-8", "header-secret-8"}, {"trace-kept-8"}},
      {"joined-names", "", {},
       "accesstoken=joined-1&REFRESHTOKEN=joined-2&idtoken=joined-3&ClientSecret=joined-4&PassWord=joined-5"
       "&keep=joined-kept",
       "application/x-www-form-urlencoded", "ok", "text/plain",
       {"joined-1", "joined-2", "joined-3", "joined-4", "joined-5"}, {"keep=joined-kept"}},
      {"session-words", "", {}, "", "",
       R"({"session":"word-1","sessionid":"word-2","sig":"word-3","pass":"word-4","accessToken":"word-5","name":"word-kept"})",
       "application/json", {"word-1", "word-2", "word-3", "word-4", "word-5"}, {"word-kept"}},
      {"session-headers", "", {{"X-Session-Id", "header-session-9"}, {"Cookie2", "header-cookie2-9"}}, "", "", "ok",
       "text/plain", {"header-session-9", "header-cookie2-9"}, {"X-Session-Id"}},
      {"escaped-name", "", {}, "", "", R"({"refresh\u005ftoken": "escaped-refresh-10", "note": "escaped-kept")",
       "application/json", {"escaped-refresh-10"}, {"escaped-kept"}},
  };
  for (const auto& c : cases) {
    server_->on("*", std::string("/") + c.name, respond::with(200, c.answer, {}, c.answerType));
    auto fetcher = NFKSessionFetcher::fetcherWithURLString(url(std::string("/") + c.name + c.query));
    for (const auto& [name, value] : c.headers.all()) fetcher->setRequestValue(value, name);
    if (!c.requestBody.empty()) {
      fetcher->setRequestValue(c.requestType, "Content-Type");
      fetcher->setBodyData(std::make_shared<const Bytes>(bytes(c.requestBody)));
    }
    auto outcome = fetch(fetcher);
    ASSERT_FALSE(outcome->error) << c.name;
    ASSERT_TRUE(fetcher->log()) << c.name;
    expectSecretsCutAndRestKept(*fetcher->log(), c);
  }
  // The page and every file: nothing of any case's secrets.
  expectNoSecretInAnyFile(everythingWritten(root_), cases);
}

// URLs carry secrets too: a redirect's target in its query or fragment, any URL a password in its
// user part. Neither reaches the record or any file, while the rest of the URL stays readable.
TEST_F(LoggingTest, SecretsInURLsAndRedirectTargetsAreCut) {
  struct Case {
    const char* name;
    httplib::Headers answerHeaders;
    std::vector<std::string> secrets;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"location-query", {{"Location", "com.example.app:/callback?code=location-code-1&state=kept-state-1"}},
       {"location-code-1"}, {"state=kept-state-1"}},
      {"location-token", {{"Location", "https://app.example/done?access_token=location-access-2&page=3"}},
       {"location-access-2"}, {"page=3"}},
      {"location-fragment", {{"Location", "https://app.example/done#id_token=location-id-3&state=kept-state-3"}},
       {"location-id-3"}, {"state=kept-state-3"}},
      {"content-location", {{"Content-Location", "https://ada:location-password-4@app.example/x"}},
       {"location-password-4"}, {"https://ada:_snip_@app.example/x"}},
  };
  for (const auto& c : cases) {
    server_->on("*", std::string("/") + c.name, respond::with(200, "ok", c.answerHeaders, "text/plain"));
    auto fetcher = NFKSessionFetcher::fetcherWithURLString(url(std::string("/") + c.name));
    auto outcome = fetch(fetcher);
    ASSERT_FALSE(outcome->error) << c.name;
    ASSERT_TRUE(fetcher->log()) << c.name;
    expectSecretsCutAndRestKept(*fetcher->log(), c);
  }
  expectNoSecretInAnyFile(everythingWritten(root_), cases);
}

TEST(FetchLogTexts, URLsLoseThePasswordOfTheirUserPartAndSecretParameters) {
  struct Case {
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {"https://ada:SECRET@host.example/path?page=2", "https://ada:_snip_@host.example/path?page=2"},
      {"https://ada@host.example/", "https://ada@host.example/"},
      {"https://host.example/a@b:c", "https://host.example/a@b:c"},
      {"https://a:b:c@host.example:8443/", "https://a:_snip_@host.example:8443/"},
      {"https://host.example/cb?code=abc&state=s#access_token=t&x=1",
       "https://host.example/cb?code=_snip_&state=s#access_token=_snip_&x=1"},
      {"no url at all", "no url at all"},
  };
  for (const auto& c : cases) EXPECT_EQ(nfk_fetch_log::cutURLSecrets(c.url), c.expected) << c.url;
}

TEST_F(LoggingTest, EachFetchAppendsToThePageAndGetsNumberedFiles) {
  static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0xff};
  server_->on("GET", "/image", respond::with(200, std::string(reinterpret_cast<const char*>(kPng), sizeof kPng), {}, "image/png"));
  server_->on("GET", "/feed", respond::with(200, "<feed/>", {}, "application/atom+xml"));
  server_->on("GET", "/missing", respond::with(404, "not here"));
  for (const char* path : {"/image", "/feed", "/missing"}) fetch(NFKSessionFetcher::fetcherWithURLString(url(path)));

  EXPECT_EQ(readTextFile(runFolder() / "fetch_1_response.png").size(), sizeof kPng);
  EXPECT_EQ(readTextFile(runFolder() / "fetch_2_response.xml"), "<feed/>");
  std::string missing = readTextFile(runFolder() / "fetch_3.txt");
  EXPECT_NE(missing.find("Response: status 404"), std::string::npos);
  EXPECT_NE(missing.find(std::string(59, '-')), std::string::npos);
  std::string page = readTextFile(runFolder() / "aperçu_http_log.html");
  EXPECT_EQ(page.find("<html><head>"), 0u);  // the page header comes once, first
  EXPECT_EQ(page.find("<html><head>", 1), std::string::npos);
  EXPECT_NE(page.find("<img src='fetch_1_response.png'"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"fetch_2_response.xml\">xml</a>"), std::string::npos);
  EXPECT_NE(page.find("&nbsp;&#x2691;"), std::string::npos);
}

TEST_F(LoggingTest, ReplacementBodiesAreUsedOnceAndTheLogTextFollowsTheFetch) {
  server_->on("POST", "/upload", respond::with(200, "server text"));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/upload"));
  fetcher->setBodyData(std::make_shared<const Bytes>(bytes("raw request")));
  fetcher->setLogRequestBody("<<request shown instead>>");
  fetcher->setLogResponseBody("<<response shown instead>>");
  fetch(fetcher);
  ASSERT_TRUE(fetcher->log());
  EXPECT_NE(fetcher->log()->find("<<request shown instead>>"), std::string::npos);
  EXPECT_NE(fetcher->log()->find("<<response shown instead>>"), std::string::npos);
  EXPECT_EQ(fetcher->log()->find("raw request"), std::string::npos);
  EXPECT_FALSE(fetcher->logRequestBody());
  EXPECT_FALSE(fetcher->logResponseBody());
  // The record in the fetcher ends before the file's closing line of hyphens.
  EXPECT_EQ(fetcher->log()->find(std::string(59, '-')), std::string::npos);
}

TEST_F(LoggingTest, AStreamedUploadIsCapturedAsItIsSent) {
  std::string body = "streamed=1&refresh_token=stream-secret&more=2";
  server_->on("POST", "/stream", respond::echo());
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/stream"));
  fetcher->setRequestValue("application/x-www-form-urlencoded", "Content-Type");
  fetcher->setBodyStreamProvider([body](NFKSessionFetcherBodyStreamProviderResponse response) {
    response(std::make_shared<platform::DataInputStream>(bytes(body)));
  });
  auto outcome = fetch(fetcher);
  ASSERT_FALSE(outcome->error);
  NFKData captured = fetcher->loggedStreamData();
  ASSERT_TRUE(captured);
  EXPECT_EQ(std::string(captured->begin(), captured->end()), body);
  std::string record = readTextFile(runFolder() / "fetch_1.txt");
  EXPECT_NE(record.find("streamed=1&refresh_token=_snip_&more=2"), std::string::npos) << record;
}

TEST_F(LoggingTest, DeferredLoggingWaitsForTheCallerAndWritesOnce) {
  server_->on("GET", "/later", respond::with(200, "later"));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/later"));
  fetcher->setDeferResponseBodyLogging(true);
  fetch(fetcher);
  EXPECT_FALSE(fs::exists(runFolder() / "fetch_1.txt"));
  fetcher->setDeferResponseBodyLogging(false);
  EXPECT_TRUE(fs::exists(runFolder() / "fetch_1.txt"));
  fetcher->setDeferResponseBodyLogging(false);
  EXPECT_FALSE(fs::exists(runFolder() / "fetch_2.txt"));
}

TEST_F(LoggingTest, ASecondRunInTheSameSecondGetsItsOwnFolder) {
  fs::create_directories(runFolder());
  auto run = NFKSessionFetcher::logDirectoryForCurrentRun();
  ASSERT_TRUE(run);
  EXPECT_EQ(*run, fs::path(runFolder().string() + "_2"));
  EXPECT_TRUE(fs::is_directory(*run));
}

TEST_F(LoggingTest, AnUnwritableLogFolderTurnsLoggingOffWithoutFailingTheFetch) {
  fs::create_directories(root_);
  std::ofstream(root_ / "logs") << "a file where the folder should be";
  server_->on("GET", "/fine", respond::with(200, "fine"));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/fine"));
  auto outcome = fetch(fetcher);
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(outcome->body(), "fine");
  EXPECT_FALSE(fetcher->log());
  EXPECT_FALSE(NFKSessionFetcher::logDirectoryForCurrentRun());
}

TEST(FetchLogTexts, SnipCutsBetweenMarkersOrToTheEnd) {
  struct Case {
    const char* text;
    const char* start;
    const char* end;
    const char* expected;
  } cases[] = {
      {"a=1&client_secret=xyz&b=2", "client_secret=", "&", "a=1&client_secret=_snip_&b=2"},
      {"a=1&client_secret=xyz", "client_secret=", "&", "a=1&client_secret=_snip_"},
      {"nothing here", "client_secret=", "&", "nothing here"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NFKSessionFetcher::snipSubstringOfString(std::string(c.text), c.start, c.end), c.expected);
  EXPECT_FALSE(NFKSessionFetcher::snipSubstringOfString(std::nullopt, "a", "b"));
}

TEST(FetchLogTexts, HeadersAreSortedWithCredentialsAndCookiesCut) {
  platform::HttpHeaderFields headers{{"X-Trace", "abc"},
                                     {"Authorization", "Bearer tok"},
                                     {"Cookie", "a=1; b=2"},
                                     {"Accept", "*/*"}};
  EXPECT_EQ(NFKSessionFetcher::headersStringForDictionary(headers),
            "  Accept: */*\n  Authorization: Bearer _snip_\n  Cookie: _snip_\n  X-Trace: abc\n");
  platform::HttpHeaderFields login{{"Authorization", "ZantorLogin auth=secret"}};
  EXPECT_EQ(NFKSessionFetcher::headersStringForDictionary(login), "  Authorization: ZantorLogin auth=_snip_\n");
}

TEST(FetchLogTexts, JsonBodiesArePrettyPrintedWithTokensCut) {
  auto fetcher = NFKSessionFetcher::fetcherWithURLString("https://localhost/x");
  Bytes json = bytes(R"({"access_token":"a1","nested":{"refresh_token":"r1"},"error":{"code":401}})");
  std::optional<platform::json::Value> object;
  auto text = fetcher->formattedStringFromData(&json, "application/json; charset=utf-8", &object);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->find("a1"), std::string::npos);
  EXPECT_EQ(text->find("r1"), std::string::npos);
  EXPECT_NE(text->find("401"), std::string::npos);  // numbers named "code" stay readable
  EXPECT_NE(text->find('\n'), std::string::npos);
  EXPECT_TRUE(object && object->isObject());
  Bytes notText = {0xff, 0xfe, 0x00};
  EXPECT_FALSE(fetcher->formattedStringFromData(&notText, "application/octet-stream"));
  EXPECT_FALSE(fetcher->formattedStringFromData(nullptr, "text/plain"));
}

TEST(FetchLogTexts, MultipartBodiesShowBinaryPartsAsHeadersAndACount) {
  auto fetcher = NFKSessionFetcher::fetcherWithURLString("https://localhost/x");
  std::string text = "--XYZ\r\nContent-Type: text/plain\r\n\r\nhello\r\n--XYZ\r\nContent-Type: image/jpeg\r\n\r\n";
  Bytes body = bytes(text);
  for (unsigned char b : {0xff, 0xd8, 0x00, 0x10}) body.push_back(b);
  std::string tail = "\r\n--XYZ--\r\n";
  body.insert(body.end(), tail.begin(), tail.end());
  auto shown = fetcher->stringFromStreamData(&body, "multipart/related; boundary=XYZ");
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->find("hello"), std::string::npos);
  EXPECT_NE(shown->find("Content-Type: image/jpeg\r<<6 bytes>>\r"), std::string::npos) << *shown;
  Bytes binary = {0x00, 0x01, 0xff};
  EXPECT_EQ(fetcher->stringFromStreamData(&binary, "application/octet-stream"), "<<3 bytes>>");
}

}  // namespace
