/*
 * Three factories share one helper that sets the media type and turns on the background session,
 * and then each sets its own single source. The slug is the only state this class adds; it is read
 * and written under its own mutex.
 */
#include "jsonrpc_client/JRCUploadParameters.h"

namespace {
// Each factory starts from a fresh object, so no source from an earlier one is carried over.
std::shared_ptr<JRCUploadParameters> made(std::string MIMEType) {
  auto parameters = std::make_shared<JRCUploadParameters>();
  parameters->setMIMEType(std::move(MIMEType));
  parameters->setUseBackgroundSession(true);
  return parameters;
}
}  // namespace

std::shared_ptr<JRCUploadParameters> JRCUploadParameters::uploadParametersWithData(
    std::shared_ptr<const platform::Bytes> data, std::string MIMEType) {
  auto parameters = made(std::move(MIMEType));
  parameters->setData(std::move(data));
  return parameters;
}

std::shared_ptr<JRCUploadParameters> JRCUploadParameters::uploadParametersWithFileHandle(
    std::shared_ptr<platform::FileHandle> fileHandle, std::string MIMEType) {
  auto parameters = made(std::move(MIMEType));
  parameters->setFileHandle(std::move(fileHandle));
  return parameters;
}

std::shared_ptr<JRCUploadParameters> JRCUploadParameters::uploadParametersWithFileURL(platform::Url fileURL,
                                                                                      std::string MIMEType) {
  auto parameters = made(std::move(MIMEType));
  parameters->setFileURL(std::move(fileURL));
  return parameters;
}

// Returned as a copy taken under the lock; the copy constructor reads it through this getter.
std::optional<std::string> JRCUploadParameters::slug() const {
  std::lock_guard lock(mutex_);
  return slug_;
}

void JRCUploadParameters::setSlug(std::optional<std::string> slug) {
  std::lock_guard lock(mutex_);
  slug_ = std::move(slug);
}
