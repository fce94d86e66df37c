#include "win/picture_file.h"

#include <windows.h>

#include "win/kernel_handle.h"
#include "win/mapped_file.h"

namespace ty {

namespace {

// A BMP of the largest accepted picture at 32 bits per pixel, with room for headers; anything
// longer is not looked at.
constexpr uint64_t kMaxFileBytes = kMaxPicturePixels * 4 + (1u << 20);

}  // namespace

PictureReadResult LoadPictureFile(const std::wstring& path) {
  // Shared for reading only: nobody can shorten the file while its bytes are mapped.
  KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return RefusePicture(PictureError::kCannotOpen);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return RefusePicture(PictureError::kCannotRead);
  if (size.QuadPart < 14) return RefusePicture(PictureError::kTooShort);
  if (static_cast<uint64_t>(size.QuadPart) > kMaxFileBytes) return RefusePicture(PictureError::kTooLarge);

  // The file is mapped rather than copied: the decoded picture is then the only large block of
  // memory a load needs.
  MappedFile view;
  unsigned long error = 0;
  switch (view.Map(file.get(), static_cast<size_t>(size.QuadPart), error)) {
    case MappedFile::Failure::kMapping:
      return RefusePicture(PictureError::kCannotRead);
    case MappedFile::Failure::kView:
      return RefusePicture(PictureError::kTooLarge);  // no room in the address space
    case MappedFile::Failure::kNone:
      break;
  }
  return ReadBmp(view.data(), view.size());
}

}  // namespace ty
