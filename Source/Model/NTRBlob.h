// An image or audio recording attached to a top-level node. Its content lies in a file of the
// app-group container at `localPath` (account id / client id) once it is on the device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Source/Model/NTRNode.h"

enum NTRBlobUploadState : std::int64_t {
  NTRBlobUploadStateNotUploaded = 0,  // made on the device, not sent
  NTRBlobUploadStateUploading = 1,    // upload in flight
  NTRBlobUploadStateUploaded = 2,     // the server has it (also for blobs from the server)
  NTRBlobUploadStateFailed = 3,       // the last upload failed; eligible again
};

class NTRBlob : public NTRNode {
 public:
  // kBlobTypeImage or kBlobTypeAudio.
  std::optional<std::string> blobType() const { return stringValue("blobType"); }
  void setBlobType(std::optional<std::string> v) { setValue("blobType", std::move(v)); }
  std::optional<std::string> mediaId() const { return stringValue("mediaId"); }
  void setMediaId(std::optional<std::string> v) { setValue("mediaId", std::move(v)); }
  std::optional<std::string> mimetype() const { return stringValue("mimetype"); }
  void setMimetype(std::optional<std::string> v) { setValue("mimetype", std::move(v)); }
  std::optional<std::int64_t> byteSize() const { return integerValue("byteSize"); }
  void setByteSize(std::optional<std::int64_t> v) { setValue("byteSize", v); }
  std::optional<std::int64_t> width() const { return integerValue("width"); }
  void setWidth(std::optional<std::int64_t> v) { setValue("width", v); }
  std::optional<std::int64_t> height() const { return integerValue("height"); }
  void setHeight(std::optional<std::int64_t> v) { setValue("height", v); }
  std::optional<std::int64_t> length() const { return integerValue("length"); }
  void setLength(std::optional<std::int64_t> v) { setValue("length", v); }
  std::optional<std::string> extractedText() const { return stringValue("extractedText"); }
  void setExtractedText(std::optional<std::string> v) { setValue("extractedText", std::move(v)); }
  std::optional<std::string> extractionStatus() const { return stringValue("extractionStatus"); }
  void setExtractionStatus(std::optional<std::string> v) { setValue("extractionStatus", std::move(v)); }
  std::optional<std::string> localPath() const { return stringValue("localPath"); }
  void setLocalPath(std::optional<std::string> v) { setValue("localPath", std::move(v)); }
  // An NTRBlobUploadState.
  std::optional<std::int64_t> uploadState() const { return integerValue("uploadState"); }
  void setUploadState(std::optional<std::int64_t> v) { setValue("uploadState", v); }
};
