#pragma once
// An owner of a system handle that gives it back exactly once. The traits say how (Close); the
// system's own headers stay with the traits, so the window layer and the system services each keep
// theirs without including one another.

#include <utility>

namespace ty {

template <typename Handle, typename Traits>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle h) : handle_(h) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, Handle{})) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, Handle{});
    }
    return *this;
  }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Handle{}; }
  void Reset(Handle h = Handle{}) {
    if (handle_) Traits::Close(handle_);
    handle_ = h;
  }

 private:
  Handle handle_{};
};

}  // namespace ty
