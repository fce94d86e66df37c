#include "win/mapped_file.h"

#include <windows.h>

namespace ty {

MappedFile::Failure MappedFile::Map(void* file, size_t size, unsigned long& error) {
  Unmap();
  const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) {
    error = GetLastError();
    return Failure::kMapping;
  }
  // The view keeps the mapping alive; its handle is not needed any more.
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
  error = GetLastError();
  CloseHandle(mapping);
  if (!view) return Failure::kView;
  view_.reset(static_cast<const uint8_t*>(view));
  size_ = size;
  return Failure::kNone;
}

void MappedFile::Unmapper::operator()(const uint8_t* view) const { UnmapViewOfFile(view); }

}  // namespace ty
