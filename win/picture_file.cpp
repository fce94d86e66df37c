#include "win/picture_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "win/kernel_handle.h"
#include "win/mapped_file.h"

namespace ty {

namespace {

// The most bytes a picture within the limit reads: its headers, colour table and masks, and a pixel
// array of at most 4 bytes a pixel (no row of 1 to 24 bits per pixel, padded, takes more), with
// room to spare. A run-length stream that paints a whole such picture is shorter than that; bytes
// past it are never read from a file of any other kind.
constexpr uint64_t kMostBytesAPictureReads = kMaxPicturePixels * 4 + (1u << 20);

PictureReadResult RefusedFile(PictureError error, unsigned long systemError) {
  PictureReadResult result = RefusePicture(error);
  result.systemError = systemError;
  return result;
}

}  // namespace

PictureReadResult LoadPictureFile(const std::wstring& path) {
  // Shared for reading only: nobody can shorten the file while its bytes are mapped.
  KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return RefusedFile(PictureError::kCannotOpen, GetLastError());
  // A folder can open like a file on some systems; the system's answer to reading one is access denied.
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(file.get(), &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return RefusedFile(PictureError::kCannotOpen, ERROR_ACCESS_DENIED);
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return RefusedFile(PictureError::kCannotRead, GetLastError());
  if (size.QuadPart < 14) return RefusePicture(PictureError::kTooShort);

  // The file is mapped rather than copied: the decoded picture is then the only large block of
  // memory a load needs, and a long file costs address space only. Whether a picture is too large
  // is its header's to say, never the file's length: where the whole file finds no room (a 32-bit
  // process), its first part that any picture within the limit reads is enough.
  const uint64_t fileBytes = static_cast<uint64_t>(size.QuadPart);
  const uint64_t capped = std::min(fileBytes, kMostBytesAPictureReads);
  MappedFile view;
  unsigned long error = 0;
  MappedFile::Failure failure = MappedFile::Failure::kView;
  if (fileBytes <= SIZE_MAX) failure = view.Map(file.get(), static_cast<size_t>(fileBytes), error);
  if (failure == MappedFile::Failure::kView && capped < fileBytes) {
    failure = view.Map(file.get(), static_cast<size_t>(capped), error);
  }
  switch (failure) {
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
