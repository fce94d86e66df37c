#pragma once
// A walked PNG file's pixels a row at a time, its IDAT chunks read from the file as the rows are
// decoded (libspng's progressive decoding), so that neither the file nor the picture is ever held.
// For pictures that are not interlaced: an interlaced picture gives its rows in seven passes.
// On Windows the rows come from the Windows Imaging Component's decoder, a band at a time
// (IWICBitmapSource::CopyPixels) from a stream that reads the file as it asks; what that decoder
// holds meanwhile is its own affair (Wine's holds the picture whole, in its own pixel format).

#include <cstdint>
#include <memory>
#include <string>

#include "tools/png/png_structure.h"

namespace ty::png {

// Whether RowDecoder takes a picture of this header: libspng any; WIC one that its decoder can hold
// in its own pixel format (under 4 GiB).
bool DecodesRowsOf(const Header& header);

class RowDecoder {
 public:
  // The file and the walk must stay while rows are decoded.
  RowDecoder(FileRange& file, const Walk& walk);
  ~RowDecoder();
  RowDecoder(const RowDecoder&) = delete;
  RowDecoder& operator=(const RowDecoder&) = delete;

  // The next row's pixels (0x00BBGGRR, the header's width of them) into dst: kNone, or why the rows
  // cannot go on (Detail() says it in ReadPng's words); the row is then black, as is every later one.
  PictureError Next(uint32_t* dst);
  // The row Next gives (0 first).
  uint32_t NextRow() const { return next_; }
  const std::string& Detail() const { return detail_; }

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  uint32_t next_ = 0;
  PictureError error_ = PictureError::kNone;
  std::string detail_;
};

}  // namespace ty::png
