#pragma once
#include <glib-object.h>

#include <utility>

namespace qv::shell {

/// Owns one reference to a GObject, released when the owner goes away.
template <typename T>
class GRef {
 public:
  GRef() = default;
  /// Takes over a reference the caller already owns.
  static GRef adopt(T* object) { return GRef(object); }
  /// Adds a reference of its own.
  static GRef retain(T* object) {
    if (object) g_object_ref(object);
    return GRef(object);
  }
  GRef(const GRef& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GRef& operator=(const GRef& other) {
    GRef copy(other);
    std::swap(object_, copy.object_);
    return *this;
  }
  GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GRef& operator=(GRef&& other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GRef() {
    if (object_) g_object_unref(object_);
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit GRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

}  // namespace qv::shell
