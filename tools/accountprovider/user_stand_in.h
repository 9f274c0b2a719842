// The user stand-in: plays the person at the stand-in provider's pages, and the pages' script, for the
// tests, the benchmarks and the stand-in main app.
// It fills in and submits the sign-in form (a POST of the form's fields with the form-submitted
// navigation type, as a browser sends it) and follows the fast-setup signalling links the page lists.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "platform/net/url_request.h"
#include "platform/ui/webview/web_view.h"
#include "tools/accountprovider/account_provider.h"

namespace user_stand_in {

inline std::string unescapeHTML(std::string text) {
  static const std::pair<const char*, const char*> kReferences[] = {
      {"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  for (const auto& [from, to] : kReferences) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
      text.replace(at, std::string(from).size(), to);
    }
  }
  return text;
}

// Submits the page's form with its hidden fields and `email`; false when the page has no form.
inline bool submitSignInForm(platform::ui::WebView& webView, const std::string& email) {
  const auto& html = webView.documentHTML();
  std::smatch form;
  if (!std::regex_search(html, form, std::regex(R"re(<form method="post" action="([^"]*)">)re")) || !webView.documentURL()) {
    return false;
  }
  auto action = platform::Url::parse(unescapeHTML(form[1]), *webView.documentURL());
  if (!action) return false;
  std::string body;
  std::regex hidden(R"re(<input type="hidden" name="([^"]*)" value="([^"]*)">)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), hidden); it != std::sregex_iterator(); ++it) {
    body += (body.empty() ? "" : "&") + (*it)[1].str() + "=" +
            accountprovider::AccountProvider::encode(unescapeHTML((*it)[2].str()));
  }
  body += "&email=" + accountprovider::AccountProvider::encode(email);
  platform::UrlRequest request(*action);
  request.setHttpMethod("POST");
  request.setValueForHttpHeaderField(std::string("application/x-www-form-urlencoded"), "Content-Type");
  request.setHttpBody(platform::Bytes(body.begin(), body.end()));
  webView.loadRequest(std::move(request), platform::ui::WebViewNavigationType::FormSubmitted);
  return true;
}

// The signalling links the page lists, in order.
inline std::vector<std::string> signallingLinks(const platform::ui::WebView& webView) {
  std::vector<std::string> links;
  const auto& html = webView.documentHTML();
  std::regex signal(R"re(<a class="signal" href="([^"]*)">)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), signal); it != std::sregex_iterator(); ++it) {
    links.push_back(unescapeHTML((*it)[1].str()));
  }
  return links;
}

// Sends each signalling link as the page's script would: a navigation of the page.
inline void sendSignals(platform::ui::WebView& webView) {
  for (const auto& link : signallingLinks(webView)) {
    if (auto url = platform::Url::parse(link)) {
      webView.loadRequest(platform::UrlRequest(*url), platform::ui::WebViewNavigationType::LinkClicked);
    }
  }
}

}  // namespace user_stand_in
