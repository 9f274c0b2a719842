// The object of an error row: the error image, a title, a detail text and, when the row is given
// a try-again handler or a delegate with a button title, a try-again button. The factories pick
// the kit's error image and, for an error value, the title that fits it: no network, no server, or
// the default error title.
//
// Main thread only. The delegate is held weakly; the handler is owned.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/error.h"
#include "uikit/ContentViews/ZANResourcesContentViews.h"
#include "uikit/ContentViews/ZANTextContentViewObject.h"

class ZANErrorContentViewObject;

class ZANErrorContentViewObjectDelegate {
 public:
  virtual ~ZANErrorContentViewObjectDelegate() = default;
  // The user tapped the row's button.
  virtual void tryAgainButtonWasTappedForObject(ZANErrorContentViewObject& object) = 0;
};

class ZANErrorContentViewObject : public ZANTextContentViewObject {
 public:
  using Handler = std::function<void()>;
  using Delegate = ZANErrorContentViewObjectDelegate;

  // New objects of class T (this class or a subclass) with the title and the kit's error image.
  template <class T = ZANErrorContentViewObject>
  static std::shared_ptr<T> objectWithTitle(std::optional<std::string> title) {
    auto object = TitleCellObject::objectWithTitle<T>(std::move(title));
    object->setErrorImage(ZANResourcesContentViews::contentViewsErrorImage());
    return object;
  }
  // The same with a detail text under the title.
  template <class T = ZANErrorContentViewObject>
  static std::shared_ptr<T> objectWithTitle(std::optional<std::string> title, std::optional<std::string> detailText) {
    auto object = objectWithTitle<T>(std::move(title));
    object->setDetailText(std::move(detailText));
    return object;
  }
  // The same with the try-again button running the handler.
  template <class T = ZANErrorContentViewObject>
  static std::shared_ptr<T> objectWithTitle(std::optional<std::string> title, Handler tryAgainHandler) {
    auto object = objectWithTitle<T>(std::move(title));
    object->setButtonTitle(ZANResourcesContentViews::contentViewsTryAgainButtonString());
    object->setErrorHandler(std::move(tryAgainHandler));
    return object;
  }
  // The detail text and the try-again button telling the delegate.
  template <class T = ZANErrorContentViewObject>
  static std::shared_ptr<T> objectWithTitle(std::optional<std::string> title, std::optional<std::string> detailText,
                                            std::weak_ptr<Delegate> delegate) {
    auto object = objectWithTitle<T>(std::move(title), std::move(detailText));
    object->setButtonTitle(ZANResourcesContentViews::contentViewsTryAgainButtonString());
    object->setDelegate(std::move(delegate));
    return object;
  }
  // The no-network title for a lost or missing connection (codes -1009 and -1005), else the
  // no-server title; no button.
  template <class T = ZANErrorContentViewObject>
  static std::shared_ptr<T> objectWithNetworkError(const platform::Error& error) {
    return objectWithTitle<T>(networkErrorTitle(error));
  }
  // A URL-loading error as objectWithNetworkError(), any other with the default error title; then
  // the try-again button running the handler.
  template <class T = ZANErrorContentViewObject>
  static std::shared_ptr<T> objectWithError(const platform::Error& error, Handler tryAgainHandler) {
    auto object = error.domain() == platform::kURLErrorDomain
                      ? objectWithNetworkError<T>(error)
                      : objectWithTitle<T>(ZANResourcesContentViews::contentViewsDefaultErrorString());
    object->setButtonTitle(ZANResourcesContentViews::contentViewsTryAgainButtonString());
    object->setErrorHandler(std::move(tryAgainHandler));
    return object;
  }

  // The error view.
  const ZANContentViewClass& contentViewClass() const override;

  // Shown under the title (the subtitle is not shown).
  const std::optional<std::string>& detailText() const { return detailText_; }
  void setDetailText(std::optional<std::string> text) { detailText_ = std::move(text); }
  const std::optional<Image>& errorImage() const { return errorImage_; }
  void setErrorImage(std::optional<Image> image) { errorImage_ = std::move(image); }
  const Handler& errorHandler() const { return errorHandler_; }
  void setErrorHandler(Handler handler) { errorHandler_ = std::move(handler); }
  std::shared_ptr<Delegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<Delegate> delegate) { delegate_ = std::move(delegate); }
  // The button's title; without one the row has no button.
  const std::optional<std::string>& buttonTitle() const { return buttonTitle_; }
  void setButtonTitle(std::optional<std::string> title) { buttonTitle_ = std::move(title); }

 private:
  static std::optional<std::string> networkErrorTitle(const platform::Error& error);

  std::optional<std::string> detailText_;
  std::optional<Image> errorImage_;
  Handler errorHandler_;
  std::weak_ptr<Delegate> delegate_;
  std::optional<std::string> buttonTitle_;
};
