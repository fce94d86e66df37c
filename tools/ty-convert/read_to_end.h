#pragma once
// Reading what cannot be mapped or read in one call (a pipe, a device), on every platform.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace ty::tool {

// Where the bytes of a file that has none point, so that they are never a null pointer.
inline const uint8_t kNoBytes[1] = {0};

// Reads chunks through read(buffer, capacity) (which returns the count read, 0 at the end, -1 on
// an error) into one buffer that doubles as it fills. False on an error of read or when there is
// no memory for the buffer (outOfMemory).
template <typename ReadFn>
bool ReadToEnd(ReadFn read, std::unique_ptr<uint8_t[]>& buffer, size_t& size, bool& outOfMemory) {
  size_t capacity = size_t{1} << 16;
  buffer.reset(new (std::nothrow) uint8_t[capacity]);
  size = 0;
  outOfMemory = !buffer;
  while (!outOfMemory) {
    if (size == capacity) {
      std::unique_ptr<uint8_t[]> larger(capacity <= SIZE_MAX / 2 ? new (std::nothrow) uint8_t[capacity * 2] : nullptr);
      if (!larger) {
        outOfMemory = true;
        break;
      }
      std::memcpy(larger.get(), buffer.get(), size);
      buffer = std::move(larger);
      capacity *= 2;
    }
    const long long got = read(buffer.get() + size, capacity - size);
    if (got < 0) return false;
    if (got == 0) return true;
    size += static_cast<size_t>(got);
  }
  buffer.reset();
  size = 0;
  return false;
}

}  // namespace ty::tool
