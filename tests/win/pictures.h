#pragma once
// Pictures whose every pixel a test knows, written as BMP files for the program to load, and the
// screenshots a person may ask for.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/image.h"
#include "tests/support/bmp_writer.h"  // IWYU pragma: export
#include "tests/win/driver.h"

namespace ty::testing {

Image SolidPicture(int width, int height, uint32_t colour);

// Rows from the top; every row as long as the first.
Image PictureOfRows(const std::vector<std::vector<uint32_t>>& rows);

// Four quadrants of distinct colours, none of them symmetric in red and blue, so that a picture
// shown mirrored, upside down or with swapped channels differs from it.
Image QuadrantPicture(int width, int height);

// Black and white columns, both colours of the default palette: row after row of "§_§_...".
Image StripesPicture(int width, int height);
// The text the default palette makes of StripesPicture, as the text area shows it.
std::wstring StripesText(int width, int height);

// Writes the picture as a 24-bit BMP with bottom-up rows (the common layout) and returns the path;
// empty when it could not be written.
std::wstring WritePicture(const std::wstring& path, const Image& image);
std::wstring WriteQuadrantPicture(const TempFolder& folder, int width, int height);

// The picture of a long run: every pixel is the colour table's entry `index`, written as an
// indexed BMP of `bitCount` bits a pixel, so that a run long enough to process its messages many
// times comes from a small file (8192 x 8192 at one bit: 8 MB). Its path; empty when it could not
// be written.
std::wstring WriteLongRunPicture(const std::wstring& path, const std::vector<uint32_t>& table,
                                 uint32_t index = 0, int width = 8192, int height = 8192, int bitCount = 1);
// The long run for the default palette, as long-run.bmp in the folder: red, a colour of no entry,
// so that its text stays small (empty rows only) while its conversion takes a good second.
std::wstring WriteLongRunPicture(const TempFolder& folder);

// Saves what the screen shows of a window as a 24-bit BMP into the folder named by the environment
// variable TY_TEST_SCREENSHOTS, when it is set; nothing otherwise. No test checks it.
void SaveScreenshot(HWND window, const std::wstring& name);

}  // namespace ty::testing
