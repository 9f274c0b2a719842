// An input stream that wraps another and tells a read delegate about every chunk read from it, on
// the thread that made the wrapper. Everything else is the wrapped stream's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/input_stream.h"

namespace platform {
class RunLoop;
}

class NFKReadMonitorInputStream : public platform::InputStream,
                                  public std::enable_shared_from_this<NFKReadMonitorInputStream> {
 public:
  // The read delegate's operation: (delegate, the monitor, the bytes read, their count).
  using ReadSelector = std::function<void(const std::shared_ptr<void>& delegate, NFKReadMonitorInputStream& stream,
                                          const std::uint8_t* buffer, std::size_t length)>;

  // inputStreamWithStream: / initWithStream:. Records the calling thread; a missing stream is a
  // programming error.
  static std::shared_ptr<NFKReadMonitorInputStream> inputStreamWithStream(std::shared_ptr<platform::InputStream> inputStream);

  const std::shared_ptr<platform::InputStream>& inputStream() const { return inputStream_; }

  // The delegate is held weakly.
  std::shared_ptr<void> readDelegate() const;
  void setReadDelegate(std::weak_ptr<void> delegate);
  ReadSelector readSelector() const;
  void setReadSelector(ReadSelector selector);
  // The delegate and its member operation together.
  template <class Delegate>
  void setReadDelegate(const std::shared_ptr<Delegate>& delegate,
                       void (Delegate::*selector)(NFKReadMonitorInputStream&, const std::uint8_t*, std::size_t)) {
    setReadDelegate(std::weak_ptr<void>(delegate));
    setReadSelector([selector](const std::shared_ptr<void>& target, NFKReadMonitorInputStream& stream,
                               const std::uint8_t* buffer, std::size_t length) {
      (static_cast<Delegate*>(target.get())->*selector)(stream, buffer, length);
    });
  }
  // The run-loop modes in which reads on other threads are reported; nothing means the default mode.
  std::optional<std::vector<std::string>> runLoopModes() const;
  void setRunLoopModes(std::optional<std::vector<std::string>> modes);

  // Reads from the wrapped stream; a read of at least one byte is reported to the delegate, at once
  // on the making thread, else through that thread's run loop with a copy of the bytes.
  ssize_t read(std::uint8_t* buffer, std::size_t maxLength) override;
  // Calls the read selector with these bytes if the delegate still exists.
  void invokeReadSelectorWithBuffer(const std::uint8_t* buffer, std::size_t length);

  void open() override { inputStream_->open(); }
  void close() override { inputStream_->close(); }
  bool hasBytesAvailable() const override { return inputStream_->hasBytesAvailable(); }
  platform::StreamStatus streamStatus() const override { return inputStream_->streamStatus(); }
  std::optional<platform::Error> streamError() const override { return inputStream_->streamError(); }
  std::optional<std::any> propertyForKey(const std::string& key) const override {
    return inputStream_->propertyForKey(key);
  }
  bool setProperty(std::any value, const std::string& key) override {
    return inputStream_->setProperty(std::move(value), key);
  }

  explicit NFKReadMonitorInputStream(std::shared_ptr<platform::InputStream> inputStream);

 private:
  const std::shared_ptr<platform::InputStream> inputStream_;
  const std::thread::id threadId_;
  const std::shared_ptr<platform::RunLoop> thread_;
  mutable std::mutex mutex_;
  std::optional<std::vector<std::string>> runLoopModes_;
  std::weak_ptr<void> readDelegate_;
  ReadSelector readSelector_;
};
