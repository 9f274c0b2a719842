// Told by a blob store after it has saved a blob's content.
#pragma once

#include <memory>

class NTRBlob;
class NTRBlobStore;

class NTRBlobStoreDelegate {
 public:
  virtual ~NTRBlobStoreDelegate() = default;
  // The content of `didSaveContentsForBlob` was written and its `localPath` set.
  virtual void blobStore(NTRBlobStore& blobStore, const std::shared_ptr<NTRBlob>& didSaveContentsForBlob) = 0;
};
