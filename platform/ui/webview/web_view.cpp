// The web view's navigation, history and stand-in picture over the page loader.
#include "platform/ui/webview/web_view.h"

#include "platform/dispatch/main_queue.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/url_error.h"
#include "platform/net/url_session_task.h"
#include "platform/ui/scroll/scroll_view.h"
#include "platform/ui/text/label.h"
#include "platform/ui/web/page_loader.h"
#include "platform/ui/webview/html_text.h"

namespace platform::ui {

namespace {

// Inset of header and text from the page's left and right edges, and the space left below the
// text.
constexpr double kPageMargin = 12;
// Height given to the one-line host and title header.
constexpr double kHeaderHeight = 22;

// The web view's view of its cookie storage. Every page it loads is a main document, so cookies a
// page's response sets are offered to the storage with that page as the main document: under the
// "only from the main document's domain" policy the page's own cookies are kept. Everything else goes
// to the storage unchanged.
class MainDocumentCookies final : public HttpCookieStorage {
 public:
  // Wraps the view's chosen storage; the loader is handed this wrapper while the view keeps the
  // storage itself.
  explicit MainDocumentCookies(std::shared_ptr<HttpCookieStorage> storage) : storage_(std::move(storage)) {}

  std::vector<HttpCookie> cookies() const override { return storage_->cookies(); }
  void setCookie(const HttpCookie& cookie) override { storage_->setCookie(cookie); }
  void deleteCookie(const HttpCookie& cookie) override { storage_->deleteCookie(cookie); }
  void removeAllCookies() override { storage_->removeAllCookies(); }
  std::vector<HttpCookie> cookiesForURL(const Url& url) const override { return storage_->cookiesForURL(url); }
  void setCookies(const std::vector<HttpCookie>& cookies, const Url& url,
                  const std::optional<Url>& mainDocumentURL) override {
    storage_->setCookies(cookies, url, mainDocumentURL);
  }
  HttpCookieAcceptPolicy cookieAcceptPolicy() const override { return storage_->cookieAcceptPolicy(); }
  void setCookieAcceptPolicy(HttpCookieAcceptPolicy policy) override { storage_->setCookieAcceptPolicy(policy); }
  // Called with a response's cookies: the task's current request URL, the last hop's, is passed
  // both as the cookie URL and as the main document. Without a task, a request or a URL the
  // cookies are dropped.
  void storeCookies(const std::vector<HttpCookie>& cookies, const std::shared_ptr<UrlSessionTask>& task) override {
    auto request = task ? task->currentRequest() : std::nullopt;
    if (!request || !request->url()) return;
    storage_->setCookies(cookies, *request->url(), request->url());
  }

  const std::shared_ptr<HttpCookieStorage>& storage() const { return storage_; }

 private:
  std::shared_ptr<HttpCookieStorage> storage_;
};

// TLS and certificate failures of the page's connection read as one "secure connection failed", as a
// browser reports them; the session's own error stays as the underlying one.
Error pageError(const Error& error) {
  // Only URL-domain codes from -1206 up to, but not including, kSecureConnectionFailed are
  // rewrapped; e.g. -1202 becomes kSecureConnectionFailed holding -1202 as the underlying error,
  // while codes above it such as -999 pass through unchanged.
  if (error.domain() != kURLErrorDomain || error.code() > url_error::kSecureConnectionFailed ||
      error.code() < -1206 || error.code() == url_error::kSecureConnectionFailed) {
    return error;
  }
  // An error with no failing URL gets an empty URL string.
  auto mapped = makeURLError(url_error::kSecureConnectionFailed, error.failingURLString().value_or(std::string()));
  mapped.mutableUserInfo()[kUnderlyingErrorKey] = error;
  return mapped;
}

}  // namespace

// The loader's delegate. The view owns it; the loader holds it weakly, so no event reaches a view
// that has gone.
class WebView::LoaderEvents final : public PageLoaderDelegate {
 public:
  explicit LoaderEvents(WebView& view) : view_(view) {}

