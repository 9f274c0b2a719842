// A collection view with a model and a style controller, for the style tests: section 0 holds a
// header, three items and a footer; section 1 three items (more sections on request).
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ui/collection/flow_layout.h"
#include "uikit/KorvelCollections/KRVCollectionView.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"
#include "uikit/KorvelCollections/tests/KorvelTestSupport.h"

namespace korvel_test {

// Sets the main screen's scale while alive.
class ScopedScreenScale {
 public:
  explicit ScopedScreenScale(double scale) { ::setenv("VELL_SCREEN_SCALE", std::to_string(scale).c_str(), 1); }
  ~ScopedScreenScale() { ::unsetenv("VELL_SCREEN_SCALE"); }
  ScopedScreenScale(const ScopedScreenScale&) = delete;
  ScopedScreenScale& operator=(const ScopedScreenScale&) = delete;
};

struct StyleFixture {
  explicit StyleFixture(int sections = 2, double width = 320) {
    view = std::make_shared<KRVCollectionView>(platform::ui::Rect{0, 0, width, 480},
                                               std::make_shared<platform::ui::CollectionViewFlowLayout>());
    model = std::make_shared<KRVCollectionViewModel>();
    model->setHeader(header(), 0);
    for (int s = 0; s < sections; ++s) model->addItems({item(), item(), item()}, s);
    model->setFooter(footer(), 0);
    view->setDataSource(model);
    style = std::make_shared<KRVCollectionViewStyleController>(view);
    view->setStyleController(style);
  }
  std::shared_ptr<KRVCollectionView> view;
  std::shared_ptr<KRVCollectionViewModel> model;
  std::shared_ptr<KRVCollectionViewStyleController> style;
};

}  // namespace korvel_test
