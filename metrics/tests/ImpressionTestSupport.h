// Shared pieces of the impressions tests: a clock the test sets, and a transport that keeps the
// batches it was given.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "metrics/impressions/YRSClock.h"
#include "metrics/impressions/YRSImpressionLogger.h"

namespace impressionstest {

// Starts at a fixed instant; the test moves either reading.
class ManualClock final : public YRSClock {
 public:
  std::atomic<std::int64_t> nsec{5'000'000'000'000};
  std::atomic<std::int64_t> usec{1'700'000'000'000'000};

  std::int64_t nsecSinceFixedPoint() const override { return nsec; }
  std::int64_t usecSinceEpoch() const override { return usec; }
};

class RecordingTransport final : public YRSImpressionTransport {
 public:
  void sendBatch(const std::shared_ptr<YRSImpressionBatch>& batch) override {
    std::lock_guard lock(mutex_);
    batches_.push_back(batch);
  }
  std::vector<std::shared_ptr<YRSImpressionBatch>> batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
  }
  // The one impression of batch `index`.
  std::shared_ptr<YRSImpression> impression(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return std::static_pointer_cast<YRSImpression>(batches_.at(index)->impressionsArray()->objectAtIndex(0));
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<YRSImpressionBatch>> batches_;
};

}  // namespace impressionstest
