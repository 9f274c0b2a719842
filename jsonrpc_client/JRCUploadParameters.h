// What a JSON-RPC call uploads: the REST client's upload parameters (media type, one source, the
// location of an upload already begun, upload-only, background transfer) and the "Slug" header
// text. Every property is read and written atomically; copies share the sources.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "rest_client/JRCRUploadParameters.h"

class JRCUploadParameters : public JRCRUploadParameters {
 public:
  JRCUploadParameters() = default;
  JRCUploadParameters(const JRCUploadParameters& other) : JRCRUploadParameters(other), slug_(other.slug()) {}

  // With that source and type and useBackgroundSession set.
  static std::shared_ptr<JRCUploadParameters> uploadParametersWithData(std::shared_ptr<const platform::Bytes> data,
                                                                       std::string MIMEType);
  static std::shared_ptr<JRCUploadParameters> uploadParametersWithFileHandle(
      std::shared_ptr<platform::FileHandle> fileHandle, std::string MIMEType);
  static std::shared_ptr<JRCUploadParameters> uploadParametersWithFileURL(platform::Url fileURL, std::string MIMEType);

  std::shared_ptr<JRCUploadParameters> copy() const { return std::make_shared<JRCUploadParameters>(*this); }

  // Sent as the upload request's "Slug" header when not empty.
  std::optional<std::string> slug() const;
  void setSlug(std::optional<std::string> slug);

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> slug_;
};
