// A stand-in for the sign-in interface controller's flows: it records each flow started (and the
// delegate it was made with) and keeps the completion for the test to answer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SSOAuth/Interface/SSOInterfaceFlows.h"

namespace ssoui_test {

class RecordingFlows : public SSOInterfaceFlows {
 public:
  struct Started {
    std::string flow;
    std::weak_ptr<SSOInterfaceControllerDelegate> delegate;
    SignInCompletion completion;
  };

  void startSignInWithOptions(std::uint64_t options, SignInCompletion completion) override {
    started.push_back({"signIn options=" + std::to_string(options), delegate_, std::move(completion)});
  }
  void startAddAccountShowingCancelButton(bool showsCancelButton, SignInCompletion completion) override {
    started.push_back({std::string("addAccount cancel=") + (showsCancelButton ? "yes" : "no"), delegate_,
                       std::move(completion)});
  }

  // The factory that hands out this recorder, remembering the delegate.
  SSOInterfaceFlowsFactory factory() {
    return [this](const std::shared_ptr<SSOService>&, const std::weak_ptr<SSOInterfaceControllerDelegate>& delegate) {
      delegate_ = delegate;
      return std::shared_ptr<SSOInterfaceFlows>(std::shared_ptr<SSOInterfaceFlows>{}, this);
    };
  }
  std::vector<std::string> flows() const {
    std::vector<std::string> names;
    for (const auto& s : started) names.push_back(s.flow);
    return names;
  }

  std::vector<Started> started;

 private:
  std::weak_ptr<SSOInterfaceControllerDelegate> delegate_;
};

}  // namespace ssoui_test
