// The title sizes the header layout fitted last. A header is laid out afresh on every layout pass,
// and a transition lays the same header out several times with the same title, font and width;
// measuring the text at shrinking sizes is the costly part, so the last few answers are kept.
//
// Main thread only (the layout runs there); the cache is process-wide and holds a few dozen entries,
// the oldest replaced first.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/ui/font/font.h"

namespace zan_header_detail {

class TitleFitCache {
 public:
  static TitleFitCache& shared() {
    static TitleFitCache cache;
    return cache;
  }
  // The fitted point size for the title in `font` within `width`, if it was fitted lately.
  std::optional<double> find(const std::string& title, const platform::ui::Font& font, double width,
                             double minimumScaleFactor) const {
    for (const auto& entry : entries_) {
      if (entry.font && entry.width == width && entry.minimumScaleFactor == minimumScaleFactor && *entry.font == font &&
          entry.title == title) {
        return entry.fittedSize;
      }
    }
    return std::nullopt;
  }
  void insert(const std::string& title, const platform::ui::Font& font, double width, double minimumScaleFactor,
              double fittedSize) {
    entries_[next_] = {title, font, width, minimumScaleFactor, fittedSize};
    next_ = (next_ + 1) % entries_.size();
  }

 private:
  struct Entry {
    std::string title;
    std::optional<platform::ui::Font> font;  // none: an unused entry
    double width = 0;
    double minimumScaleFactor = 0;
    double fittedSize = 0;
  };
  std::array<Entry, 32> entries_{};
  std::size_t next_ = 0;
};

}  // namespace zan_header_detail
