// The default flows: a new sign-in interface controller per flow. The controller is kept by the
// completion it was given until that completion has run, so it lives as long as its flow does.
#include "SSOAuth/Interface/SSOInterfaceController.h"
#include "SSOAuth/Interface/SSOInterfaceFlows.h"

namespace {

class ControllerFlows : public SSOInterfaceFlows {
 public:
  explicit ControllerFlows(std::shared_ptr<SSOInterfaceController> controller) : controller_(std::move(controller)) {}

  void startSignInWithOptions(std::uint64_t options, SignInCompletion completion) override {
    controller_->startSignInWithOptions(options, keeping(std::move(completion)));
  }
  void startAddAccountShowingCancelButton(bool showsCancelButton, SignInCompletion completion) override {
    controller_->startAddAccountShowingCancelButton(showsCancelButton, keeping(std::move(completion)));
  }

 private:
  SSOInterfaceController::SignInCompletion keeping(SignInCompletion completion) {
    auto kept = std::make_shared<std::shared_ptr<SSOInterfaceController>>(controller_);
    return [kept, completion = std::move(completion)](std::shared_ptr<SSOIdentityPrivate> identity,
                                                      std::optional<platform::Error> error) {
      auto controller = std::move(*kept);  // let go once the flow has reported
      if (completion) completion(std::move(identity), std::move(error));
    };
  }

  std::shared_ptr<SSOInterfaceController> controller_;
};

}  // namespace

std::shared_ptr<SSOInterfaceFlows> SSOInterfaceFlowsOfController(std::shared_ptr<SSOInterfaceController> controller) {
  if (!controller) return nullptr;
  return std::make_shared<ControllerFlows>(std::move(controller));
}

SSOInterfaceFlowsFactory SSODefaultInterfaceFlowsFactory() {
  return [](const std::shared_ptr<SSOService>& service, const std::weak_ptr<SSOInterfaceControllerDelegate>& delegate) {
    auto controller = SSOInterfaceController::make(service);
    controller->setDelegate(delegate.lock());
    return SSOInterfaceFlowsOfController(std::move(controller));
  };
}
