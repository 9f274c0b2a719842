// Publishing registration lists, and keeping each alive while the main thread may read it without a
// lock. See internal/registration_list.h.
#include "platform/ui/observe/internal/registration_list.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/dispatch/current_thread.h"

namespace platform::ui {
namespace {

// The main thread's reads in progress, touched by the main thread only. The lists live on the heap,
// made at the first read and never freed, so that objects going during exit may still use them.
struct MainThreadReads {
  std::vector<const Registrations*>* reading = nullptr;  // one per read in progress, the innermost last
  std::vector<RegistrationsRef>* kept = nullptr;         // lists replaced while in `reading`
};
constinit MainThreadReads mainThreadReads;

// True while the main thread reads some list: set before it loads a published pointer and cleared
// after its outermost read ends. Another thread that replaced a list and then sees this false (with
// a full fence on both sides) knows the main thread holds no list published before the replacement.
constinit std::atomic<bool> mainThreadReading{false};

// Lists replaced on other threads while the main thread was reading, for whichever thread next sees
// it reading none; `anyHandedOver` says, without the lock, whether there are some.
constinit std::atomic<bool> anyHandedOver{false};
struct HandedOver {
  std::mutex mutex;
  std::vector<RegistrationsRef> lists;  // under the mutex
};
HandedOver& handedOver() {
  static auto* lists = new HandedOver;
  return *lists;
}

std::vector<const Registrations*>& readsInProgress() {
  if (!mainThreadReads.reading) {
    mainThreadReads.reading = new std::vector<const Registrations*>;
    mainThreadReads.reading->reserve(32);
    mainThreadReads.kept = new std::vector<RegistrationsRef>;
  }
  return *mainThreadReads.reading;
}

bool isRead(const Registrations* list) {
  const auto& reading = readsInProgress();
  return std::find(reading.begin(), reading.end(), list) != reading.end();
}

// Frees the handed-over lists; called when the main thread reads none of them.
void freeHandedOver() {
  if (!anyHandedOver.load(std::memory_order_relaxed)) return;
  std::vector<RegistrationsRef> lists;  // freed after the lock: a list's end may end observations
  auto& handed = handedOver();
  std::lock_guard lock(handed.mutex);
  lists.swap(handed.lists);
  anyHandedOver.store(false, std::memory_order_relaxed);
}

}  // namespace

RegistrationsRef PublishedRegistrations::replace(RegistrationsRef next) {
  if (next && next->empty()) next.reset();
  std::uint64_t bits = 0;
  if (next)
    for (const Registration& registration : *next) bits |= registration.keyBit;
  RegistrationsRef previous = std::exchange(current_, std::move(next));
  published_.store(current_.get(), std::memory_order_release);
  keyBits_.store(bits, std::memory_order_relaxed);
  return previous;
}

void releaseRegistrations(RegistrationsRef list) {
  if (!list) return;
  if (!cachedIsMainThread()) {
    {
      auto& handed = handedOver();
      std::lock_guard lock(handed.mutex);
      handed.lists.push_back(std::move(list));
      anyHandedOver.store(true, std::memory_order_relaxed);
    }
    // Pairs with MainThreadRead: either the main thread is seen reading (and frees the lists when it
    // is done), or its next read finds the lists that replaced these.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!mainThreadReading.load(std::memory_order_acquire)) freeHandedOver();
    return;
  }
  if (isRead(list.get())) {
    mainThreadReads.kept->push_back(std::move(list));
    return;
  }
  list.reset();
  if (readsInProgress().empty()) freeHandedOver();
}

MainThreadRead::MainThreadRead(const PublishedRegistrations& registrations) {
  auto& reading = readsInProgress();
  // Pairs with the fence in releaseRegistrations: the flag is stored and the list loaded in the
  // single total order, so either that thread sees the flag or this load sees its replacement. (A
  // sequentially consistent store costs less than a full fence after a relaxed one.)
  if (reading.empty()) mainThreadReading.store(true, std::memory_order_seq_cst);
  list_ = registrations.published();
  reading.push_back(list_);
}

MainThreadRead::~MainThreadRead() {
  auto& reading = *mainThreadReads.reading;
  reading.pop_back();
  auto& kept = *mainThreadReads.kept;
  if (!kept.empty()) std::erase_if(kept, [](const RegistrationsRef& list) { return !isRead(list.get()); });
  if (reading.empty()) {
    freeHandedOver();
    mainThreadReading.store(false, std::memory_order_release);
  }
}

}  // namespace platform::ui
