/*
 * Builds upload parameters through three factories, each of which sets one media source and the
 * MIME type, and exposes every field through accessors backed by a JRCRLockedValues store. The
 * factories fill the new object through unshared() before the shared_ptr leaves them, so they take
 * no lock. Copying uses the default copy constructor, which snapshots the source's values under
 * the source's lock. The copied shared_ptr sources, such as the bytes or the file handle, are then
 * shared by both objects. The fields stay independent after the copy.
 */
#include "rest_client/JRCRUploadParameters.h"

std::shared_ptr<JRCRUploadParameters> JRCRUploadParameters::uploadParametersWithData(
    std::shared_ptr<const platform::Bytes> data, std::string MIMEType) {
  // The other sources and flags keep their defaults: null pointers, empty optionals and false.
  auto made = std::make_shared<JRCRUploadParameters>();
  made->values_.unshared().data = std::move(data);
  made->values_.unshared().MIMEType = std::move(MIMEType);
  return made;
}

std::shared_ptr<JRCRUploadParameters> JRCRUploadParameters::uploadParametersWithFileHandle(
    std::shared_ptr<platform::FileHandle> fileHandle, std::string MIMEType) {
  auto made = std::make_shared<JRCRUploadParameters>();
  made->values_.unshared().fileHandle = std::move(fileHandle);
  made->values_.unshared().MIMEType = std::move(MIMEType);
  return made;
}

std::shared_ptr<JRCRUploadParameters> JRCRUploadParameters::uploadParametersWithFileURL(platform::Url fileURL,
                                                                                      std::string MIMEType) {
  auto made = std::make_shared<JRCRUploadParameters>();
  made->values_.unshared().fileURL = std::move(fileURL);
  made->values_.unshared().MIMEType = std::move(MIMEType);
  return made;
}

// Copy-constructing from *this snapshots all eight values under this object's lock, and the new
// object gets a lock of its own.
std::shared_ptr<JRCRUploadParameters> JRCRUploadParameters::copy() const {
  return std::make_shared<JRCRUploadParameters>(*this);
}

// Each accessor below takes the lock once per call and reads or replaces one field whole, so a
// getter followed by a setter is not one atomic step.
std::optional<std::string> JRCRUploadParameters::MIMEType() const { return values_.read(&Values::MIMEType); }
void JRCRUploadParameters::setMIMEType(std::optional<std::string> value) { values_.write(&Values::MIMEType, std::move(value)); }
std::shared_ptr<const platform::Bytes> JRCRUploadParameters::data() const { return values_.read(&Values::data); }
void JRCRUploadParameters::setData(std::shared_ptr<const platform::Bytes> value) { values_.write(&Values::data, std::move(value)); }
std::optional<platform::Url> JRCRUploadParameters::fileURL() const { return values_.read(&Values::fileURL); }
void JRCRUploadParameters::setFileURL(std::optional<platform::Url> value) { values_.write(&Values::fileURL, std::move(value)); }
std::shared_ptr<platform::FileHandle> JRCRUploadParameters::fileHandle() const { return values_.read(&Values::fileHandle); }
void JRCRUploadParameters::setFileHandle(std::shared_ptr<platform::FileHandle> value) {
  values_.write(&Values::fileHandle, std::move(value));
}
std::optional<platform::Url> JRCRUploadParameters::uploadLocationURL() const { return values_.read(&Values::uploadLocationURL); }
void JRCRUploadParameters::setUploadLocationURL(std::optional<platform::Url> value) {
  values_.write(&Values::uploadLocationURL, std::move(value));
}
bool JRCRUploadParameters::shouldUploadWithSingleRequest() const { return values_.read(&Values::shouldUploadWithSingleRequest); }
void JRCRUploadParameters::setShouldUploadWithSingleRequest(bool value) {
  values_.write(&Values::shouldUploadWithSingleRequest, value);
}
bool JRCRUploadParameters::shouldSendUploadOnly() const { return values_.read(&Values::shouldSendUploadOnly); }
void JRCRUploadParameters::setShouldSendUploadOnly(bool value) { values_.write(&Values::shouldSendUploadOnly, value); }
bool JRCRUploadParameters::useBackgroundSession() const { return values_.read(&Values::useBackgroundSession); }
void JRCRUploadParameters::setUseBackgroundSession(bool value) { values_.write(&Values::useBackgroundSession, value); }
