// The fast-setup header: its layout, its title and picture rows, and the bounded picture fetch.
#include "SSOAuth/WebSignIn/SSOFastSetupHeaderView.h"

#include <algorithm>

#include "SSOAuth/SSOService.h"
#include "SSOAuth/WebSignIn/SSOWebSignInSettings.h"
#include "platform/ui/font/font.h"
#include "fetcher/NFKSessionFetcher.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_queue.h"
#include "platform/ui/image/image_view.h"
#include "platform/ui/text/label.h"
#include "platform/ui/window/screen.h"
#include "uikit/Core/ZANRTLUtils.h"

using platform::ui::Rect;

namespace {

// Title row and picture row share this height and the same frame, so only one of them is meant to
// be visible at a time.
constexpr double kRowHeight = 40;
constexpr double kPhotoSide = 40;
constexpr double kPhotoGap = 8;

// A picture URL the header may fetch: https, on one of the provider's picture hosts.
std::optional<platform::Url> allowedPictureURL(const std::string& text) {
  auto url = platform::Url::parse(text);
  if (!url) return std::nullopt;
  auto scheme = url->scheme();
  auto host = url->host();
  // The scheme must compare equal to "https" and a host must be present; anything else gives no
  // URL, and the caller then fetches nothing.
  if (!scheme || *scheme != "https" || !host) return std::nullopt;
  auto hosts = SSOPictureHosts();
  // One matching host is enough; an empty host list allows nothing.
  bool allowed = std::any_of(hosts.begin(), hosts.end(), [&](const std::string& h) { return SSOHostIsInDomain(*host, h); });
  return allowed ? url : std::nullopt;
}

// Whether a PNG announces more pixels than the header takes; read from its header before any decoding,
// so that a small file cannot make the decoder allocate a huge bitmap. Other formats are checked
// after decoding.
bool announcesTooManyPixels(const platform::Bytes& data) {
  static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The width and height fields sit at byte offsets 16 and 20, after the 8-byte signature and the
  // first chunk's length and type, so 24 bytes are needed. Shorter data or non-PNG data passes
  // here and is checked after decoding.
  if (data.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), data.begin())) return false;
  // Each field is widened to 64 bits before the product, so two 32-bit sizes cannot overflow it;
  // e.g. 4096 × 4096 gives 16,777,216 pixels to compare with the limit.
  auto readBigEndian = [&](std::size_t at) {
    return (std::uint64_t{data[at]} << 24) | (std::uint64_t{data[at + 1]} << 16) | (std::uint64_t{data[at + 2]} << 8) |
           std::uint64_t{data[at + 3]};
  };
  return readBigEndian(16) * readBigEndian(20) > kSSOHeaderPictureMaximumPixels;
}

std::shared_ptr<platform::ui::Label> headerLabel(const platform::ui::Font& font) {
  // Title and identifier labels share this white style and the header accessibility trait.
  auto label = std::make_shared<platform::ui::Label>();
  label->setFont(font);
  label->setTextColor(platform::ui::Color::white(1));
  label->setAccessibilityTraits(platform::ui::kAccessibilityTraitHeader);
  return label;
}

}  // namespace

// Builds the views only; the view tree is wired by assemble, which make calls, so constructing
// directly leaves every subview detached. The picture row starts hidden.
SSOFastSetupHeaderView::SSOFastSetupHeaderView(std::shared_ptr<SSOConfiguration> configuration)
    : configuration_(std::move(configuration)) {
  contentView_ = std::make_shared<platform::ui::View>();
  titleLabel_ = headerLabel(platform::ui::Font::systemFont(20, platform::ui::FontWeight::Medium));
  profileView_ = std::make_shared<platform::ui::View>();
  photoView_ = std::make_shared<platform::ui::ImageView>();
  // Half the side, with clipping, makes the 40-point photo a circle.
  photoView_->layer()->setCornerRadius(kPhotoSide / 2);
  photoView_->setClipsToBounds(true);
  identifierLabel_ = headerLabel(platform::ui::Font::systemFont(15));
  profileView_->setHidden(true);
}

std::shared_ptr<SSOFastSetupHeaderView> SSOFastSetupHeaderView::make(std::shared_ptr<SSOConfiguration> configuration) {
  auto header = std::make_shared<SSOFastSetupHeaderView>(std::move(configuration));
  header->assemble();
  return header;
}

void SSOFastSetupHeaderView::assemble() {
  profileView_->addSubview(photoView_);
  profileView_->addSubview(identifierLabel_);
  contentView_->addSubview(titleLabel_);
  contentView_->addSubview(profileView_);
  addSubview(contentView_);
}

