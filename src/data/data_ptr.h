#pragma once
// A pointer to a record that remembers the record's type, so a conversion by
// kind refuses (converts nothing) a record that does not match the kind
// instead of reading it as the wrong type.
#include <cstddef>
#include <type_traits>
#include <typeinfo>

namespace qb::data {

class TDataPtr {
 public:
  TDataPtr() = default;
  TDataPtr(std::nullptr_t) {}
  template <class T>
    requires(!std::is_const_v<T> && !std::is_void_v<T>)
  TDataPtr(T* record) : ptr_(record), type_(record ? &typeid(T) : nullptr) {}

  template <class T>
  T* As() const {
    return type_ != nullptr && *type_ == typeid(T) ? static_cast<T*>(ptr_) : nullptr;
  }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  void* ptr_ = nullptr;
  const std::type_info* type_ = nullptr;
};

}  // namespace qb::data
