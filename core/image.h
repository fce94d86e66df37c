#pragma once
// A decoded picture: every pixel as a colour value 0x00BBGGRR (red in the low byte, the
// Windows COLORREF layout), rows from the top of the picture down.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ty {

struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // width * height values, row y starts at y * width

  bool Empty() const { return width <= 0 || height <= 0; }
  const uint32_t* Row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  uint32_t* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  uint32_t At(int32_t x, int32_t y) const { return Row(y)[x]; }
};

// Red, green and blue bytes to a colour value.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

}  // namespace ty
