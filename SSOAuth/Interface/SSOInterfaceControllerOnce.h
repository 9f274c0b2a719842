// A callback that runs at most once: later calls do nothing. The sign-in interface controller
// hands these to the sign-in service and the host, whose answers it must take once only.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>

namespace sso_interface {

template <class... Args>
std::function<void(Args...)> once(std::type_identity_t<std::function<void(Args...)>> callback) {
  auto pending = std::make_shared<std::function<void(Args...)>>(std::move(callback));
  return [pending](Args... args) {
    if (!*pending) return;
    auto run = std::move(*pending);
    *pending = nullptr;
    run(std::move(args)...);
  };
}

}  // namespace sso_interface
