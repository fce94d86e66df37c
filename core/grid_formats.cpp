#include "core/grid_formats.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "core/code_page.h"
#include "core/enum_names.h"
#include "core/picture_colors.h"
#include "core/reduce.h"

namespace ty {

namespace {

char* Put(std::string_view bytes, char* out) {
  std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

// Rows of entries written as rows of cells: each row between `before` and `after`, its cells joined
// by `between`, rows joined by `rowsBetween`. Each row's room is made before it is written, so that
// no pixel checks for room. Each cell is written with the separator after it, and the row's last
// separator is written over; when every cell that can occur is that short, as one word (with a word
// of room to spare), which the matching then writes itself as it goes (EntryRowSink::Words).
class RowWriter final : public EntryRowSink {
 public:
  struct Layout {
    std::string_view before, between, after, rowsBetween;
  };

  // cells[e]: entry e's cell; cells[kPaletteSize]: a pixel of no entry. Only the first `colorCount`
  // entries occur.
  RowWriter(std::array<std::string, kPaletteSize + 1> cells, int colorCount, Layout layout, std::string& out)
      : cells_(std::move(cells)), layout_(layout), out_(out) {
    words_ = true;
    size_t longest = cells_[kPaletteSize].size();
    for (int e = -1; e < colorCount; ++e) {
      const std::string& cell = Of(static_cast<int8_t>(e));
      longest = std::max(longest, cell.size());
      if (cell.size() + layout_.between.size() > sizeof(uint64_t)) {
        words_ = false;
        continue;
      }
      std::string withBetween = cell;
      withBetween += layout_.between;
      std::memcpy(&cellWords_.word[e + 1], withBetween.data(), withBetween.size());
      cellWords_.length[e + 1] = static_cast<uint8_t>(withBetween.size());
    }
    longest_ = longest + layout_.between.size();
  }

  void Start(int32_t width, int32_t height) override {
    width_ = static_cast<size_t>(std::max<int32_t>(width, 0));
    rows_ = static_cast<uint64_t>(std::max<int32_t>(height, 0));
    rowsDone_ = 0;
    startSize_ = out_.size();
    // Room for the first rows at their longest (for all of them when that is little); when those
    // are written, Row grows the room by what they took. Room for every row at its longest could be
    // half as much again as the rows take, and the memory it asks for is not free where large blocks
    // are filled in with pages as they are handed out.
    const uint64_t rowRoom = RowRoom();
    const uint64_t first =
        rowRoom <= kReservedWhole / std::max<uint64_t>(rows_, 1) ? rows_ : std::min(rows_, kSampleRows);
    const uint64_t room =
        flush_ != nullptr ? std::min<uint64_t>(first * rowRoom, kFlushBytes + rowRoom) : first * rowRoom;
    out_.reserve(out_.size() + static_cast<size_t>(room));
  }

  void Row(int32_t y, const int8_t* entries) override {
    char* at = RowBytes(y);
    if (words_) {
      for (size_t x = 0; x < width_; ++x) {
        const size_t cell = static_cast<size_t>(entries[x] + 1);
        std::memcpy(at, &cellWords_.word[cell], sizeof(uint64_t));
        at += cellWords_.length[cell];
      }
    } else {
      for (size_t x = 0; x < width_; ++x) {
        at = Put(Of(entries[x]), at);
        at = Put(layout_.between, at);
      }
    }
    RowBytesEnd(y, at);
  }

  // The pixels of each entry need not be counted as they are matched.
  void WithoutCounts() { cellWords_.counted = false; }

  const CellWords* Words() const override { return words_ ? &cellWords_ : nullptr; }

  char* RowBytes(int32_t y) override {
    const size_t start = out_.size();
    const size_t room = static_cast<size_t>(RowRoom());
    if (out_.capacity() < start + room) Grow(start + room);
    out_.resize(start + room);
    char* at = out_.data() + start;
    if (y > 0) at = Put(layout_.rowsBetween, at);
    return Put(layout_.before, at);
  }

  void RowBytesEnd(int32_t /*y*/, char* end) override {
    // The cells each came with the separator after them: the row's last one is written over.
    if (width_ > 0) end -= layout_.between.size();
    end = Put(layout_.after, end);
    out_.resize(static_cast<size_t>(end - out_.data()));
    ++rowsDone_;
    if (flush_ != nullptr && out_.size() >= kFlushBytes) Flush();
  }

  // The rows are handed to `sink` about a megabyte at a time as they are written (and what is left by
  // Flush), rather than kept: the bytes written are then only those not yet handed over.
  void FlushTo(TextSink& sink) { flush_ = &sink; }
  // Hands what is written to the sink; false once it has refused a chunk.
  bool Flush() {
    if (!refused_ && !out_.empty()) refused_ = !flush_->Take(out_);
    out_.clear();
    return !refused_;
  }
  bool Stopped() const override { return refused_; }

  const std::string& Of(int8_t entry) const {
    return cells_[entry == EntryGrid::kNone ? kPaletteSize : static_cast<size_t>(entry)];
  }

 private:
  // Rows whose bytes tell how much the rest will take, and the room at most reserved for all rows
  // at their longest.
  static constexpr uint64_t kSampleRows = 16;
  static constexpr uint64_t kReservedWhole = uint64_t{1} << 20;
  static constexpr size_t kFlushBytes = size_t{1} << 20;

  // A row's bytes at most, with a word to spare.
  uint64_t RowRoom() const {
    return layout_.rowsBetween.size() + layout_.before.size() + static_cast<uint64_t>(width_) * longest_ +
           layout_.after.size() + sizeof(uint64_t);
  }

  // Room for `needed` bytes and, as far as the rows written so far tell, for the rows still to come
  // (for a chunk of them when they are handed over as they go).
  void Grow(size_t needed) {
    if (flush_ != nullptr) {
      out_.reserve(std::max<size_t>(needed, kFlushBytes + static_cast<size_t>(RowRoom())));
      return;
    }
    const uint64_t written = out_.size() - startSize_;
    const uint64_t left = rows_ > rowsDone_ ? rows_ - rowsDone_ : 0;
    const uint64_t perRow = rowsDone_ > 0 ? written / rowsDone_ + 1 : RowRoom();
    // An eighth to spare: growing again copies every byte written so far.
    const uint64_t wanted = needed + left * perRow + left * perRow / 8;
    out_.reserve(
        static_cast<size_t>(std::max<uint64_t>(needed, std::min<uint64_t>(wanted, out_.max_size() / 2))));
  }

  std::array<std::string, kPaletteSize + 1> cells_;
  Layout layout_;
  std::string& out_;
  size_t width_ = 0;
  uint64_t rows_ = 0;
  uint64_t rowsDone_ = 0;
  size_t startSize_ = 0;  // the bytes before the first row
  size_t longest_ = 0;    // the longest cell with its separator
  bool words_ = false;
  CellWords cellWords_;  // when words_
  TextSink* flush_ = nullptr;
  bool refused_ = false;
};

void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (const char c : utf8) {
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// The rows of an entry grid handed over as MapRows hands them.
void WriteRows(const EntryGrid& grid, EntryRowSink& sink) {
  sink.Start(grid.width, grid.height);
  for (int32_t y = 0; y < grid.height; ++y)
    sink.Row(y, grid.entries.data() + static_cast<size_t>(y) * static_cast<size_t>(grid.width));
}

std::array<std::string, kPaletteSize + 1> CsvCells(const ConversionSettings& settings, int32_t width) {
  std::array<std::string, kPaletteSize + 1> cells;
  for (size_t e = 0; e < kPaletteSize; ++e)
    AppendCsvField(cells[e], Cp1251ToUtf8(settings.palette[e].Symbol));
  // A record of one empty field would read as a record of none.
  if (width == 1) {
    for (std::string& cell : cells) {
      if (cell.empty()) cell = "\"\"";
    }
  }
  return cells;
}

constexpr RowWriter::Layout kCsvLayout = {"", ",", "\r\n", ""};
constexpr RowWriter::Layout kJsonLayout = {"    [", ", ", "]", ",\n"};

std::array<std::string, kPaletteSize + 1> JsonCells(const ConversionSettings& settings) {
  std::array<std::string, kPaletteSize + 1> cells;
  for (size_t e = 0; e < kPaletteSize; ++e)
    AppendJsonString(cells[e], Cp1251ToUtf8(settings.palette[e].Symbol));
  cells[kPaletteSize] = "null";
  return cells;
}

// JSON's rows written as they come, between its size and its key.
class JsonWriter final : public EntryRowSink {
 public:
  // Only the first `colorCount` entries occur.
  JsonWriter(const ConversionSettings& settings, int colorCount, std::string& out)
      : settings_(settings), out_(out), rows_(JsonCells(settings), colorCount, kJsonLayout, out) {}

  void Start(int32_t width, int32_t height) override {
    out_ += "{\n  \"width\": " + std::to_string(width) + ",\n  \"height\": " + std::to_string(height) +
            ",\n  \"rows\": [";
    if (height > 0) out_ += "\n";
    rows_.Start(width, height);
  }
  void Row(int32_t y, const int8_t* entries) override { rows_.Row(y, entries); }
  const CellWords* Words() const override { return rows_.Words(); }
  char* RowBytes(int32_t y) override { return rows_.RowBytes(y); }
  void RowBytesEnd(int32_t y, char* end) override { rows_.RowBytesEnd(y, end); }
  bool Stopped() const override { return rows_.Stopped(); }
  RowWriter& Rows() { return rows_; }

  // The end, with the key of the grid's counts.
  void Finish(const EntryGrid& grid) {
    if (grid.height > 0) out_ += "\n  ";
    out_ += "],\n  \"key\": [";
    bool first = true;
    for (size_t e = 0; e < kPaletteSize; ++e) {
      if (grid.counts[e] == 0) continue;
      out_ += first ? "\n    {\"symbol\": " : ",\n    {\"symbol\": ";
      first = false;
      out_ += rows_.Of(static_cast<int8_t>(e));
      out_ += ", \"color\": \"" + HexColorText(settings_.palette[e].Color) +
              "\", \"count\": " + std::to_string(grid.counts[e]) + "}";
    }
    out_ += first ? "]\n}\n" : "\n  ]\n}\n";
  }

 private:
  const ConversionSettings& settings_;
  std::string& out_;
  RowWriter rows_;
};

constexpr EnumName<GridFormat> kFormatNames[] = {
    {GridFormat::kText, "text"}, {GridFormat::kCsv, "csv"}, {GridFormat::kJson, "json"}};
constexpr EnumName<GridFormat> kFormatExtensions[] = {
    {GridFormat::kText, ".txt"}, {GridFormat::kCsv, ".csv"}, {GridFormat::kJson, ".json"}};

}  // namespace

std::optional<GridFormat> GridFormatNamed(std::string_view name) { return ValueNamed(kFormatNames, name); }

std::string_view GridFormatExtension(GridFormat format) { return NameOf(kFormatExtensions, format); }

void AppendCsvField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string HexColorText(uint32_t color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(RgbOrder(color & 0xFFFFFF)));
  return text;
}

std::string GridAsCsv(const EntryGrid& grid, const ConversionSettings& settings) {
  std::string csv;
  RowWriter writer(CsvCells(settings, grid.width), kPaletteSize, kCsvLayout, csv);
  WriteRows(grid, writer);
  return csv;
}

std::string GridAsJson(const EntryGrid& grid, const ConversionSettings& settings) {
  std::string json;
  JsonWriter writer(settings, kPaletteSize, json);
  WriteRows(grid, writer);
  writer.Finish(grid);
  return json;
}

namespace {

// The file made in `bytes`, or handed to `sink` a chunk at a time when there is one.
PictureError MakeGrid(const ConversionSettings& settings, const ColorMatchRule& rule, PictureSource& source,
                      GridFormat format, std::string& bytes, TextSink* sink, UnmatchedPixels* unmatched,
                      bool& taken) {
  bytes.clear();
  taken = true;
  EntryGrid grid;
  PictureError error = PictureError::kNone;
  if (format == GridFormat::kJson) {
    JsonWriter writer(settings, ColorCount(settings), bytes);
    if (sink != nullptr) writer.Rows().FlushTo(*sink);
    error = MapRows(settings, rule, source, writer, grid, unmatched);
    if (error == PictureError::kNone && !writer.Stopped()) writer.Finish(grid);
    if (sink != nullptr && error == PictureError::kNone) taken = writer.Rows().Flush();
  } else {
    // The one-column quoting needs the width before the writer is made.
    const int32_t width = settings.compression.shrink
                              ? WorkingSize(settings.compression, source.Width(), source.Height()).width
                              : source.Width();
    RowWriter writer(CsvCells(settings, width), ColorCount(settings), kCsvLayout, bytes);
    writer.WithoutCounts();
    if (sink != nullptr) writer.FlushTo(*sink);
    error = MapRows(settings, rule, source, writer, grid, unmatched);
    if (sink != nullptr && error == PictureError::kNone) taken = writer.Flush();
  }
  if (error != PictureError::kNone) bytes.clear();
  return error;
}

}  // namespace

PictureError ConvertToGrid(const ConversionSettings& settings, const ColorMatchRule& rule,
                           PictureSource& source, GridFormat format, std::string& bytes,
                           UnmatchedPixels* unmatched) {
  bool taken = true;
  return MakeGrid(settings, rule, source, format, bytes, nullptr, unmatched, taken);
}

SinkOutcome ConvertToGrid(const ConversionSettings& settings, const ColorMatchRule& rule,
                          PictureSource& source, GridFormat format, TextSink& sink,
                          UnmatchedPixels* unmatched) {
  std::string chunk;
  bool taken = true;
  SinkOutcome outcome;
  outcome.source = MakeGrid(settings, rule, source, format, chunk, &sink, unmatched, taken);
  outcome.refused = !taken && outcome.source == PictureError::kNone;
  return outcome;
}

}  // namespace ty
