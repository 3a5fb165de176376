#pragma once

#include <QObject>
#include <type_traits>
#include <utility>

namespace bm {

// Stores `value` in `field` and emits `changed` of `owner` only when the value
// differs: model properties notify on change, never on a same-value write.
template <class Owner, class T>
bool assignNotifying(Owner* owner, T& field, std::type_identity_t<T> value, void (Owner::*changed)()) {
  if (field == value) return false;
  field = std::move(value);
  emit(owner->*changed)();
  return true;
}

}  // namespace bm
