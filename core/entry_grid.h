#pragma once
// The working picture as palette entries: for every pixel (after shrinking, as the text is made)
// the entry it maps to, or none. What the grid formats (CSV, JSON) and the printable chart are
// drawn from; the text itself comes from the scan, which never needs this.

#include <cstdint>
#include <vector>

#include "core/conversion.h"
#include "core/picture_colors.h"
#include "core/picture_error.h"
#include "core/picture_source.h"
#include "core/settings_model.h"

namespace ty {

struct EntryGrid {
  static constexpr int8_t kNone = -1;  // a pixel that maps to no entry

  int32_t width = 0;
  int32_t height = 0;
  std::vector<int8_t> entries;   // width * height, rows from the top; 0-based entries
  std::vector<uint32_t> colors;  // the pixels' own colours (0x00BBGGRR, no top byte), same order
  std::vector<uint64_t> counts;  // pixels per entry, kPaletteSize of them
  uint64_t unmatched = 0;        // pixels that map to no entry

  int8_t At(int32_t x, int32_t y) const { return entries[static_cast<size_t>(y) * width + x]; }
  uint32_t ColorAt(int32_t x, int32_t y) const { return colors[static_cast<size_t>(y) * width + x]; }
};

// The source read and shrunk as the settings say, every pixel matched by the rule. The source's
// refusal, or kNone. The settings must not be misconfigured (CompressionMisconfigured).
PictureError MapToEntries(const ConversionSettings& settings, const ColorMatchRule& rule,
                          PictureSource& source, EntryGrid& grid);

// Each entry's bytes in a row of bytes (a cell with what follows it), when every one of them fits
// in a word: written as the whole word, then the place moved on by the length. By entry + 1, a pixel
// of no entry first.
struct CellWords {
  uint64_t word[kPaletteSize + 1] = {};
  uint8_t length[kPaletteSize + 1] = {};
  // Whether the pixels of each entry are counted into the grid's counts; when not, the counts are
  // left empty (the pixels of no entry are counted all the same).
  bool counted = true;
};

// Where MapRows hands the rows of entries, one at a time, in order from the top.
class EntryRowSink {
 public:
  virtual ~EntryRowSink() = default;
  // The working picture's size, before the first row.
  virtual void Start(int32_t width, int32_t height) = 0;
  // Row y's entries (width of them), valid during the call.
  virtual void Row(int32_t y, const int8_t* entries) = 0;

  // A sink that writes each entry as a word of bytes may have them written as the pixels are
  // matched, with no row of entries in between: then Words() names the words, and in place of Row
  // MapRows writes row y's words from RowBytes(y) on (a whole word at each place, so up to 8 bytes
  // beyond the last one's length) and hands the end of them to RowBytesEnd(y, end).
  virtual const CellWords* Words() const { return nullptr; }
  virtual char* RowBytes(int32_t /*y*/) { return nullptr; }
  virtual void RowBytesEnd(int32_t /*y*/, char* /*end*/) {}

  // Whether the rows can go nowhere any more (a full disk, say): then no more rows are matched.
  virtual bool Stopped() const { return false; }
};

// The working picture matched as MapToEntries matches it, handed to `sink` a row at a time and never
// held whole as entries: a source that decodes on its own is read a band of rows at a time, as the
// conversion reads it. `grid` gets the size, the counts and the unmatched pixels' number (its
// entries and colours stay empty); the pixels that map to no entry are found into `unmatched`, as
// the conversion finds them, unless it is null. The source's refusal, or kNone.
PictureError MapRows(const ConversionSettings& settings, const ColorMatchRule& rule, PictureSource& source,
                     EntryRowSink& sink, EntryGrid& grid, UnmatchedPixels* unmatched);

}  // namespace ty
