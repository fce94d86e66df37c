#include "files/picture_file.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "ui/gdi.h"

namespace ty {

namespace {
// A BMP of the largest accepted picture at 32 bits per pixel, with room for headers; anything
// longer is not read into memory at all.
constexpr uint64_t kMaxFileBytes = kMaxPicturePixels * 4 + (1u << 20);
}  // namespace

BmpReadResult LoadPictureFile(const std::wstring& path) {
  BmpReadResult failed;
  failed.error = BmpError::kTruncated;
  ui::UniqueHandle<HANDLE, ui::KernelHandleTraits> file(CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return failed;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return failed;
  if (static_cast<uint64_t>(size.QuadPart) > kMaxFileBytes) {
    failed.error = BmpError::kTooLarge;
    return failed;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data() + done, chunk, &got, nullptr)) return failed;
    if (got == 0) break;  // the file shrank while being read
    done += got;
  }
  bytes.resize(done);
  return ReadBmp(bytes.data(), bytes.size());
}

}  // namespace ty
