// The side view's menu sections: a title (or none) over a run of items. The side view reads them
// through ZANSideViewSectionProtocol; ZANSideViewSection is the plain value object.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

class ZANSideViewSectionProtocol {
 public:
  virtual ~ZANSideViewSectionProtocol() = default;
  virtual std::optional<std::string> title() const = 0;
};

class ZANSideViewSection : public ZANSideViewSectionProtocol {
 public:
  explicit ZANSideViewSection(std::optional<std::string> title = std::nullopt) : title_(std::move(title)) {}
  template <class T = ZANSideViewSection>
  static std::shared_ptr<T> sideViewSectionWithTitle(std::optional<std::string> title) {
    return std::make_shared<T>(std::move(title));
  }

  std::optional<std::string> title() const override { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }

 private:
  std::optional<std::string> title_;
};
