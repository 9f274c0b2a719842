// What a host app plugs into the account details page: extension objects, each contributing a
// group of rows with actions of its own, and the page's side of the conversation (the host of the
// extensions), which answers the account shown and rebuilds when an extension's rows change.
//
// Main thread only. The page holds its extensions strongly; an extension that keeps the host
// should keep it weakly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "SSOAuth/SSOIdentity.h"
#include "uikit/ContentViews/ZANContentView.h"

class SSOAccountManagerExtensionHost {
 public:
  virtual ~SSOAccountManagerExtensionHost() = default;
  // The page rebuilds its rows from all extensions.
  virtual void extensionContentNeedsUpdate() = 0;
  // The account the page shows.
  virtual std::shared_ptr<SSOIdentityPrivate> currentIdentity() const = 0;
};

class SSOAccountManagerExtension {
 public:
  using Host = std::shared_ptr<SSOAccountManagerExtensionHost>;
  // What a tap on a row does, with the row's object and the host.
  using Action = std::function<void(const std::shared_ptr<ZANContentViewObject>& object, const Host& host)>;

  virtual ~SSOAccountManagerExtension() = default;

  // How many rows the extension shows now (a negative count counts as none).
  virtual std::int64_t numberOfRowsForExtensionHost(const Host& host) = 0;
  // The object of one row, 0 <= row < the count; nothing leaves the row out.
  virtual std::shared_ptr<ZANContentViewObject> contentViewObjectForExtensionHost(const Host& host, std::int64_t row) = 0;
  // What a tap on the row does; an empty function does nothing.
  virtual Action actionForExtensionHost(const Host& host, std::int64_t row) = 0;

  // Optional: the page is about to appear or disappear. An extension that answers these says so.
  virtual bool respondsToExtensionWillAppear() const { return false; }
  virtual void extensionWillAppear(const Host& host) { (void)host; }
  virtual bool respondsToExtensionWillDisappear() const { return false; }
  virtual void extensionWillDisappear(const Host& host) { (void)host; }
};

using SSOAccountManagerExtensions = std::vector<std::shared_ptr<SSOAccountManagerExtension>>;
