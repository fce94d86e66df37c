#pragma once
// Reading a picture file from disk.

#include <string>

#include "core/bmp_reader.h"

namespace ty {

// Reads the whole file and decodes it as a BMP: the reader's refusals, kCannotOpen or kCannotRead
// for the file itself, kTooLarge for a file longer than the largest picture could be.
PictureReadResult LoadPictureFile(const std::wstring& path);

}  // namespace ty
