// Background sessions of the session fetcher: identifiers that carry the fetch's metadata as JSON,
// the live fetcher of each identifier, the persisted list of running background fetches in the
// user defaults, the re-attach at start-up, and the platform's completion callbacks for the end of
// a session's events.
#include <algorithm>
#include <mutex>

#include "fetcher/NFKSessionFetcher.h"
#include "fetcher/NFKSessionFetcherLog.h"
#include "fetcher/internal/NFKProgramFolders.h"
#include "platform/base/class_registry.h"
#include "platform/base/file_manager.h"
#include "platform/base/json.h"
#include "platform/base/user_defaults.h"
#include "platform/base/uuid.h"
#include "platform/net/url_session.h"

using platform::Url;
namespace json = platform::json;

namespace {

// The prefix that marks this fetcher's identifiers; fetcherWithSessionIdentifier creates a fetcher
// only for an identifier that starts with it, and createSessionIdentifierWithMetadata starts every
// identifier with it.
constexpr std::string_view kIdentifierPrefix = "com.zantor.NFKSessionFetcher";
// The user-defaults key of the persisted identifier array; writePersistedIdentifiers removes the
// key instead of storing an empty array.
constexpr std::string_view kPersistedDownloadsKey = "com.zantor.NFKSessionFetcher.downloads";
// Keys that start with "_" are internal; sessionUserInfo leaves them out of the user info it
// returns.
constexpr std::string_view kDestinationURLKey = "_destURL";
constexpr std::string_view kBodyURLKey = "_bodyURL";

// The session-identifier map: identifier (held strongly) to its live fetcher (held weakly). Its
// lock is never held while a fetcher's lock is taken.
std::mutex& identifierMapMutex() {
  static std::mutex mutex;
  return mutex;
}
// Never destroyed: a fetcher leaves it as it goes, on any thread, also while the program exits.
std::map<std::string, std::weak_ptr<NFKSessionFetcher>>& identifierMap() {
  // The map is allocated on the heap and never freed, so a fetcher can still leave it while static
  // objects are being destroyed at exit.
  static auto* map = new std::map<std::string, std::weak_ptr<NFKSessionFetcher>>;
  return *map;
}

// The platform's completion callbacks of background sessions, by identifier.
std::mutex& systemHandlersMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::string, NFKSessionFetcherSystemCompletionHandler>& systemHandlers() {
  // Entries are added and erased by setSystemCompletionHandler, and taken out by
  // didFinishEventsForBackgroundSession.
  static auto* handlers = new std::map<std::string, NFKSessionFetcherSystemCompletionHandler>;  // never destroyed
  return *handlers;
}

// The persisted identifiers; entries that are not strings (another writer's) count as absent.
std::vector<std::string> persistedIdentifiers() {
  std::vector<std::string> identifiers;
  auto defaults = NFKSessionFetcher::fetcherUserDefaults();
  if (!defaults) return identifiers;
  // A missing defaults object or a missing array both give an empty list.
  auto array = defaults->arrayForKey(kPersistedDownloadsKey);
  if (!array) return identifiers;
  for (const auto& entry : *array)
    if (const std::string* text = entry.asString()) identifiers.push_back(*text);
  return identifiers;
}

void writePersistedIdentifiers(const std::vector<std::string>& identifiers) {
  auto defaults = NFKSessionFetcher::fetcherUserDefaults();
  if (!defaults) return;
  // An empty list removes the key, so no empty array is left in the defaults; either branch is
  // then synchronized.
  if (identifiers.empty()) {
    defaults->removeObjectForKey(kPersistedDownloadsKey);
  } else {
    platform::PropertyList::Array array(identifiers.begin(), identifiers.end());
    defaults->setObject(platform::PropertyList(std::move(array)), kPersistedDownloadsKey);
  }
  defaults->synchronize();
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// A file URL from a metadata entry; anything else is ignored.
std::optional<Url> fileURLFromMetadata(const json::Object& metadata, std::string_view key) {
  const json::Value* value = metadata.find(key);
  // A value that is missing or not a string gives nullopt.
  if (!value || !value->string()) return std::nullopt;
  auto url = Url::parse(*value->string());
  // A URL that parses but has no file path, such as a web URL, is rejected as well.
  if (!url || !url->filePath()) return std::nullopt;
  return url;
}

}  // namespace

// Resolves the path (symlinks and "..", for the part that exists) and checks whether it lies
// strictly below one of the program's roots: its home directory, its app-group container if there
// is one, and the temporary directory. A relative path or an error gives false.
bool nfk_internal::isInsideProgramFolders(const std::filesystem::path& path) {
  std::error_code ec;
  auto resolved = std::filesystem::weakly_canonical(path, ec);
  if (ec || !resolved.is_absolute()) return false;
  std::vector<std::filesystem::path> roots = {platform::programHomeDirectory()};
  if (auto group = platform::appGroupContainer(platform::kVellAppGroupIdentifier)) roots.push_back(*group);
  // If the temporary directory cannot be found, that root is simply skipped.
  if (auto temporary = std::filesystem::temp_directory_path(ec); !ec) roots.push_back(temporary);
  for (const auto& root : roots) {
    auto base = std::filesystem::weakly_canonical(root, ec);
    if (ec || base.empty()) continue;
    // The check compares whole path components, not characters, so /a/b/c is inside /a/b, but
    // /a/bc is not. The root itself is not inside, because pathEnd must still have components
    // left.
    auto [baseEnd, pathEnd] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    if (baseEnd == base.end() && pathEnd != resolved.end()) return true;
  }
  return false;
}

// ---- Class operations

std::shared_ptr<platform::UserDefaults> NFKSessionFetcher::fetcherUserDefaults() {
  return platform::UserDefaults::standardUserDefaults();
}

void NFKSessionFetcher::registerSessionIdentifier(const std::string& identifier,
                                                  const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  std::lock_guard lock(identifierMapMutex());
  identifierMap()[identifier] = fetcher;
}

std::map<std::string, std::weak_ptr<NFKSessionFetcher>> NFKSessionFetcher::sessionIdentifierToFetcherMap() {
  std::lock_guard lock(identifierMapMutex());
  // Returns a copy taken under the lock, so callers can iterate without holding it.
  return identifierMap();
}

// First returns a live fetcher already registered for the identifier. Otherwise it builds a new
// one whose URLs are restored from the identifier's metadata, and registers it.
std::shared_ptr<NFKSessionFetcher> NFKSessionFetcher::fetcherWithSessionIdentifier(const std::string& sessionIdentifier) {
  {
    std::lock_guard lock(identifierMapMutex());
    auto it = identifierMap().find(sessionIdentifier);
    if (it != identifierMap().end()) {
      if (auto live = it->second.lock()) return live;
    }
  }
  // Unknown identifiers, such as ones from other session owners, give nullptr rather than a new
  // fetcher.
  if (!sessionIdentifier.starts_with(kIdentifierPrefix)) return nullptr;
  auto fetcher = make(std::nullopt, std::nullopt);
  // This runs before the map lock is taken, keeping the rule that the map lock is never held while
  // a fetcher's lock is taken.
  fetcher->setSessionIdentifier(sessionIdentifier);
  std::string uuid;
  {
    std::lock_guard lock(fetcher->lock_);
    fetcher->wasCreatedFromBackgroundSession_ = true;
    // The UUID is set only as a side effect of parsing the metadata. For an identifier with no
    // JSON part, "prefix_uuid", the parse stops early and the comment reads "Resuming ?".
    uuid = fetcher->extras().sessionIdentifierUUID.value_or("?");
    fetcher->mutableExtras().comment = "Resuming " + uuid;
  }
  // The lookup is repeated under the lock because another thread may have registered a live
  // fetcher while this one was being built. That fetcher wins, and the new one is dropped.
  std::lock_guard lock(identifierMapMutex());
  auto& entry = identifierMap()[sessionIdentifier];
  if (auto live = entry.lock()) return live;  // made by another thread meanwhile
  entry = fetcher;
  return fetcher;
}

// Only persisted identifiers that still have a live fetcher are counted, each at most once. An
// empty result is nullopt. Because add and remove rewrite the list from this result, identifiers
// without a live fetcher fall out of the defaults.
std::optional<std::vector<std::string>> NFKSessionFetcher::activePersistedBackgroundSessions() {
  std::vector<std::string> active;
  auto persisted = persistedIdentifiers();
  std::lock_guard lock(identifierMapMutex());
  for (const auto& identifier : persisted) {
    auto it = identifierMap().find(identifier);
    if (it != identifierMap().end() && !it->second.expired() && !contains(active, identifier))
      active.push_back(identifier);
  }
  if (active.empty()) return std::nullopt;
  return active;
}

std::vector<std::shared_ptr<NFKSessionFetcher>> NFKSessionFetcher::fetchersForBackgroundSessions() {
  std::vector<std::shared_ptr<NFKSessionFetcher>> fetchers;
  // For each persisted identifier, a live fetcher is reused. Otherwise one is created and started
  // with no completion handler. Identifiers that fail the prefix check are skipped.
  for (const auto& identifier : persistedIdentifiers()) {
    std::shared_ptr<NFKSessionFetcher> live;
    {
      // The map lock is released before fetcherWithSessionIdentifier, which takes that lock
      // itself.
      std::lock_guard lock(identifierMapMutex());
      auto it = identifierMap().find(identifier);
      if (it != identifierMap().end()) live = it->second.lock();
    }
    if (!live) {
      live = fetcherWithSessionIdentifier(identifier);
      if (!live) continue;
      live->beginFetchWithCompletionHandler(nullptr);
    }
    fetchers.push_back(std::move(live));
  }
  return fetchers;
}

void NFKSessionFetcher::load() {
  static std::once_flag once;
  // call_once makes the re-attach run once per process, however often load is called.
  std::call_once(once, [] { fetchersForBackgroundSessions(); });
}

namespace {
// The class's load, run by the program's host at its start: the background fetches an earlier
// process left are taken up before any client code runs.
[[maybe_unused]] const bool sessionFetcherLoadRegistered = [] {
  // The lambda runs during static initialization, so the load function is registered before main
  // runs.
  platform::ClassRegistry::shared().registerLoadFunction("NFKSessionFetcher", [] { NFKSessionFetcher::load(); });
  return true;
}();
}  // namespace

void NFKSessionFetcher::application(const std::shared_ptr<platform::Application>&,
                                    const std::string& handleEventsForBackgroundURLSession,
                                    NFKSessionFetcherSystemCompletionHandler completionHandler) {
  // The handler is kept only if a fetcher exists or can be created for the identifier; otherwise
  // it is dropped without being called.
  if (auto fetcher = fetcherWithSessionIdentifier(handleEventsForBackgroundURLSession))
    fetcher->setSystemCompletionHandler(std::move(completionHandler));
}

void NFKSessionFetcher::setSystemCompletionHandler(NFKSessionFetcherSystemCompletionHandler handler,
                                                   const std::optional<std::string>& forSessionIdentifier) {
  // Without an identifier there is no key to store under, so the handler is discarded after a log
  // line.
  if (!forSessionIdentifier) {
    NFKSessionFetcherConsoleLog("setSystemCompletionHandler:forSessionIdentifier: with nil identifier");
    return;
  }
  std::lock_guard lock(systemHandlersMutex());
  // An empty handler clears any stored one for that identifier.
  if (handler) {
    systemHandlers()[*forSessionIdentifier] = std::move(handler);
  } else {
    systemHandlers().erase(*forSessionIdentifier);
  }
}

NFKSessionFetcherSystemCompletionHandler NFKSessionFetcher::systemCompletionHandlerForSessionIdentifier(
    const std::optional<std::string>& sessionIdentifier) {
  if (!sessionIdentifier) return nullptr;
  std::lock_guard lock(systemHandlersMutex());
  auto it = systemHandlers().find(*sessionIdentifier);
  // The handler is returned by copy and stays in the map; only didFinishEventsForBackgroundSession
  // removes it.
  return it == systemHandlers().end() ? nullptr : it->second;
}

// ---- The fetcher's identifier

void NFKSessionFetcher::setSessionIdentifier(std::string sessionIdentifier) {
  // Giving a fetcher an identifier switches it to a background session that it does not share. It
  // then restores the destination and body URLs from the identifier's JSON.
  std::lock_guard lock(lock_);
  mutableExtras().sessionIdentifier = std::move(sessionIdentifier);
  usingBackgroundSession_ = true;
  canShareSession_ = false;
  restoreFromSessionIdentifierUnsynchronized();
}

void NFKSessionFetcher::setSessionIdentifierInternal(std::optional<std::string> sessionIdentifier) {
  std::lock_guard lock(lock_);
  mutableExtras().sessionIdentifier = std::move(sessionIdentifier);
}

void NFKSessionFetcher::restoreFromSessionIdentifierUnsynchronized() {
  if (!extras().sessionIdentifier) return;
  auto metadata = metadataOfIdentifierUnsynchronized(*extras().sessionIdentifier);
  if (!metadata) return;
  // The identifier may come from stored data: a path outside the program's own folders is not taken.
  auto restored = [&](std::string_view key) -> std::optional<Url> {
    auto url = fileURLFromMetadata(*metadata, key);
    // A missing URL passes through as nullopt; a file URL is accepted only when it lies inside the
    // program's folders.
    if (!url || nfk_internal::isInsideProgramFolders(*url->filePath())) return url;
    NFKSessionFetcherConsoleLog("Not restoring " + std::string(key) + " outside the program's folders: " +
                                url->filePath()->string());
    return std::nullopt;
  };
  // Existing URLs are overwritten only when a restored value was accepted.
  if (auto destination = restored(kDestinationURLKey)) mutableExtras().destinationFileURL = destination;
  if (auto body = restored(kBodyURLKey)) mutableExtras().bodyFileURL = body;
}

std::optional<json::Object> NFKSessionFetcher::metadataOfIdentifierUnsynchronized(const std::string& identifier) const {
  // prefix "_" UUID "_" JSON: each part at least one character, the JSON up to a line break.
  auto first = identifier.find('_');
  // For example, "pre_abc_{\"k\":1}" gives the UUID "abc" and the JSON text {"k":1}. An identifier
  // with no second "_" or an empty part gives nullopt.
  if (first == std::string::npos || first == 0) return std::nullopt;
  auto second = identifier.find('_', first + 1);
  if (second == std::string::npos || second == first + 1) return std::nullopt;
  auto end = identifier.find_first_of("\r\n", second + 1);
  // The JSON part stops at the first CR or LF, so anything after a line break is ignored.
  std::string_view text = std::string_view(identifier).substr(second + 1, end == std::string::npos ? std::string::npos : end - second - 1);
  if (text.empty()) return std::nullopt;
  // The UUID is stored even if the JSON below fails to parse or is not an object.
  mutableExtras().sessionIdentifierUUID = identifier.substr(first + 1, second - first - 1);
  auto parsed = json::parse(text);
  if (!parsed || !parsed->object()) return std::nullopt;
  return *parsed->object();
}

std::optional<json::Object> NFKSessionFetcher::sessionIdentifierMetadata() const {
  std::lock_guard lock(lock_);
  if (!extras().sessionIdentifier) return std::nullopt;
  return metadataOfIdentifierUnsynchronized(*extras().sessionIdentifier);
}

std::optional<json::Object> NFKSessionFetcher::sessionUserInfo() const {
  std::lock_guard lock(lock_);
  // A user info that was set or cached earlier is returned first, without parsing the identifier.
  if (extras().sessionUserInfo) return extras().sessionUserInfo;
  if (!extras().sessionIdentifier) return std::nullopt;
  auto metadata = metadataOfIdentifierUnsynchronized(*extras().sessionIdentifier);
  if (!metadata) return std::nullopt;
  json::Object userInfo;
  for (const auto& [key, value] : *metadata)
    if (!key.starts_with('_')) userInfo.set(key, value);
  // Only a non-empty result is cached. Metadata holding only "_" keys returns an empty object, not
  // nullopt, and is parsed again on the next call.
  if (!userInfo.empty()) mutableExtras().sessionUserInfo = userInfo;
  return userInfo;
}

void NFKSessionFetcher::setSessionUserInfo(std::optional<json::Object> userInfo) {
  std::lock_guard lock(lock_);
  mutableExtras().sessionUserInfo = std::move(userInfo);
}

std::string NFKSessionFetcher::createSessionIdentifierWithMetadata(const std::optional<json::Object>& metadata) {
  std::lock_guard lock(lock_);
  // Each call makes a new UUID, so two calls never give the same identifier. The identifier is
  // returned, not stored in sessionIdentifier.
  mutableExtras().sessionIdentifierUUID = platform::makeUUIDString();
  std::string identifier = std::string(kIdentifierPrefix) + "_" + *extras().sessionIdentifierUUID;
  json::Object all;
  if (extras().sessionUserInfo)
    for (const auto& [key, value] : *extras().sessionUserInfo) all.set(key, value);
  if (metadata)
    for (const auto& [key, value] : *metadata) all.set(key, value);
  if (extras().destinationFileURL) all.set(std::string(kDestinationURLKey), extras().destinationFileURL->absoluteString());
  if (extras().bodyFileURL) all.set(std::string(kBodyURLKey), extras().bodyFileURL->absoluteString());
  if (!all.empty()) {
    auto text = json::write(json::Value(std::make_shared<json::Object>(std::move(all))));
    // With nothing to encode, the identifier is just prefix_uuid, with no JSON part.
    if (text && !text->empty()) identifier += "_" + *text;
  }
  mutableExtras().didCreateSessionIdentifier = true;
  return identifier;
}

void NFKSessionFetcher::forgetSessionIdentifierForFetcher() {
  std::optional<std::string> identifier;
  {
    std::lock_guard lock(lock_);
    // The identifier is taken out under the fetcher's lock, and the map is touched only after that
    // lock is released, keeping the lock order.
    if (!extras_) return;
    identifier = std::move(extras_->sessionIdentifier);
    // A moved-from optional is still engaged, so it is reset explicitly.
    extras_->sessionIdentifier.reset();
    extras_->didCreateSessionIdentifier = false;
  }
  if (!identifier) return;
  std::lock_guard lock(identifierMapMutex());
  auto it = identifierMap().find(*identifier);
  if (it == identifierMap().end()) return;
  auto live = it->second.lock();
  // The entry is erased only if its fetcher is gone or is this one. A different live fetcher
  // registered under the same identifier keeps its entry.
  if (!live || live.get() == this) identifierMap().erase(it);
}

void NFKSessionFetcher::forgetSessionIdentifierForFetcherWithoutSyncCheck() {
  // Also run by the destructor, when no one else can reach this fetcher.
  if (!extras().sessionIdentifier) return;
  std::lock_guard lock(identifierMapMutex());
  auto it = identifierMap().find(*extras().sessionIdentifier);
  // Only an expired entry is erased. During destruction the weak pointer to this fetcher has
  // already expired, so its own entry matches.
  if (it != identifierMap().end() && it->second.expired()) identifierMap().erase(it);
  mutableExtras().sessionIdentifier.reset();
  mutableExtras().didCreateSessionIdentifier = false;
}

// ---- The persisted list

void NFKSessionFetcher::addPersistedBackgroundSessionToDefaults() { addPersistedBackgroundSession(sessionIdentifier()); }

void NFKSessionFetcher::addPersistedBackgroundSession(const std::optional<std::string>& identifier) {
  if (!identifier) return;
  // The new list is built from the active sessions, so the written list holds only identifiers
  // with live fetchers plus this one. An identifier already listed is not written again.
  auto active = activePersistedBackgroundSessions().value_or(std::vector<std::string>());
  if (contains(active, *identifier)) return;
  active.push_back(*identifier);
  writePersistedIdentifiers(active);
}

void NFKSessionFetcher::removePersistedBackgroundSessionFromDefaults() {
  removePersistedBackgroundSession(sessionIdentifier());
}

void NFKSessionFetcher::removePersistedBackgroundSession(const std::optional<std::string>& identifier) {
  if (!identifier) return;
  auto active = activePersistedBackgroundSessions();
  // When the identifier is not listed, nothing is written to the defaults.
  if (!active || !contains(*active, *identifier)) return;
  std::erase(*active, *identifier);
  writePersistedIdentifiers(*active);
}

// ---- System completion handlers

NFKSessionFetcherSystemCompletionHandler NFKSessionFetcher::systemCompletionHandler() const {
  return systemCompletionHandlerForSessionIdentifier(sessionIdentifier());
}

void NFKSessionFetcher::setSystemCompletionHandler(NFKSessionFetcherSystemCompletionHandler handler) {
  setSystemCompletionHandler(std::move(handler), sessionIdentifier());
}

void NFKSessionFetcher::didFinishEventsForBackgroundSession(const SessionPtr&) {
  // The identifier leaves the persisted list before the handler is called, so a relaunch does not
  // re-attach a finished session.
  removePersistedBackgroundSessionFromDefaults();
  NFKSessionFetcherSystemCompletionHandler handler;
  {
    auto identifier = sessionIdentifier();
    std::lock_guard lock(systemHandlersMutex());
    if (identifier) {
      auto it = systemHandlers().find(*identifier);
      if (it != systemHandlers().end()) {
        // The handler is moved out and erased under the lock, so it runs at most once. It is then
        // called outside the lock.
        handler = std::move(it->second);
        systemHandlers().erase(it);
      }
    }
  }
  // Without a stored handler, the session is left as it is.
  if (!handler) return;
  handler();
  std::shared_ptr<platform::UrlSession> toInvalidate;
  {
    std::lock_guard lock(lock_);
    // The session reference is always released. The session is invalidated only when the flag asks
    // for it, and that happens after the fetcher's lock is released.
    if (shouldInvalidateSession_) toInvalidate = session_;
    session_.reset();
    shouldInvalidateSession_ = false;
  }
  if (toInvalidate) toInvalidate->finishTasksAndInvalidate();
}