  // Only the first request of a navigation carries the caller's type; the flag is cleared before
  // the delegate is asked, so each redirect hop after it is asked as Other.
  bool shouldStartLoad(PageLoader&, const UrlRequest& request) override {
    auto type = view_.firstRequestPending_ ? view_.pendingType_ : WebViewNavigationType::Other;
    bool first = view_.firstRequestPending_;
    view_.firstRequestPending_ = false;
    auto delegate = view_.delegate();
    if (delegate && !delegate->webViewShouldStartLoad(view_, request, type)) return false;
    // request_ keeps only a navigation's first accepted request, so reload repeats the navigation
    // from its start, not from its last hop.
    if (first) view_.request_ = request;
    return true;
  }
  void didStartLoad(PageLoader&) override {
    if (auto delegate = view_.delegate()) delegate->webViewDidStartLoad(view_);
  }
  // The finish goes through the view, so the page is shown and the history updated before the
  // delegate hears of it.
  void didFinishLoad(PageLoader&) override { view_.loaderFinished(); }
  void didFailLoad(PageLoader&, const Error& error) override {
    // A failure only maps the error and tells the delegate; the page shown and the history stay as
    // they were.
    if (auto delegate = view_.delegate()) delegate->webViewDidFailLoad(view_, pageError(error));
  }

 private:
  WebView& view_;
};

WebView::WebView(Rect frame, std::shared_ptr<HttpCookieStorage> cookieStorage) : View(frame) {
  setBackgroundColor(Color::white(1));
  // A null storage means the process's shared storage.
  cookieStorage_ = cookieStorage ? std::move(cookieStorage) : HttpCookieStorage::sharedStorage();
  // The loader stores cookies through the wrapper, so each page counts as its own main document.
  loader_ = PageLoader::make(std::make_shared<MainDocumentCookies>(cookieStorage_));
  events_ = std::make_shared<LoaderEvents>(*this);
  loader_->setDelegate(events_);
  scrollView_ = std::make_shared<ScrollView>(bounds());
  scrollView_->setBackgroundColor(Color::white(1));
  headerLabel_ = std::make_shared<Label>();
  headerLabel_->setFont(Font::boldSystemFont(13));
  headerLabel_->setTextColor(Color::white(0.35));
  textLabel_ = std::make_shared<Label>();
  textLabel_->setFont(Font::systemFont(15));
  textLabel_->setTextColor(Color::black());
  // Zero lines lets the page text wrap onto as many lines as it needs.
  textLabel_->setNumberOfLines(0);
  scrollView_->addSubview(headerLabel_);
  scrollView_->addSubview(textLabel_);
}

void WebView::ensureContentShown() {
  // A view can take subviews only once it is owned, so the page goes in at its first use.
  if (!scrollView_->superview()) addSubview(scrollView_);
}

WebView::~WebView() {
  // The delegate is cleared before the stop, so whatever the stop reports reaches no events object
  // while the view is being destroyed.
  loader_->setDelegate({});
  loader_->stopLoading();
}

std::shared_ptr<HttpCookieStorage> WebView::cookieStorage() const { return cookieStorage_; }

// An HTML string counts as loading from its call until its queued block shows it or something
// supersedes it.
bool WebView::isLoading() const { return htmlLoading_ || loader_->isLoading(); }

void WebView::loadRequest(UrlRequest request, WebViewNavigationType type) {
  navigate(std::move(request), type, std::nullopt);
}

void WebView::navigate(UrlRequest request, WebViewNavigationType type, std::optional<std::size_t> historyTarget) {
  // Bumping the generation and clearing htmlLoading_ drops any queued HTML string, so the request
  // replaces it.
  ++generation_;
  htmlLoading_ = false;
  pendingType_ = type;
  // Set only for the length of loader_->loadRequest, which asks about the first request inside
  // that call; once cleared, a later redirect is asked as Other.
  firstRequestPending_ = true;
  pendingHistoryTarget_ = historyTarget;
  loader_->loadRequest(std::move(request));
  firstRequestPending_ = false;
}

void WebView::loadHTMLString(std::string html, std::optional<Url> baseURL) {
  // A network load under way is stopped before the string replaces it.
  loader_->stopLoading();
  auto generation = ++generation_;
  htmlLoading_ = true;
  std::weak_ptr<View> weak = weak_from_this();
  // The block holds the view weakly and keeps its generation; it does nothing once the view is
  // gone or a later navigation, string or stop has bumped the generation.
  MainQueue::instance()->async([weak, generation, html = std::move(html), baseURL = std::move(baseURL)]() mutable {
    auto self = std::static_pointer_cast<WebView>(weak.lock());
    if (!self || self->generation_ != generation) return;
    if (auto delegate = self->delegate()) delegate->webViewDidStartLoad(*self);
    // Checked again because the start callback may itself load or stop; then neither the page nor
    // the finish is reported.
    if (self->generation_ != generation) return;
    self->htmlLoading_ = false;
    // With no base URL the page gets about:blank; the history is not touched.
    self->showDocument(std::move(html), baseURL ? std::move(baseURL) : Url::parse("about:blank"));
    if (auto delegate = self->delegate()) delegate->webViewDidFinishLoad(*self);
  });
}

void WebView::stopLoading() {
  if (htmlLoading_) {
    // Only a pending HTML string needs its generation bumped; the loader stops a network load
    // itself.
    ++generation_;
    htmlLoading_ = false;
  }
  loader_->stopLoading();
}

void WebView::reload() {
  // Nothing to reload until a first request has been accepted.
  if (!request_) return;
  // Reload targets the current entry, so its finish overwrites that entry; with an empty history
  // it adds the first one.
  navigate(*request_, WebViewNavigationType::Reload,
           history_.empty() ? std::nullopt : std::optional<std::size_t>(historyIndex_));
}

void WebView::goBack() {
  // The target index makes the finish move historyIndex_ instead of adding an entry.
  if (canGoBack()) navigate(UrlRequest(history_[historyIndex_ - 1]), WebViewNavigationType::BackForward, historyIndex_ - 1);
}

void WebView::goForward() {
  if (canGoForward()) navigate(UrlRequest(history_[historyIndex_ + 1]), WebViewNavigationType::BackForward, historyIndex_ + 1);
}

void WebView::loaderFinished() {
  auto url = loader_->url();
  const auto& data = loader_->pageData();
  showDocument(std::string(data.begin(), data.end()), url);
  // A page without a URL is shown but not recorded in the history.
  if (url) {
    // A back, forward or reload lands on its entry and overwrites it with the URL reached, e.g.
    // after a redirect; an index no longer in range falls through to a new page.
    if (pendingHistoryTarget_ && *pendingHistoryTarget_ < history_.size()) {
      historyIndex_ = *pendingHistoryTarget_;
      history_[historyIndex_] = *url;
    } else {
      // A new page: the pages ahead of the one shown are forgotten.
      if (!history_.empty()) history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(historyIndex_) + 1, history_.end());
      history_.push_back(*url);
      historyIndex_ = history_.size() - 1;
    }
  }
  // Cleared so that the next finish is not taken for a history move.
  pendingHistoryTarget_.reset();
  if (auto delegate = this->delegate()) delegate->webViewDidFinishLoad(*this);
}

