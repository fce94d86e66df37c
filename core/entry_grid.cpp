#include "core/entry_grid.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/image.h"
#include "core/reduce.h"
#include "core/working_rows.h"

namespace ty {

namespace {

constexpr uint32_t kColorMask = 0x00FFFFFF;

// Pixels to their entries, row by row, counting them, the top byte of each pixel dropped.
class EntryMapper {
 public:
  EntryMapper(const ConversionSettings& settings, const ColorMatchRule& rule, UnmatchedPixels* unmatched)
      : palette_(settings, rule), unmatched_(unmatched) {
    // Every place starts out holding black, so that no value need stand for an empty place.
    std::fill(std::begin(recents_), std::end(recents_),
              Recent{0, static_cast<int8_t>(palette_.Resolve(0).entry)});
  }

  // Row y's pixels to its entries.
  void MapRow(const uint32_t* pixels, int32_t width, int32_t y, int8_t* entries) {
    // Each pixel's entry comes from a small table of the pixel values met so far, one
    // multiplication away (a picture has few colours, and changes colour every few pixels); a value
    // not in its place there is resolved (without its top byte) and put in. No branch depends on
    // where the colour changes, which no processor can foretell. What the loop reads it holds in
    // its own variables: a store of an entry (a char) could change anything else as far as the
    // compiler knows.
    Recent* const recents = recents_;
    uint64_t(*const counts)[kPaletteSize + 1] = counts_;
    int8_t none = 0;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t pixel = pixels[x];
      Recent& recent = recents[Place(pixel)];
      if (recent.pixel != pixel) recent = Recent{pixel, static_cast<int8_t>(palette_.Resolve(pixel).entry)};
      const int8_t entry = recent.entry;
      entries[x] = entry;
      ++counts[static_cast<size_t>(x) % kLots][entry + 1];
      none |= entry;  // kNone is the only negative entry
    }
    if (none < 0 && unmatched_ != nullptr) {
      for (int32_t x = 0; x < width; ++x) {
        if (entries[x] == EntryGrid::kNone) Note(x, y, pixels[x] & kColorMask);
      }
    }
  }

  // Row y's pixels to their entries' words, written from `out` on; the end of what they take.
  char* MapRowToWords(const uint32_t* pixels, int32_t width, int32_t y, const CellWords& words, char* out) {
    if (words_ != &words) TakeWords(words);
    const WordRow row = words.counted ? Words<true>(pixels, width, out) : Words<false>(pixels, width, out);
    if (row.none < 0 && unmatched_ != nullptr) {
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t pixel = pixels[x];
        const WordRecent& recent = wordRecents_[Place(pixel)];
        const int entry = recent.pixel == pixel ? recent.entry : palette_.Resolve(pixel).entry;
        if (entry < 0) Note(x, y, pixel & kColorMask);
      }
    }
    return row.end;
  }

  // The grid's counts; left empty when the words were written without them (only the pixels of no
  // entry counted).
  void Finish(EntryGrid& grid) const {
    grid.counts.assign(words_ != nullptr && !words_->counted ? 0 : kPaletteSize, 0);
    grid.unmatched = 0;
    for (size_t lot = 0; lot < kLots; ++lot) {
      grid.unmatched += counts_[lot][0];
      for (size_t e = 0; e < grid.counts.size(); ++e) grid.counts[e] += counts_[lot][e + 1];
    }
  }

 private:
  struct WordRow {
    char* end;
    int8_t none;  // negative when some pixel maps to no entry
  };

  // The words of the pixels, each written whole at `out` and the place moved on by its length; the
  // pixels of each entry counted, or only those of no entry.
  template <bool kCounted>
  WordRow Words(const uint32_t* pixels, int32_t width, char* out) {
    WordRecent* const recents = wordRecents_;
    uint64_t(*const counts)[kPaletteSize + 1] = counts_;
    int8_t none = 0;
    uint64_t unmatched = 0;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t pixel = pixels[x];
      WordRecent& recent = recents[Place(pixel)];
      if (recent.pixel != pixel) recent = WordRecentOf(pixel);
      const WordRecent found = recent;
      std::memcpy(out, &found.word, sizeof found.word);
      out += found.length;
      if constexpr (kCounted) {
        ++counts[static_cast<size_t>(x) % kLots][found.entry + 1];
      } else {
        unmatched += found.entry < 0;
      }
      none |= found.entry;
    }
    if constexpr (!kCounted) counts[0][0] += unmatched;
    return WordRow{out, none};
  }

  // A pixel value's place in the tables of values met.
  static uint32_t Place(uint32_t pixel) { return (pixel * 0x9E3779B1u) >> (32 - kRecentBits); }

  struct Recent {
    uint32_t pixel;  // with its top byte
    int8_t entry;
  };
  struct WordRecent {
    uint64_t word;
    uint32_t pixel;  // with its top byte
    int8_t entry;
    uint8_t length;
  };

  WordRecent WordRecentOf(uint32_t pixel) {
    const int8_t entry = static_cast<int8_t>(palette_.Resolve(pixel).entry);
    const size_t cell = static_cast<size_t>(entry + 1);
    return WordRecent{words_->word[cell], pixel, entry, words_->length[cell]};
  }

  void TakeWords(const CellWords& words) {
    words_ = &words;
    // As the other table, every place starts out holding black.
    std::fill(std::begin(wordRecents_), std::end(wordRecents_), WordRecentOf(0));
  }

  void Note(int32_t x, int32_t y, uint32_t color) {
    unmatched_->Note(x, y, color, [&]() -> const ResolvedColor& { return palette_.Resolve(color); });
  }

  // Places in the tables of pixel values met: with 256 of them, two colours of a palette of a dozen
  // share a place about one time in four, and then push each other out at every change between
  // them.
  static constexpr int kRecentBits = 10;
  // Pixels by entry + 1 (pixels of no entry first), counted in four lots taken in turn: a run of one
  // entry would otherwise make each count wait for the one before.
  static constexpr size_t kLots = 4;

  ResolvedPalette palette_;
  UnmatchedPixels* const unmatched_;
  Recent recents_[size_t{1} << kRecentBits];
  const CellWords* words_ = nullptr;
  WordRecent wordRecents_[size_t{1} << kRecentBits];
  uint64_t counts_[kLots][kPaletteSize + 1] = {};
};

