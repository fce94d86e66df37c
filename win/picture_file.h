#pragma once
// Reading a picture file from disk.

#include <string>

#include "core/bmp_reader.h"

namespace ty {

// Reads the whole file and decodes it; a file that cannot be opened or read is refused like
// a damaged one.
PictureReadResult LoadPictureFile(const std::wstring& path);

}  // namespace ty