void WebView::showDocument(std::string html, std::optional<Url> url) {
  // The reader's default bound is 1 MiB, so the title and text of a larger page come only from its
  // start.
  auto text = readHtmlDocumentText(html);
  html_ = std::move(html);
  documentURL_ = std::move(url);
  // A page with no <title> shows an empty title.
  title_ = text.title.value_or(std::string());
  text_ = std::move(text.visibleText);
  updatePicture();
}

std::string WebView::stringByEvaluatingJavaScriptFromString(std::string_view script) {
  return script == "document.title" ? title_ : std::string();
}

void WebView::updatePicture() {
  ensureContentShown();
  std::string header = documentURL_ ? documentURL_->host().value_or(std::string()) : std::string();
  // E.g. "localhost — One"; when one part is empty the other stands alone, with no dash.
  if (!title_.empty()) header += header.empty() ? title_ : " \u2014 " + title_;
  headerLabel_->setText(header);
  textLabel_->setText(text_);
  // Frames are set in layoutSubviews, since the text's height changes with the text.
  setNeedsLayout();
}

void WebView::layoutSubviews() {
  View::layoutSubviews();
  ensureContentShown();
  auto size = bounds().size;
  scrollView_->setFrame(bounds());
  // A view narrower than two margins gets zero-width labels, not negative ones.
  double width = std::max(0.0, size.width - 2 * kPageMargin);
  headerLabel_->setFrame(Rect(kPageMargin, 8, width, kHeaderHeight));
  // Asked with a practically unlimited height, so the label is as tall as its wrapped text.
  auto textSize = textLabel_->sizeThatFits(Size{width, 1e6});
  textLabel_->setFrame(Rect(kPageMargin, 8 + kHeaderHeight + 8, width, textSize.height));
  // The content ends one margin below the text, so the whole page can scroll into view.
  scrollView_->setContentSize(Size{size.width, textLabel_->frame().maxY() + kPageMargin});
}

}  // namespace platform::ui
