/*
 * Keeps the process-wide logger and builds the standard configurations from formatters, filters
 * and writers. A logger stores its three parts in atomic shared pointers. Setters swap them under
 * a lock, while each message loads them without one and runs format, filter and write in that
 * order. Because a logger is itself a writer, loggers can be chained, and each stage runs the
 * message through its own pipeline.
 */
#include "fetcher/NFKLogger.h"

namespace {

std::mutex& classLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<NFKLogger>& sharedSlot() {
  // Never destroyed: any thread logs, also while the program exits (an upload that ends then).
  static auto* logger = new std::shared_ptr<NFKLogger>;
  return *logger;
}

}  // namespace

std::shared_ptr<NFKLogger> NFKLogger::sharedLogger() {
  std::lock_guard lock(classLock());
  // The logger is built on first request under the class lock, so two threads asking at once share
  // one logger.
  if (!sharedSlot()) sharedSlot() = standardLoggerWithStderr();
  return sharedSlot();
}

void NFKLogger::setSharedLogger(std::shared_ptr<NFKLogger> logger) {
  std::lock_guard lock(classLock());
  sharedSlot() = std::move(logger);
}

std::shared_ptr<NFKLogger> NFKLogger::standardLogger() {
  // When the standard formatter cannot be made, the constructor's setter puts the basic formatter
  // in its place.
  return std::make_shared<NFKLogger>(NFKFileHandleLogWriter::standardOutput(), NFKLogStandardFormatter::make(),
                                     std::make_shared<NFKLogLevelFilter>());
}

std::shared_ptr<NFKLogger> NFKLogger::standardLoggerWithStderr() {
  auto logger = standardLogger();
  logger->setWriter(NFKFileHandleLogWriter::standardError());
  return logger;
}

std::shared_ptr<NFKLogger> NFKLogger::standardLoggerWithStdoutAndStderr() {
  auto formatter = std::make_shared<NFKLogBasicFormatter>();
  // Example: an error passes the outer level filter as a standard line and goes to fanOut. There
  // it is logged again with "%@" through the basic formatter and reaches both low and high. Low
  // allows levels 0 to 2 and drops it; high allows 3 and 4 and writes it to standard error.
  auto low = std::make_shared<NFKLogger>(NFKFileHandleLogWriter::standardOutput(), formatter,
                                         NFKLogMaximumLevelFilter::makeWithMaximumLevel(2));
  auto high = std::make_shared<NFKLogger>(NFKFileHandleLogWriter::standardError(), formatter,
                                          NFKLogMininumLevelFilter::makeWithMinimumLevel(3));
  auto fanOut = std::make_shared<NFKLogger>(
      std::make_shared<NFKArrayCompositeLogWriter>(std::vector<std::shared_ptr<NFKLogWriter>>{low, high}), formatter,
      std::make_shared<NFKLogNoFilter>());
  auto logger = standardLogger();
  logger->setWriter(fanOut);
  return logger;
}

std::shared_ptr<NFKLogger> NFKLogger::standardLoggerWithPath(const std::string& path) {
  auto file = NFKFileHandleLogWriter::fileHandleForLoggingAtPath(path, 0644);
  // This check is needed because setWriter would turn a null writer into standard output.
  if (!file) return nullptr;
  auto logger = standardLogger();
  logger->setWriter(std::move(file));
  return logger;
}

std::shared_ptr<NFKLogger> NFKLogger::loggerWithWriter(std::shared_ptr<NFKLogWriter> writer,
                                                       std::shared_ptr<NFKLogFormatter> formatter,
                                                       std::shared_ptr<NFKLogFilter> filter) {
  return std::make_shared<NFKLogger>(std::move(writer), std::move(formatter), std::move(filter));
}

std::shared_ptr<NFKLogger> NFKLogger::logger() { return std::make_shared<NFKLogger>(); }

NFKLogger::NFKLogger(std::shared_ptr<NFKLogWriter> writer, std::shared_ptr<NFKLogFormatter> formatter,
                     std::shared_ptr<NFKLogFilter> filter) {
  setWriter(std::move(writer));
  setFormatter(std::move(formatter));
  setFilter(std::move(filter));
}

void NFKLogger::setWriter(std::shared_ptr<NFKLogWriter> writer) {
  std::lock_guard lock(lock_);
  writer_.store(writer ? std::move(writer) : NFKFileHandleLogWriter::standardOutput());
}

void NFKLogger::setFormatter(std::shared_ptr<NFKLogFormatter> formatter) {
  std::lock_guard lock(lock_);
  formatter_.store(formatter ? std::move(formatter) : std::make_shared<NFKLogBasicFormatter>());
}

void NFKLogger::setFilter(std::shared_ptr<NFKLogFilter> filter) {
  std::lock_guard lock(lock_);
  filter_.store(filter ? std::move(filter) : std::make_shared<NFKLogNoFilter>());
}

void NFKLogger::logInternalFunc(std::optional<std::string_view> func, std::optional<std::string_view> format,
                                std::optional<NFKLogArguments> valist, std::int32_t level) {
  // Each part is loaded once, so a setter running meanwhile affects only later messages. The
  // filter sees the formatted text, not the format.
  auto formatter = formatter_.load();
  std::optional<std::string> message = formatter->stringForFunc(func, format, valist, level);
  if (!message) return;
  if (!filter_.load()->filterAllowsMessage(*message, level)) return;
  writer_.load()->logMessage(*message, level);
}

void NFKLogger::logMessage(const std::string& message, std::int32_t level) {
  switch (level) {
    case kNFKLogLevelDebug: logDebug("%@", message); break;
    case kNFKLogLevelInfo: logInfo("%@", message); break;
    case kNFKLogLevelError: logError("%@", message); break;
    case kNFKLogLevelAssert: logAssert("%@", message); break;
    // Level 0 is dropped here like any level outside 1 to 4, even though an allowed-level filter
    // would accept it.
    default: break;
  }
}
