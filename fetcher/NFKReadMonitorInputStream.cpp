/*
 * Wraps an input stream so that each successful read is returned unchanged and also reported to a
 * weakly held delegate through its selector. The constructor records the creating thread and that
 * thread's run loop. A read on that thread reports at once with the caller's buffer. A read on any
 * other thread copies the bytes and posts the report to that run loop in the configured modes.
 * Delegate, selector and modes share one mutex; they are read under it and used outside it.
 */
#include "fetcher/NFKReadMonitorInputStream.h"

#include "platform/base/assert.h"
#include "platform/base/bytes.h"
#include "platform/dispatch/run_loop.h"

std::shared_ptr<NFKReadMonitorInputStream> NFKReadMonitorInputStream::inputStreamWithStream(
    std::shared_ptr<platform::InputStream> inputStream) {
  return std::make_shared<NFKReadMonitorInputStream>(std::move(inputStream));
}

NFKReadMonitorInputStream::NFKReadMonitorInputStream(std::shared_ptr<platform::InputStream> inputStream)
    : inputStream_(std::move(inputStream)),
      threadId_(std::this_thread::get_id()),
      thread_(platform::RunLoop::current()) {
  PLATFORM_ASSERT(inputStream_ != nullptr, "A read monitor needs a stream to wrap.");
}

std::shared_ptr<void> NFKReadMonitorInputStream::readDelegate() const {
  std::lock_guard lock(mutex_);
  return readDelegate_.lock();
}

void NFKReadMonitorInputStream::setReadDelegate(std::weak_ptr<void> delegate) {
  std::lock_guard lock(mutex_);
  readDelegate_ = std::move(delegate);
}

NFKReadMonitorInputStream::ReadSelector NFKReadMonitorInputStream::readSelector() const {
  std::lock_guard lock(mutex_);
  return readSelector_;
}

void NFKReadMonitorInputStream::setReadSelector(ReadSelector selector) {
  std::lock_guard lock(mutex_);
  readSelector_ = std::move(selector);
}

std::optional<std::vector<std::string>> NFKReadMonitorInputStream::runLoopModes() const {
  std::lock_guard lock(mutex_);
  return runLoopModes_;
}

void NFKReadMonitorInputStream::setRunLoopModes(std::optional<std::vector<std::string>> modes) {
  std::lock_guard lock(mutex_);
  runLoopModes_ = std::move(modes);
}

ssize_t NFKReadMonitorInputStream::read(std::uint8_t* buffer, std::size_t maxLength) {
  ssize_t result = inputStream_->read(buffer, maxLength);
  // Zero (end of stream) and negative (error) results are returned with no report.
  if (result <= 0) return result;
  std::optional<std::vector<std::string>> modes;
  {
    std::lock_guard lock(mutex_);
    // Nothing is posted when no delegate is alive or no selector is set. The delegate is checked
    // again when the report actually runs.
    if (readDelegate_.expired() || !readSelector_) return result;
    modes = runLoopModes_;
  }
  auto length = static_cast<std::size_t>(result);
  if (std::this_thread::get_id() == threadId_) {
    invokeReadSelectorWithBuffer(buffer, length);
  } else {
    // A private copy, so that the reader may reuse its buffer at once.
    auto copy = std::make_shared<const platform::Bytes>(buffer, buffer + length);
    // The posted block keeps the monitor alive until the report has run.
    auto self = shared_from_this();
    thread_->perform([self, copy] { self->invokeReadSelectorWithBuffer(copy->data(), copy->size()); },
                     modes ? *modes : std::vector<std::string>{platform::kRunLoopDefaultMode});
  }
  return result;
}

void NFKReadMonitorInputStream::invokeReadSelectorWithBuffer(const std::uint8_t* buffer, std::size_t length) {
  std::shared_ptr<void> delegate;
  ReadSelector selector;
  {
    std::lock_guard lock(mutex_);
    delegate = readDelegate_.lock();
    selector = readSelector_;
  }
  // The selector runs outside the lock, so it may change the delegate or selector itself. A
  // delegate gone since the post is skipped.
  if (delegate && selector) selector(delegate, *this, buffer, length);
}
