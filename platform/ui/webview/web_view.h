// The web view: the headless page loader given a view. It loads requests and HTML strings over the
// URL session (https rules and trusted CAs as the session has them), asks its delegate before the
// first request of a navigation and before every redirect hop, reports start, finish and fail, keeps
// a back and forward history of the pages it loaded, keeps its cookies in the process's shared cookie
// storage under that storage's accept policy, and answers "document.title" from the page's <title>
// element. No other script runs and nothing is laid out: drawn, the view is a white page that shows
// the document's host and title and the page's visible text, a stand-in for the page.
//
// Failures: -999 for a load stopped or replaced; -1200 (with the failing URL) for any TLS or
// certificate failure; the page loader's own errors otherwise.
//
// Main thread only. The view holds its delegate weakly; its loader is its own.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/url.h"
#include "platform/net/url_request.h"
#include "platform/ui/view/view.h"

namespace platform {
class HttpCookieStorage;
}

namespace platform::ui {

class Label;
class PageLoader;
class ScrollView;
class WebView;

// Why a navigation starts (numbered as the system numbers them).
enum class WebViewNavigationType {
  LinkClicked = 0,
  FormSubmitted = 1,
  BackForward = 2,
  Reload = 3,
  FormResubmitted = 4,
  Other = 5,
};

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  // Before the first request of a navigation (with its type) and every redirect hop (Other). False
  // refuses it: nothing more is reported for that navigation and the page shown stays.
  virtual bool webViewShouldStartLoad(WebView&, const UrlRequest&, WebViewNavigationType) { return true; }
  virtual void webViewDidStartLoad(WebView&) {}
  virtual void webViewDidFinishLoad(WebView&) {}
  virtual void webViewDidFailLoad(WebView&, const Error&) {}
};

class WebView : public View {
 public:
  // A web view whose cookies go to `cookieStorage`, by default the process's shared storage.
  explicit WebView(Rect frame = {}, std::shared_ptr<HttpCookieStorage> cookieStorage = nullptr);
  ~WebView() override;

  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Starts a navigation; a load under way stops first (and reports -999).
  void loadRequest(UrlRequest request, WebViewNavigationType type = WebViewNavigationType::Other);
  // Shows `html` as a page of `baseURL` (none: about:blank) without the network; start and finish
  // are reported from the main queue, as for a load. Not recorded in the history.
  void loadHTMLString(std::string html, std::optional<Url> baseURL = std::nullopt);
  void stopLoading();
  void reload();
  bool isLoading() const;

  bool canGoBack() const { return !history_.empty() && historyIndex_ > 0; }
  bool canGoForward() const { return historyIndex_ + 1 < history_.size(); }
  void goBack();
  void goForward();
  // The pages of the history, oldest first, and the index of the one shown (0 when there is none).
  const std::vector<Url>& history() const { return history_; }
  std::size_t historyIndex() const { return historyIndex_; }

  // The request of the page loading or shown.
  const std::optional<UrlRequest>& request() const { return request_; }
  // The document's URL (the last redirect's), title and visible text.
  const std::optional<Url>& documentURL() const { return documentURL_; }
  const std::string& documentTitle() const { return title_; }
  const std::string& documentText() const { return text_; }
  const std::string& documentHTML() const { return html_; }

  // "document.title" answers the title; every other script answers "" and does nothing.
  std::string stringByEvaluatingJavaScriptFromString(std::string_view script);

  bool keyboardDisplayRequiresUserAction() const { return keyboardDisplayRequiresUserAction_; }
  void setKeyboardDisplayRequiresUserAction(bool value) { keyboardDisplayRequiresUserAction_ = value; }
  const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
  std::shared_ptr<HttpCookieStorage> cookieStorage() const;

  void layoutSubviews() override;

 private:
  class LoaderEvents;
  friend class LoaderEvents;

  void navigate(UrlRequest request, WebViewNavigationType type, std::optional<std::size_t> historyTarget);
  void showDocument(std::string html, std::optional<Url> url);
  void loaderFinished();
  void updatePicture();
  void ensureContentShown();

  std::weak_ptr<WebViewDelegate> delegate_;
  std::shared_ptr<HttpCookieStorage> cookieStorage_;
  std::shared_ptr<PageLoader> loader_;
  std::shared_ptr<LoaderEvents> events_;
  std::optional<UrlRequest> request_;
  std::optional<Url> documentURL_;
  std::string html_;
  std::string title_;
  std::string text_;
  std::vector<Url> history_;
  std::size_t historyIndex_ = 0;
  // The navigation under way: its type (for its first request) and the history entry it goes to.
  WebViewNavigationType pendingType_ = WebViewNavigationType::Other;
  bool firstRequestPending_ = false;
  std::optional<std::size_t> pendingHistoryTarget_;
  // Bumped by every navigation, so that an HTML string's queued events are dropped once superseded.
  std::uint64_t generation_ = 0;
  bool htmlLoading_ = false;
  bool keyboardDisplayRequiresUserAction_ = true;
  std::shared_ptr<ScrollView> scrollView_;
  std::shared_ptr<Label> headerLabel_;
  std::shared_ptr<Label> textLabel_;
};

}  // namespace platform::ui
