// The sign-in flows that the express panel and the account manager start on a new sign-in
// interface controller, behind a narrow seam: the screens ask a factory for the flows, so that a
// host (or a test) can stand in for the controller. The default factory makes an
// SSOInterfaceController with the given delegate, kept alive until its flow reports.
//
// Main thread only. Each completion runs at most once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOService.h"
#include "platform/base/error.h"

class SSOInterfaceController;
class SSOInterfaceControllerDelegate;

class SSOInterfaceFlows {
 public:
  using SignInCompletion = std::function<void(std::shared_ptr<SSOIdentityPrivate>, std::optional<platform::Error>)>;
  virtual ~SSOInterfaceFlows() = default;
  // Choose an account or add one; the options of SSOInterfaceController::startSignInWithOptions.
  virtual void startSignInWithOptions(std::uint64_t options, SignInCompletion completion) = 0;
  // Add an account through the web sign-in.
  virtual void startAddAccountShowingCancelButton(bool showsCancelButton, SignInCompletion completion) = 0;
};

using SSOInterfaceFlowsFactory = std::function<std::shared_ptr<SSOInterfaceFlows>(
    const std::shared_ptr<SSOService>& service, const std::weak_ptr<SSOInterfaceControllerDelegate>& delegate)>;

// New SSOInterfaceControllers for the service with the delegate.
SSOInterfaceFlowsFactory SSODefaultInterfaceFlowsFactory();
// The flows of one given controller (for a host that keeps the controller it hands out).
std::shared_ptr<SSOInterfaceFlows> SSOInterfaceFlowsOfController(std::shared_ptr<SSOInterfaceController> controller);
