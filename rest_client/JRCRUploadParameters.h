// What a query uploads: the media type and one source of the media (bytes in memory, a file by
// URL, an open file handle), or the URL of an upload the server already started, and how to send
// it. Every property is read and written atomically (under the object's lock); copies are
// independent of the original (the sources themselves are shared).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/bytes.h"
#include "platform/base/file_handle.h"
#include "platform/base/url.h"
#include "rest_client/JRCRLockedValues.h"

class JRCRUploadParameters {
 public:
  JRCRUploadParameters() = default;
  JRCRUploadParameters(const JRCRUploadParameters& other) = default;
  JRCRUploadParameters& operator=(const JRCRUploadParameters&) = delete;

  static std::shared_ptr<JRCRUploadParameters> uploadParametersWithData(std::shared_ptr<const platform::Bytes> data,
                                                                        std::string MIMEType);
  static std::shared_ptr<JRCRUploadParameters> uploadParametersWithFileHandle(
      std::shared_ptr<platform::FileHandle> fileHandle, std::string MIMEType);
  static std::shared_ptr<JRCRUploadParameters> uploadParametersWithFileURL(platform::Url fileURL, std::string MIMEType);

  // New parameters with the same eight values.
  std::shared_ptr<JRCRUploadParameters> copy() const;

  std::optional<std::string> MIMEType() const;
  void setMIMEType(std::optional<std::string> MIMEType);
  std::shared_ptr<const platform::Bytes> data() const;
  void setData(std::shared_ptr<const platform::Bytes> data);
  std::optional<platform::Url> fileURL() const;
  void setFileURL(std::optional<platform::Url> fileURL);
  std::shared_ptr<platform::FileHandle> fileHandle() const;
  void setFileHandle(std::shared_ptr<platform::FileHandle> fileHandle);
  // The upload URL of an upload the server already started; the upload continues there.
  std::optional<platform::Url> uploadLocationURL() const;
  void setUploadLocationURL(std::optional<platform::Url> uploadLocationURL);
  // One request instead of the resumable protocol (sends only the data).
  bool shouldUploadWithSingleRequest() const;
  void setShouldUploadWithSingleRequest(bool value);
  // The media alone, without the query's JSON metadata.
  bool shouldSendUploadOnly() const;
  void setShouldSendUploadOnly(bool value);
  // The resumable upload runs in a background URL session.
  bool useBackgroundSession() const;
  void setUseBackgroundSession(bool value);

 private:
  struct Values {
    std::optional<std::string> MIMEType;
    std::shared_ptr<const platform::Bytes> data;
    std::optional<platform::Url> fileURL;
    std::shared_ptr<platform::FileHandle> fileHandle;
    std::optional<platform::Url> uploadLocationURL;
    bool shouldUploadWithSingleRequest = false;
    bool shouldSendUploadOnly = false;
    bool useBackgroundSession = false;
  };

  JRCRLockedValues<Values> values_;
};
