#pragma once
// A whole conversion without a window: what the batch tool does for each picture, producing the
// same text the program shows for the same picture and settings.

#include <cstdint>
#include <string>
#include <vector>

#include "core/bmp_reader.h"
#include "core/image.h"
#include "core/settings_model.h"

namespace ty {

enum class ConvertResult { kConverted, kMisconfigured };

// The loaded picture reduced as the settings say (when compression is on), then scanned to the
// end. kMisconfigured (and an empty text) when compression is on without a direction, the one
// configuration the program refuses.
ConvertResult ConvertPicture(const Image& picture, const ConversionSettings& settings, std::string& text);

// The bytes of the saved text file (core/text_output.h) of the same conversion, made in place:
// the whole file is reserved before the scan writes the text into it, so nothing is copied.
ConvertResult ConvertToSavedText(const Image& picture, const ConversionSettings& settings, std::string& bytes);

enum class BandedResult { kConverted, kRefused, kNeedsWholePicture };

// The same bytes as ReadBmp and then ConvertToSavedText give for a BMP file, made while the file is
// decoded a few rows at a time just ahead of the scan: the picture is never held whole, so a
// conversion moves a fraction of the bytes through memory. kRefused (with ReadBmp's error) for a
// file ReadBmp refuses; kNeedsWholePicture (nothing done) when the settings shrink the picture or
// the file's rows are run-length compressed: ReadBmp and ConvertToSavedText convert those.
BandedResult ConvertBmpToSavedText(const uint8_t* data, size_t size, const ConversionSettings& settings,
                                   std::string& bytes, PictureError& error);

// The first palette entry (0-based) among the first ColorCount() that a colour maps to, or -1.
int MatchingEntry(uint32_t color, const ConversionSettings& settings);

struct ColorUse {
  uint32_t color = 0;  // 0x00BBGGRR
  uint64_t pixels = 0;
};

// Every distinct colour of the picture with its number of pixels, most frequent first (equal
// counts in ascending colour order).
std::vector<ColorUse> CountColors(const Image& picture);

}  // namespace ty
