// The account-token requests of the provider's own apps: "OAuthLogin" (login values and uber-auth
// tokens), "IssueAuthToken" and the "TokenAuth" URL.
#include "fetcher/NFKOAuth2SignInInternal.h"
#include "platform/base/utf.h"
#include "platform/net/url_error.h"

using platform::Error;

namespace {

// Percent-encodes every value placed in the account-token URLs.
std::string encoded(std::string_view value) { return NFKOAuth2Authentication::encodedOAuthValueForString(value); }

// Missing data becomes an empty string, which is valid UTF-8, so an absent body gives "" and not
// nullopt. Only bytes that are not UTF-8 give nullopt.
std::optional<std::string> utf8Body(const NFKData& data) {
  std::string body = data ? std::string(data->begin(), data->end()) : std::string();
  if (!platform::isValidUtf8(body)) return std::nullopt;
  return body;
}

// What the fetch log shows for an answer that is a token and nothing else.
constexpr const char* kAccountTokenLogText = "<<account token: _snip_>>";

// CR and LF are not counted as blanks, because they separate the lines.
bool isLineBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

}  // namespace

void NFKOAuth2SignInInternal::fetchClientLoginValuesWithAuth(const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                                             std::optional<std::string> service,
                                                             std::optional<std::string> source, bool doUberAuthFetch,
                                                             ClientLoginParseBlock parseBlock,
                                                             std::function<void(Error)> failure) {
  std::string url = "https://" + accountsHost() + "/accounts/OAuthLogin?source=" + encoded(source.value_or(defaultSourceString()));
  if (service) url += "&service=" + encoded(*service);
  if (doUberAuthFetch) url += "&issueuberauth=1";
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url);
  // The request carries the grant's access token, refreshed first when needed.
  fetcher->setAuthorizer(auth);
  fetcher->setComment("OAuthLogin");
  // Answers larger than the token-answer limit are cut off by the fetcher.
  fetcher->setMaximumDownloadSize(kNFKSessionFetcherTokenAnswerMaximumSize);
  // The uber-auth answer is a bare token, which no field name marks: the log shows none of it.
  if (doUberAuthFetch) fetcher->setLogResponseBody(std::string(kAccountTokenLogText));
  fetcher->beginFetchWithCompletionHandler(
      [parseBlock = std::move(parseBlock), failure = std::move(failure), url](NFKData data, std::optional<Error> error) {
        // An error from the fetch takes precedence; the body is read only when there is no error.
        auto body = error ? std::nullopt : utf8Body(data);
        // A body that cannot be read as text gives no result: that is a failure, never silence.
        if (!error && !body) error = platform::makeURLError(platform::url_error::kCannotDecodeContentData, url);
        if (error) {
          // Either callback may be empty; an empty callback means the outcome is simply dropped.
          if (failure) failure(*error);
          return;
        }
        if (parseBlock) parseBlock(*body);
      });
}

void NFKOAuth2SignInInternal::fetchClientLoginValuesWithAuth(const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                                             std::optional<std::string> service,
                                                             std::optional<std::string> source,
                                                             ClientLoginValuesHandler completionHandler) {
  // The handler sits in one shared_ptr so both lambdas can refer to it without each needing a
  // copy. Only one of the two is called for a fetch.
  auto handler = std::make_shared<ClientLoginValuesHandler>(std::move(completionHandler));
  fetchClientLoginValuesWithAuth(
      auth, std::move(service), std::move(source), false,
      [handler](const std::string& body) {
        // The parser returns a dictionary for any text, so success always carries values, possibly
        // an empty dictionary.
        if (*handler) (*handler)(dictionaryWithClientLoginResponseString(body), std::nullopt);
      },
      [handler](Error error) {
        if (*handler) (*handler)(std::nullopt, std::move(error));
      });
}

void NFKOAuth2SignInInternal::fetchUberAuthTokenWithAuth(const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                                         std::optional<std::string> service,
                                                         std::optional<std::string> source,
                                                         TokenHandler completionHandler) {
  auto handler = std::make_shared<TokenHandler>(std::move(completionHandler));
  fetchClientLoginValuesWithAuth(
      auth, std::move(service), std::move(source), true,
      [handler](const std::string& body) {
        // The token is the whole body trimmed. An empty body gives an empty token with no error
        // here, unlike "IssueAuthToken".
        if (*handler) (*handler)(platform::trimmingWhitespaceAndNewlines(body), std::nullopt);
      },
      [handler](Error error) {
        if (*handler) (*handler)(std::nullopt, std::move(error));
      });
}

