#include "tests/win/pictures.h"

#include "tests/support/bmp_writer.h"

namespace ty::testing {

Image SolidPicture(int width, int height, uint32_t colour) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
  return image;
}

Image PictureOfRows(const std::vector<std::vector<uint32_t>>& rows) {
  Image image;
  image.height = static_cast<int32_t>(rows.size());
  image.width = rows.empty() ? 0 : static_cast<int32_t>(rows.front().size());
  for (const auto& row : rows) image.pixels.insert(image.pixels.end(), row.begin(), row.end());
  return image;
}

Image QuadrantPicture(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2;
      const bool bottom = y >= height / 2;
      image.Row(y)[x] = bottom ? (right ? Rgb(240, 220, 10) : Rgb(30, 60, 220))
                               : (right ? Rgb(20, 180, 60) : Rgb(200, 30, 40));
    }
  }
  return image;
}

Image StripesPicture(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.Row(y)[x] = x % 2 == 0 ? Rgb(0, 0, 0) : Rgb(255, 255, 255);
  }
  return image;
}

std::wstring StripesText(int width, int height) {
  std::wstring row;
  for (int x = 0; x < width; ++x) row += x % 2 == 0 ? L'\u00A7' : L'_';
  std::wstring text;
  for (int y = 0; y < height; ++y) {
    if (y > 0) text += L"\r\n";
    text += row;
  }
  return text;
}

std::wstring WritePicture(const std::wstring& path, const Image& image) {
  return WriteWholeFile(path, WriteBmp24(image)) ? path : std::wstring();
}

std::wstring WriteQuadrantPicture(const TempFolder& folder, int width, int height) {
  return WritePicture(
      folder.File(L"quadrants-" + std::to_wstring(width) + L"x" + std::to_wstring(height) + L".bmp"),
      QuadrantPicture(width, height));
}

std::wstring WriteLongRunPicture(const std::wstring& path, const std::vector<uint32_t>& table, uint32_t index,
                                 int width, int height, int bitCount) {
  // Every row is the same: one is packed, and the pixel array is that row again and again (a value
  // per pixel of the whole picture would take far more memory than the file).
  const std::vector<uint8_t> row =
      PackRows(width, 1, bitCount, false, std::vector<uint32_t>(static_cast<size_t>(width), index));
  std::vector<uint8_t> pixelArray;
  pixelArray.reserve(row.size() * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) pixelArray.insert(pixelArray.end(), row.begin(), row.end());
  BmpFields f;
  f.width = width;
  f.height = height;
  f.bitCount = static_cast<uint16_t>(bitCount);
  f.clrUsed = static_cast<uint32_t>(table.size());
  return WriteWholeFile(path, AssembleBmp(f, ColourTable(table), pixelArray)) ? path : std::wstring();
}

std::wstring WriteLongRunPicture(const TempFolder& folder) {
  const uint32_t red = Rgb(255, 0, 0);
  return WriteLongRunPicture(folder.File(L"long-run.bmp"), {red, red});
}

void SaveScreenshot(HWND window, const std::wstring& name) {
  wchar_t folder[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"TY_TEST_SCREENSHOTS", folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  std::wstring path(folder, n);
  if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
  // What was drawn last may take a moment to reach the screen.
  Sleep(300);
  const RECT rect = ScreenRect(window);
  Image shot;
  shot.width = Width(rect);
  shot.height = Height(rect);
  const std::vector<COLORREF> colours = CaptureScreen(rect);
  shot.pixels.assign(colours.begin(), colours.end());
  if (shot.pixels.size() == static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height)) {
    WriteWholeFile(path + name + L".bmp", WriteBmp24(shot));
  }
}

}  // namespace ty::testing
