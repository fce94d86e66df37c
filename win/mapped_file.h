#pragma once
// A whole file's bytes mapped read-only into memory rather than copied: the file's pages are then
// read as they are touched, and a large picture needs no second block of its size.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ty {

class MappedFile {
 public:
  // Which step Windows refused.
  enum class Failure { kNone, kMapping, kView };

  // Maps the first `size` bytes of an open file (a HANDLE with read access), more than none and no
  // more than the file holds: an empty file cannot be mapped. The view keeps the file alive, so its handle
  // may be closed at once; while the view exists Windows refuses to shorten the file, so its bytes stay
  // readable. On a failure, `error` holds the system's error code.
  Failure Map(void* file, size_t size, unsigned long& error);
  void Unmap() {
    view_.reset();
    size_ = 0;
  }

  const uint8_t* data() const { return view_.get(); }
  size_t size() const { return size_; }

 private:
  struct Unmapper {
    void operator()(const uint8_t* view) const;
  };
  std::unique_ptr<const uint8_t, Unmapper> view_;
  size_t size_ = 0;
};

}  // namespace ty