void NFKOAuth2SignInInternal::fetchAuthTokenWithValues(const NFKOAuth2StringDictionary& values,
                                                       std::optional<std::string> service, bool /*isSessionOnly*/,
                                                       TokenHandler completionHandler) {
  // A missing "SID" or "LSID" is sent as an empty value rather than stopping the request.
  auto value = [&](const char* key) {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  };
  std::string url = "https://" + accountsHost() + "/accounts/IssueAuthToken?service=" +
                    encoded(service.value_or(kNFKOAuth2ServiceNameDrevik)) + "&SID=" + encoded(value("SID")) +
                    "&LSID=" + encoded(value("LSID"));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url);
  fetcher->setComment("IssueAuthToken");
  fetcher->setMaximumDownloadSize(kNFKSessionFetcherTokenAnswerMaximumSize);
  // Unlike "OAuthLogin", this answer is always a bare token, so its log text is always replaced.
  fetcher->setLogResponseBody(std::string(kAccountTokenLogText));
  fetcher->beginFetchWithCompletionHandler(
      [handler = std::move(completionHandler)](NFKData data, std::optional<Error> error) {
        // Without a handler, the result of the fetch is discarded.
        if (!handler) return;
        if (error) {
          handler(std::nullopt, std::move(error));
          return;
        }
        auto body = utf8Body(data);
        // A body that is not UTF-8, or that holds only whitespace, yields an empty token, and so
        // takes the IssueAuthTokenFailed error below.
        std::string token = body ? platform::trimmingWhitespaceAndNewlines(*body) : std::string();
        if (token.empty()) {
          handler(std::nullopt, Error(kNFKOAuth2ErrorDomain, NFKOAuth2ErrorIssueAuthTokenFailed));
        } else {
          handler(std::move(token), std::nullopt);
        }
      });
}

std::optional<platform::Url> NFKOAuth2SignInInternal::tokenAuthURLWithAuthToken(const std::string& authToken,
                                                                                const std::optional<std::string>& service,
                                                                                const std::optional<std::string>& source,
                                                                                const std::string& URLString) {
  // "sarp=1" is always sent. The source defaults as in "OAuthLogin", and the page to open after
  // sign-in goes percent-encoded in "continue".
  std::string url = "https://" + accountsHost() + "/accounts/TokenAuth?sarp=1&source=" +
                    encoded(source.value_or(defaultSourceString())) + "&auth=" + encoded(authToken) +
                    "&continue=" + encoded(URLString);
  // Unlike "OAuthLogin", an empty service is left out here.
  if (service && !service->empty()) url += "&service=" + encoded(*service);
  // Gives nullopt when the built text does not parse, for example because of an accounts host
  // override that is not valid.
  return platform::Url::parse(url);
}

void NFKOAuth2SignInInternal::fetchTokenAuthURLWithAuth(const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                                        std::optional<std::string> service,
                                                        std::optional<std::string> source, std::string URLString,
                                                        URLHandler completionHandler) {
  // The same service and source go both to the uber-auth fetch and, through the capture, into the
  // final URL.
  fetchUberAuthTokenWithAuth(
      auth, service, source,
      [service, source, URLString = std::move(URLString), handler = std::move(completionHandler)](
          std::optional<std::string> token, std::optional<Error> error) {
        if (!handler) return;
        // A missing token comes with the fetch's error, which is passed on. An empty token still
        // builds a URL.
        if (!token) {
          handler(std::nullopt, std::move(error));
          return;
        }
        handler(tokenAuthURLWithAuthToken(*token, service, source, URLString), std::nullopt);
      });
}

void NFKOAuth2SignInInternal::fetchTokenAuthURLWithValues(const NFKOAuth2StringDictionary& values,
                                                          std::optional<std::string> service,
                                                          std::optional<std::string> source, std::string URLString,
                                                          URLHandler completionHandler) {
  // The service is not passed to "IssueAuthToken", so it asks for the default service; the given
  // service reaches only the "TokenAuth" URL.
  fetchAuthTokenWithValues(
      values, std::nullopt, false,
      [service, source, URLString = std::move(URLString), handler = std::move(completionHandler)](
          std::optional<std::string> token, std::optional<Error> error) {
        if (!handler) return;
        if (!token) {
          handler(std::nullopt, std::move(error));
          return;
        }
        handler(tokenAuthURLWithAuthToken(*token, service, source, URLString), std::nullopt);
      });
}

// Only a missing text gives nullopt; any text, including an empty one, gives a dictionary.
std::optional<NFKOAuth2StringDictionary> NFKOAuth2SignInInternal::dictionaryWithClientLoginResponseString(
    std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  NFKOAuth2StringDictionary result;
  std::size_t start = 0;
  // The `<=` bound lets the text after the last separator be handled as a line, including an empty
  // one. "SID=a\r\nLSID=b" splits into "SID=a", "" and "LSID=b"; the empty line gives no entry.
  while (start <= text->size()) {
    std::size_t end = text->find_first_of("\r\n", start);
    std::string_view line = text->substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::size_t keyStart = 0;
    while (keyStart < line.size() && isLineBlank(line[keyStart])) ++keyStart;
    // The key keeps any blanks before '=', and the value runs to the end of the line, so it may
    // itself contain '='. For example, " Auth= x=y" gives key "Auth" and value "x=y".
    std::size_t equals = line.find('=', keyStart);
    if (equals != std::string_view::npos) {
      std::string_view key = line.substr(keyStart, equals - keyStart);
      std::size_t valueStart = equals + 1;
      while (valueStart < line.size() && isLineBlank(line[valueStart])) ++valueStart;
      std::string_view value = line.substr(valueStart);
      // Assigning rather than inserting lets a repeated key replace the earlier value.
      if (!key.empty() && !value.empty()) result[std::string(key)] = std::string(value);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return result;
}
