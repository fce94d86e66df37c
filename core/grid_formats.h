#pragma once
// The working picture as a grid of symbols for other programs to read: CSV (one cell a pixel,
// RFC 4180) and JSON (the rows and a key of the entries used). Both are UTF-8 without a byte-order
// mark; the symbols, bytes of code page 1251 in the settings, are written as their characters. A
// pixel that maps to no entry is an empty cell in CSV and null in JSON.

#include <optional>
#include <string>
#include <string_view>

#include "core/conversion.h"
#include "core/entry_grid.h"
#include "core/picture_source.h"
#include "core/settings_model.h"

namespace ty {

enum class GridFormat { kText, kCsv, kJson };

// "text", "csv", "json"; nothing for any other name.
std::optional<GridFormat> GridFormatNamed(std::string_view name);

// The extension of the format's files: ".txt", ".csv", ".json".
std::string_view GridFormatExtension(GridFormat format);

// Appends a CSV field as RFC 4180 has it: in double quotes, its own doubled, when it holds a comma,
// a double quote, CR or LF; as it is otherwise.
void AppendCsvField(std::string& out, std::string_view field);

// #RRGGBB of a colour 0x00BBGGRR.
std::string HexColorText(uint32_t color);

// One record a row, one field a pixel holding its entry's symbol, each record ended by CR LF. A row
// of one empty field is written "" so that it reads back as one field, not as none.
std::string GridAsCsv(const EntryGrid& grid, const ConversionSettings& settings);

// {"width": W, "height": H, "rows": [[symbol or null, ...], ...],
//  "key": [{"symbol": S, "color": "#RRGGBB", "count": N}, ...]}: the key lists every entry some
// pixel maps to, in the palette's order, with its number of pixels. A row a line.
std::string GridAsJson(const EntryGrid& grid, const ConversionSettings& settings);

// The file of the source's working picture in the format (csv or json), each row written as soon as
// it is matched (MapRows): the grid of entries is never held whole. The pixels that map to no entry
// are found into `unmatched`, as the conversion finds them, unless it is null. The source's refusal
// (and no bytes), or kNone. The settings must not be misconfigured (CompressionMisconfigured).
PictureError ConvertToGrid(const ConversionSettings& settings, const ColorMatchRule& rule,
                           PictureSource& source, GridFormat format, std::string& bytes,
                           UnmatchedPixels* unmatched);

// The same file handed to `sink` about a megabyte at a time (each chunk whole rows, or the file's
// beginning or end), never held whole. A sink that refuses a chunk ends the matching there; a source
// found damaged part-way gives its error, and the sink has had part of the file.
SinkOutcome ConvertToGrid(const ConversionSettings& settings, const ColorMatchRule& rule,
                          PictureSource& source, GridFormat format, TextSink& sink,
                          UnmatchedPixels* unmatched);

}  // namespace ty
