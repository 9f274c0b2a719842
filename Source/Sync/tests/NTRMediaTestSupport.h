// Pieces of the media sync's tests: image bytes made at run time, a delegate that records which
// blobs were uploaded and downloaded, and which the manager gave up on and why, and a fixture with a
// media sync manager that reports to such a delegate.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/Model/NTRBlob.h"
#include "Source/Sync/NTRBlobSyncManager.h"
#include "Source/Sync/tests/NTRSyncTestSupport.h"
#include "platform/base/image.h"
#include "platform/dispatch/run_main_loop.h"

namespace ntr_sync_test {

// A small opaque picture whose pixels depend on `seed`, as PNG or JPEG bytes.
inline std::string imageBytes(int seed, bool jpeg, int width = 48, int height = 32) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = static_cast<std::uint8_t>(i * 7 + seed * 31);
    pixels[i + 1] = static_cast<std::uint8_t>(i / 3 + seed);
    pixels[i + 2] = static_cast<std::uint8_t>(seed * 53);
    pixels[i + 3] = 255;
  }
  auto image = platform::Image::fromPremultipliedRGBA({width, height}, std::move(pixels));
  EXPECT_TRUE(image);
  auto data = jpeg ? image->jpegData(0.9) : image->pngData();
  EXPECT_TRUE(data);
  return std::string(data->begin(), data->end());
}

class RecordingBlobDelegate : public NTRBlobSyncManagerDelegate {
 public:
  void blobSyncManagerDidDownloadBlob(const std::shared_ptr<NTRBlob>& blob) override {
    downloaded.push_back(blob->clientId().value_or(""));
  }
  void blobSyncManagerDidUploadBlob(const std::shared_ptr<NTRBlob>& blob) override {
    uploaded.push_back(blob->clientId().value_or(""));
  }
  void blobSyncManagerDidGiveUpBlob(const std::shared_ptr<NTRBlob>& blob, const platform::Error& reason) override {
    gaveUp.emplace_back(blob->clientId().value_or(""), reason);
  }
  std::vector<std::string> uploaded;
  std::vector<std::string> downloaded;
  std::vector<std::pair<std::string, platform::Error>> gaveUp;
};

// The account with one note, "note", saved, and a media sync manager of the test's store that
// reports to a recording delegate.
class NTRBlobSyncTest : public NTRSyncTest {
 protected:
  void SetUp() override {
    makeAccount();
    addNote("note");
    save();
    blobs_ = NTRBlobSyncManager::make(store_);
    blobs_->setDelegate(delegate_);
    blobs_->setAuthorizer(manager_->authorizer());
  }
  bool waitFor(const std::function<bool()>& condition) { return platform::runMainLoopUntil(condition, 30); }

  std::shared_ptr<RecordingBlobDelegate> delegate_ = std::make_shared<RecordingBlobDelegate>();
  std::shared_ptr<NTRBlobSyncManager> blobs_;
};

}  // namespace ntr_sync_test
