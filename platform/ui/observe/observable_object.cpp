// Life of an observable object: its state, its end (which ends the observations rooted on it and
// releases its associated objects), and the associated-object side table.
#include "platform/ui/observe/observable_object.h"

#include "platform/ui/observe/internal/observable_state.h"

namespace platform::ui {

ObservableObject::ObservableObject() : state_(std::make_unique<State>()) {}

ObservableObject::~ObservableObject() {
  RegistrationsRef registrations;
  {
    std::lock_guard lock(state_->mutex);
    registrations = state_->registrations.replace(nullptr);
  }
  // Observations rooted here end; those passing through here just lose this link.
  if (registrations)
    for (const auto& registration : *registrations)
      if (registration.depth == 0) ObservationLinks::end(*registration.observation, this);
  // An announcement of this object's may still be reading the list (an observer let go of the object).
  releaseRegistrations(std::move(registrations));
  removeAssociatedObjects();
}

void ObservableObject::setAssociation(const void* key, std::shared_ptr<void> value, std::type_index type, bool weak) {
  Association replaced;  // released after the lock, as its destructor may run any code
  std::lock_guard lock(state_->mutex);
  auto found = state_->associations.find(key);
  if (found != state_->associations.end()) {
    replaced = std::move(found->second);
    state_->associations.erase(found);
  }
  if (!value) return;
  Association association;
  association.type = type;
  if (weak) association.weak = value; else association.strong = std::move(value);
  state_->associations.emplace(key, std::move(association));
}

std::shared_ptr<void> ObservableObject::association(const void* key, std::type_index type) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->associations.find(key);
  if (found == state_->associations.end() || found->second.type != type) return nullptr;
  return found->second.strong ? found->second.strong : found->second.weak.lock();
}

void ObservableObject::removeAssociatedObjects() {
  std::map<const void*, Association> released;
  {
    std::lock_guard lock(state_->mutex);
    released.swap(state_->associations);
  }
}

}  // namespace platform::ui