void SSOFastSetupHeaderView::layoutSubviews() {
  View::layoutSubviews();
  auto size = bounds().size;
  // A tall header puts the row 16 in from each side, ending 8 above the bottom: at 320×152 the
  // frame is {16, 104, 288, 40}. A short bar insets it 56 on each side at y 28: at 320×64 it is
  // {56, 28, 208, 40}.
  if (size.height > 100) {
    contentView_->setFrame(Rect{{16, size.height - 48}, {size.width - 32, kRowHeight}});
  } else {
    contentView_->setFrame(Rect{{56, 28}, {size.width - 112, kRowHeight}});
  }
  auto content = contentView_->bounds();
  titleLabel_->setFrame(content);
  profileView_->setFrame(content);
  photoView_->setFrame(Rect{{0, 0}, {kPhotoSide, kPhotoSide}});
  double identifierX = kPhotoSide + kPhotoGap;
  // The identifier starts 48 points in (photo 40 plus gap 8); the width is clamped so a row
  // narrower than 48 gives zero, not a negative width. A 288-wide row gives 240.
  identifierLabel_->setFrame(Rect{{identifierX, 0}, {std::max(0.0, content.size.width - identifierX), kRowHeight}});
  // The exact-type check means subclasses skip this mirroring.
  if (typeid(*this) == typeid(SSOFastSetupHeaderView)) {
    zan_relayoutSubviewsForRTL(*contentView_);
    zan_relayoutSubviewsForRTL(*profileView_);
  }
}

void SSOFastSetupHeaderView::updateWithTitle(std::optional<std::string> title) {
  // Any fetch still in flight from an earlier updateWithPhoto now carries an older generation and
  // will not be shown.
  ++generation_;
  bool hasTitle = title && !title->empty();
  titleLabel_->setText(std::move(title));
  // An absent or empty title leaves the picture row as it was.
  if (hasTitle) profileView_->setHidden(true);
}

void SSOFastSetupHeaderView::updateWithPhoto(std::optional<std::string> photoURL, std::optional<std::string> identifier) {
  // Captured by the completion and compared on the main queue before the picture is shown.
  auto generation = ++generation_;
  // Leaves the title text as it is.
  if (!photoURL || photoURL->empty()) {
    profileView_->setHidden(true);
    return;
  }
  // The title is cleared because the picture row occupies the same frame.
  titleLabel_->setText(std::nullopt);
  std::string urlText = photoURL->rfind("//", 0) == 0 ? "https:" + *photoURL : *photoURL;
  auto cached = cachedImages_.find(urlText);
  // Entries enter the cache only after the host check and size limits below, so a hit is shown at
  // once, without a fetch.
  if (cached != cachedImages_.end()) {
    showPhoto(cached->second, identifier);
    return;
  }
  photoView_->setImage(std::nullopt);
  auto url = allowedPictureURL(urlText);
  // Nothing is fetched, the photo stays empty, and the row's visibility is unchanged.
  if (!url) return;  // not one of the provider's picture hosts: no picture
  auto fetcher = SSOService::fetcherWithRequest(platform::UrlRequest(*url), configuration_);
  fetcher->setComment("SSO image " + identifier.value_or(std::string()));
  fetcher->setMaximumDownloadSize(static_cast<std::int64_t>(kSSOHeaderPictureMaximumBytes));
  // The fetch holds only a weak reference, so a header released meanwhile is not kept alive; each
  // stage checks it.
  std::weak_ptr<View> weak = weak_from_this();
  fetcher->beginFetchWithCompletionHandler([weak, generation, urlText, identifier](NFKData data,
                                                                                  std::optional<platform::Error> error) {
    // A failed, empty or oversized-PNG response ends here, before any decoding.
    if (error || !data || data->empty() || announcesTooManyPixels(*data)) return;  // the photo stays empty
    double scale = platform::ui::Screen::main().scale();
    platform::DispatchQueue::global()->async([weak, generation, urlText, identifier, data, scale] {
      auto decoded = platform::ui::UiImage::fromData(*data, scale);
      if (!decoded) return;
      auto image = *decoded;
      // The pixel count is the point size times the scale on each side: 40×40 points at scale 3
      // gives 14,400.
      auto pixels = image.size().width * scale * image.size().height * scale;
      if (pixels > static_cast<double>(kSSOHeaderPictureMaximumPixels)) return;
      platform::MainQueue::instance()->async([weak, generation, urlText, identifier, image] {
        auto self = std::static_pointer_cast<SSOFastSetupHeaderView>(weak.lock());
        if (!self) return;
        // Cached even when stale, so a later update for the same URL hits the cache; it is shown
        // only if no newer update has happened.
        self->cacheImage(urlText, image);
        if (self->generation_ == generation) self->showPhoto(image, identifier);
      });
    });
  });
}

void SSOFastSetupHeaderView::showPhoto(const platform::ui::UiImage& image, const std::optional<std::string>& identifier) {
  photoView_->setImage(image);
  identifierLabel_->setText(identifier);
  profileView_->setHidden(false);
}

void SSOFastSetupHeaderView::cacheImage(const std::string& url, platform::ui::UiImage image) {
  // .second is true only for a new key, so cacheOrder_ holds each URL once; a replaced entry keeps
  // its old place, and cache hits do not move it, so eviction follows first insertion.
  if (cachedImages_.insert_or_assign(url, std::move(image)).second) cacheOrder_.push_back(url);
  // Evicts oldest-first until the size fits: with a limit of N, the (N+1)th distinct URL removes
  // the first one added.
  while (cachedImages_.size() > kSSOHeaderPictureCacheLimit) {
    cachedImages_.erase(cacheOrder_.front());
    cacheOrder_.pop_front();
  }
}
