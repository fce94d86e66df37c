#pragma once
// Reading a picture file from disk.

#include <string>

#include "core/bmp_reader.h"

namespace ty {

// Reads the file and decodes it as a BMP: the reader's refusals, or kCannotOpen (a folder too) or
// kCannotRead for the file itself, with the system's error number. The file's length beyond what the
// picture reads refuses nothing.
PictureReadResult LoadPictureFile(const std::wstring& path);

}  // namespace ty