// The rows of entries into the grid's own.
class IntoGrid final : public EntryRowSink {
 public:
  explicit IntoGrid(std::vector<int8_t>& entries) : entries_(entries) {}
  void Start(int32_t width, int32_t height) override {
    width_ = static_cast<size_t>(std::max<int32_t>(width, 0));
    entries_.resize(width_ * static_cast<size_t>(std::max<int32_t>(height, 0)));
  }
  void Row(int32_t y, const int8_t* entries) override {
    std::copy_n(entries, width_, entries_.data() + static_cast<size_t>(y) * width_);
  }

 private:
  std::vector<int8_t>& entries_;
  size_t width_ = 0;
};

// The rows of the working picture to the sink; the colours read kept in `colors` when asked.
PictureError Map(const ConversionSettings& settings, const ColorMatchRule& rule, PictureSource& source,
                 EntryRowSink& sink, EntryGrid& grid, std::vector<uint32_t>* colors,
                 UnmatchedPixels* unmatched) {
  grid = EntryGrid();
  EntryMapper mapper(settings, rule, unmatched);
  // The colours kept are the source's own rows decoded whole, which shrinking does not give.
  Conversion conversion(settings, rule);
  const PictureError prepared = colors != nullptr && settings.compression.shrink
                                    ? conversion.PrepareWhole(source)
                                    : conversion.Prepare(source);
  if (prepared != PictureError::kNone) return prepared;
  const bool inBands = conversion.Bands() != nullptr;
  grid.width = conversion.WorkingSize().width;
  grid.height = conversion.WorkingSize().height;
  const size_t width = static_cast<size_t>(std::max<int32_t>(grid.width, 0));
  const size_t height = static_cast<size_t>(std::max<int32_t>(grid.height, 0));
  sink.Start(grid.width, grid.height);
  const CellWords* const words = sink.Words();
  std::vector<int8_t> row(words != nullptr ? 0 : width);
  const auto mapOneRow = [&](const uint32_t* pixels, int32_t y) {
    if (words != nullptr) {
      sink.RowBytesEnd(y, mapper.MapRowToWords(pixels, grid.width, y, *words, sink.RowBytes(y)));
    } else {
      mapper.MapRow(pixels, grid.width, y, row.data());
      sink.Row(y, row.data());
    }
  };
  if (inBands && colors == nullptr) {
    WorkingRows rows(source, settings.compression);
    for (int32_t y = 0; y < grid.height && !sink.Stopped(); ++y) mapOneRow(rows.Row(y), y);
  } else {
    const uint32_t* pixels = nullptr;
    if (inBands) {
      // Decoded straight into the colours that are kept.
      colors->resize(width * height);
      if (!colors->empty()) source.Decode(0, grid.height, colors->data());
      pixels = colors->data();
    } else {
      pixels = conversion.Working().pixels.data();
    }
    for (int32_t y = 0; y < grid.height && !sink.Stopped(); ++y)
      mapOneRow(pixels + static_cast<size_t>(y) * width, y);
    if (colors != nullptr) {
      if (!inBands) *colors = conversion.TakeWorkingPixels();
      for (uint32_t& color : *colors) color &= kColorMask;
    }
  }
  mapper.Finish(grid);
  return inBands ? source.DecodeError() : PictureError::kNone;
}

}  // namespace

PictureError MapToEntries(const ConversionSettings& settings, const ColorMatchRule& rule,
                          PictureSource& source, EntryGrid& grid) {
  std::vector<int8_t> entries;
  std::vector<uint32_t> colors;
  IntoGrid sink(entries);
  const PictureError error = Map(settings, rule, source, sink, grid, &colors, nullptr);
  grid.entries = std::move(entries);
  grid.colors = std::move(colors);
  return error;
}

PictureError MapRows(const ConversionSettings& settings, const ColorMatchRule& rule, PictureSource& source,
                     EntryRowSink& sink, EntryGrid& grid, UnmatchedPixels* unmatched) {
  return Map(settings, rule, source, sink, grid, nullptr, unmatched);
}

}  // namespace ty
