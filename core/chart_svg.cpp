#include "core/chart_svg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/code_page.h"

namespace ty {
namespace {

// Monospaced fonts advance about 0.6 em a character; the layout counts on it for the key's columns
// and for fitting a symbol of several characters into its cell.
constexpr double kAdvance = 0.6;
constexpr char kFonts[] = "DejaVu Sans Mono,Consolas,Menlo,monospace";
constexpr int kBoldEvery = 10;

void Add(std::string& out, long long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// A length with at most two decimals, no trailing zeros.
void Add(std::string& out, double value) {
  const long long hundredths = std::llround(value * 100);
  Add(out, hundredths / 100);
  const long long rest = hundredths % 100;
  if (rest == 0) return;
  out += '.';
  out += static_cast<char>('0' + rest / 10);
  if (rest % 10 != 0) out += static_cast<char>('0' + rest % 10);
}

std::string Num(double value) {
  std::string text;
  Add(text, value);
  return text;
}

std::string Hex(uint32_t color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  return text;
}

std::string RgbText(uint32_t color) {
  return std::to_string(color & 0xFF) + ", " + std::to_string((color >> 8) & 0xFF) + ", " +
         std::to_string((color >> 16) & 0xFF);
}

double Channel(uint32_t byte) {
  const double c = byte / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(uint32_t color) {
  return 0.2126 * Channel(color & 0xFF) + 0.7152 * Channel((color >> 8) & 0xFF) +
         0.0722 * Channel((color >> 16) & 0xFF);
}

// The characters of a symbol (each byte of code page 1251 is one).
size_t CharCount(const std::string& symbol) { return symbol.size(); }

bool AllBlank(const std::string& symbol) {
  return std::all_of(symbol.begin(), symbol.end(), [](char c) { return c == ' '; });
}

int Digits(long long value) {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// Where everything of the chart lies, in the SVG's pixels.
struct Layout {
  int cell = 0;
  int gridX = 0, gridY = 0;  // the grid's top left corner
  double numberSize = 0;     // the font size of the row and column numbers
  bool everyNumber = false;  // every row and column numbered, not only the first and every tenth
  int keyY = 0;              // the top of the key
  double keyRow = 0;         // the height of a line of the key
  double keySize = 0;        // its font size
  double swatch = 0;
  std::array<double, 6> keyColumn{};  // entry, symbol, RGB, hex, pixels (right edge), share (right edge)
  int width = 0, height = 0;
};

struct KeyLine {
  int entry = -1;  // -1: the unmatched pixels
  uint64_t count = 0;
};

Layout Arrange(const EntryGrid& grid, const ConversionSettings& settings, int cell,
               const std::vector<KeyLine>& key) {
  Layout l;
  l.cell = cell;
  l.numberSize = std::max(cell * 0.55, 8.0);
  l.everyNumber = std::max(grid.width, grid.height) <= 30 && cell >= 12;
  const int rowDigits = Digits(grid.height);
  l.gridX = static_cast<int>(std::ceil(l.numberSize * (kAdvance * rowDigits + 0.8)));
  l.gridY = static_cast<int>(std::ceil(l.numberSize * 1.6));

  const double unit = std::max(cell, 16);
  l.keyRow = unit * 1.3;
  l.swatch = unit;
  l.keySize = unit * 0.6;
  l.keyY = l.gridY + grid.height * cell + static_cast<int>(std::ceil(unit * 1.5));
  const double ch = l.keySize * kAdvance;
  size_t symbolChars = 9, countDigits = 6;  // at least "unmatched", "Pixels"
  for (const KeyLine& line : key) {
    if (line.entry >= 0)
      symbolChars =
          std::max(symbolChars, CharCount(settings.palette[static_cast<size_t>(line.entry)].Symbol));
    countDigits =
        std::max<size_t>(countDigits, static_cast<size_t>(Digits(static_cast<long long>(line.count))));
  }
  const double gap = 2 * ch;
  double x = l.gridX + l.swatch + gap;
  l.keyColumn[0] = x;  // "Entry"
  x += 5 * ch + gap;
  l.keyColumn[1] = x;  // "Symbol"
  x += static_cast<double>(symbolChars) * ch + gap;
  l.keyColumn[2] = x;  // "RGB"
  x += 13 * ch + gap;
  l.keyColumn[3] = x;  // "Hex"
  x += 7 * ch + gap + static_cast<double>(countDigits) * ch;
  l.keyColumn[4] = x;  // "Pixels", right-aligned
  x += gap + 8 * ch;
  l.keyColumn[5] = x;  // "Share", right-aligned

  // Wide enough for half of the last column's number, which is centred on the column.
  const double margin = std::max(unit * 0.5, l.numberSize * 1.5);
  l.width = static_cast<int>(std::ceil(std::max(l.gridX + grid.width * cell + margin, x + margin)));
  l.height = static_cast<int>(std::ceil(l.keyY + l.keyRow * static_cast<double>(key.size() + 1) + margin));
  return l;
}

// "M x y h w v c h -w z": a run of cells of one row.
void AddRun(std::string& path, int x, int y, int w, int c) {
  path += 'M';
  Add(path, static_cast<long long>(x));
  path += ' ';
  Add(path, static_cast<long long>(y));
  path += 'h';
  Add(path, static_cast<long long>(w));
  path += 'v';
  Add(path, static_cast<long long>(c));
  path += 'h';
  Add(path, static_cast<long long>(-w));
  path += 'z';
}

void AddCross(std::string& path, double x, double y, double cell) {
  const double a = cell * 0.28, d = cell - 2 * a;
  path += 'M';
  Add(path, x + a);
  path += ' ';
  Add(path, y + a);
  path += 'l';
  Add(path, d);
  path += ' ';
  Add(path, d);
  path += 'm';
  Add(path, -d);
  path += " 0l";
  Add(path, d);
  path += ' ';
  Add(path, -d);
}

std::string InkOf(uint32_t color) { return InkIsBlack(color) ? "#000" : "#FFF"; }

// The font size that fits a symbol of that many characters into a cell.
double SymbolSize(size_t chars, double cell) {
  return std::min(cell * 0.7, cell * 0.9 / (kAdvance * static_cast<double>(std::max<size_t>(chars, 1))));
}

// The baseline that centres a capital letter or digit on the line through y.
double Baseline(double y, double fontSize) { return y + fontSize * 0.36; }

void AddCells(std::string& out, const EntryGrid& grid, const ConversionSettings& settings, const Layout& l) {
  std::vector<std::string> paths(kPaletteSize + 1);  // the last: the unmatched pixels
  std::string crosses;
  const int c = l.cell;
  for (int32_t y = 0; y < grid.height; ++y) {
    for (int32_t x = 0; x < grid.width;) {
      const int8_t entry = grid.At(x, y);
      int32_t end = x + 1;
      while (end < grid.width && grid.At(end, y) == entry) ++end;
      const size_t slot = entry == EntryGrid::kNone ? kPaletteSize : static_cast<size_t>(entry);
      AddRun(paths[slot], x * c, y * c, (end - x) * c, c);
      if (entry == EntryGrid::kNone) {
        for (int32_t k = x; k < end; ++k) AddCross(crosses, k * c, y * c, c);
      }
      x = end;
    }
  }
  out += "<g shape-rendering=\"crispEdges\">\n";
  for (size_t slot = 0; slot < paths.size(); ++slot) {
    if (paths[slot].empty()) continue;
    out += "<path fill=\"";
    out += slot == kPaletteSize ? "#FFF" : Hex(settings.palette[slot].Color);
    out += "\" d=\"";
    out += paths[slot];
    out += "\"/>\n";
  }
  out += "</g>\n";
  if (!crosses.empty()) {
    out += "<path fill=\"none\" stroke=\"#D00000\" stroke-width=\"";
    Add(out, std::max(c / 12.0, 0.5));
    out += "\" stroke-linecap=\"round\" d=\"";
    out += crosses;
    out += "\"/>\n";
  }
}

// The symbols, entry by entry in the ink that suits its colour, a row's cells of an entry in one
// group moved to the row's baseline. (Each character of one <text> could have an x of its own, but
// renderers such as librsvg ignore all but the first.)
void AddSymbols(std::string& out, const EntryGrid& grid, const ConversionSettings& settings,
                const Layout& l) {
  const double c = l.cell;
  // The cells in entry order, each entry's in row order: a counting sort of their indexes.
  std::array<size_t, kPaletteSize + 1> start{};
  for (const int8_t entry : grid.entries)
    if (entry != EntryGrid::kNone) ++start[static_cast<size_t>(entry) + 1];
  for (size_t e = 1; e <= kPaletteSize; ++e) start[e] += start[e - 1];
  std::vector<uint32_t> cells(start[kPaletteSize]);
  std::array<size_t, kPaletteSize> next{};
  std::copy(start.begin(), start.end() - 1, next.begin());
  for (size_t i = 0; i < grid.entries.size(); ++i) {
    const int8_t entry = grid.entries[i];
    if (entry != EntryGrid::kNone) cells[next[static_cast<size_t>(entry)]++] = static_cast<uint32_t>(i);
  }

  out += "<g font-family=\"";
  out += kFonts;
  out += "\" text-anchor=\"middle\">\n";
  for (size_t e = 0; e < kPaletteSize; ++e) {
    const ColorEntry& entry = settings.palette[e];
    if (start[e] == start[e + 1] || entry.Symbol.empty() || AllBlank(entry.Symbol)) continue;
    const double size = SymbolSize(CharCount(entry.Symbol), c);
    const std::string text = XmlText(entry.Symbol);
    out += "<g fill=\"";
    out += InkOf(entry.Color);
    out += "\" font-size=\"";
    Add(out, size);
    out += entry.Symbol.find(' ') != std::string::npos ? "\" xml:space=\"preserve\">\n" : "\">\n";
    int64_t row = -1;
    for (size_t k = start[e]; k < start[e + 1]; ++k) {
      const int64_t y = cells[k] / static_cast<uint32_t>(grid.width);
      const int64_t x = cells[k] % static_cast<uint32_t>(grid.width);
      if (y != row) {
        if (row >= 0) out += "</g>\n";
        row = y;
        out += "<g transform=\"translate(0 ";
        Add(out, Baseline((static_cast<double>(y) + 0.5) * c, size));
        out += ")\">";
      }
      out += "<text x=\"";
      Add(out, (static_cast<double>(x) + 0.5) * c);
      out += "\">" + text + "</text>";
    }
    out += "</g>\n</g>\n";
  }
  out += "</g>\n";
}

void AddGridLines(std::string& out, const EntryGrid& grid, const Layout& l) {
  std::string thin, bold;
  const int c = l.cell;
  const int w = grid.width * c, h = grid.height * c;
  for (int32_t x = 0; x <= grid.width; ++x) {
    std::string& path = x % kBoldEvery == 0 || x == grid.width ? bold : thin;
    path += 'M';
    Add(path, static_cast<long long>(x * c));
    path += ' ';
    Add(path, 0LL);
    path += 'v';
    Add(path, static_cast<long long>(h));
  }
  for (int32_t y = 0; y <= grid.height; ++y) {
    std::string& path = y % kBoldEvery == 0 || y == grid.height ? bold : thin;
    path += 'M';
    Add(path, 0LL);
    path += ' ';
    Add(path, static_cast<long long>(y * c));
    path += 'h';
    Add(path, static_cast<long long>(w));
  }
  out += "<g fill=\"none\" stroke-linecap=\"square\">\n";
  if (!thin.empty()) {
    out += "<path stroke=\"#808080\" stroke-width=\"";
    Add(out, std::max(c / 24.0, 0.25));
    out += "\" d=\"" + thin + "\"/>\n";
  }
  out += "<path stroke=\"#000\" stroke-width=\"";
  Add(out, std::max(c / 8.0, 1.0));
  out += "\" d=\"" + bold + "\"/>\n</g>\n";
}

// The start of a group of black text in the chart's fonts at the size; the caller ends the tag.
void StartTextGroup(std::string& out, double size) {
  out += "<g font-family=\"";
  out += kFonts;
  out += "\" font-size=\"";
  Add(out, size);
  out += "\" fill=\"#000\"";
}

bool Numbered(int32_t number, bool everyNumber) {
  return everyNumber || number == 1 || number % kBoldEvery == 0;
}

void AddNumbers(std::string& out, const EntryGrid& grid, const Layout& l) {
  const double c = l.cell;
  StartTextGroup(out, l.numberSize);
  out += ">\n<g text-anchor=\"middle\">";
  const std::string top = Num(l.gridY - l.numberSize * 0.5);
  for (int32_t x = 1; x <= grid.width; ++x) {
    if (!Numbered(x, l.everyNumber)) continue;
    out += "<text x=\"";
    Add(out, l.gridX + (x - 0.5) * c);
    out += "\" y=\"" + top + "\">";
    Add(out, static_cast<long long>(x));
    out += "</text>";
  }
  out += "</g>\n<g text-anchor=\"end\">";
  const std::string right = Num(l.gridX - l.numberSize * 0.4);
  for (int32_t y = 1; y <= grid.height; ++y) {
    if (!Numbered(y, l.everyNumber)) continue;
    out += "<text x=\"" + right + "\" y=\"";
    Add(out, Baseline(l.gridY + (y - 0.5) * c, l.numberSize));
    out += "\">";
    Add(out, static_cast<long long>(y));
    out += "</text>";
  }
  out += "</g>\n</g>\n";
}

std::string Share(uint64_t count, uint64_t total) {
  if (count == total) return "100 %";
  const double percent = 100.0 * static_cast<double>(count) / static_cast<double>(total);
  if (percent < 0.01) return "<0.01 %";
  char text[16];
  std::snprintf(text, sizeof text, "%.2f %%", std::min(percent, 99.99));
  return text;
}

// How a character that XML reads as markup is written in text and attribute values; nullptr for
// any other.
const char* MarkupEntity(unsigned char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    default:
      return nullptr;
  }
}

// The attributes of a key's text beyond its place: numbers end at their column, and a cell without a
// value says why in grey italics.
constexpr char kAtEnd[] = " text-anchor=\"end\"";
constexpr char kNote[] = " fill=\"#606060\" font-style=\"italic\"";

void AddKeyText(std::string& out, double x, double y, const std::string& text, const char* attributes = "") {
  out += "<text x=\"";
  Add(out, x);
  out += "\" y=\"";
  Add(out, y);
  out += '"';
  out += attributes;
  out += '>' + text + "</text>";
}

void AddKey(std::string& out, const EntryGrid& grid, const ConversionSettings& settings, const Layout& l,
            const std::vector<KeyLine>& key) {
  const uint64_t total = static_cast<uint64_t>(grid.width) * static_cast<uint64_t>(grid.height);
  const double x0 = l.gridX;
  StartTextGroup(out, l.keySize);
  out += " xml:space=\"preserve\">\n";
  const double headerY = Baseline(l.keyY + l.keyRow * 0.5, l.keySize);
  out += "<g font-weight=\"bold\">";
  AddKeyText(out, l.keyColumn[0], headerY, "Entry");
  AddKeyText(out, l.keyColumn[1], headerY, "Symbol");
  AddKeyText(out, l.keyColumn[2], headerY, "RGB");
  AddKeyText(out, l.keyColumn[3], headerY, "Hex");
  AddKeyText(out, l.keyColumn[4], headerY, "Pixels", kAtEnd);
  AddKeyText(out, l.keyColumn[5], headerY, "Share", kAtEnd);
  out += "</g>\n";
  for (size_t i = 0; i < key.size(); ++i) {
    const KeyLine& line = key[i];
    const double top = l.keyY + l.keyRow * static_cast<double>(i + 1);
    const double middle = top + l.keyRow * 0.5;
    const double y = Baseline(middle, l.keySize);
    const double swatchTop = middle - l.swatch * 0.5;
    const uint32_t color =
        line.entry >= 0 ? settings.palette[static_cast<size_t>(line.entry)].Color : 0xFFFFFF;
    out += "<rect x=\"";
    Add(out, x0);
    out += "\" y=\"";
    Add(out, swatchTop);
    out += "\" width=\"";
    Add(out, l.swatch);
    out += "\" height=\"";
    Add(out, l.swatch);
    out += "\" fill=\"" + Hex(color) + "\" stroke=\"#000\" stroke-width=\"1\"/>";
    if (line.entry < 0) {
      std::string cross;
      AddCross(cross, x0, swatchTop, l.swatch);
      out += "<path fill=\"none\" stroke=\"#D00000\" stroke-width=\"";
      Add(out, l.swatch / 12.0);
      out += "\" stroke-linecap=\"round\" d=\"" + cross + "\"/>";
      AddKeyText(out, l.keyColumn[0], y, "none");
      AddKeyText(out, l.keyColumn[1], y, "unmatched", kNote);
    } else {
      const std::string& symbol = settings.palette[static_cast<size_t>(line.entry)].Symbol;
      if (!symbol.empty() && !AllBlank(symbol)) {
        const double size = SymbolSize(CharCount(symbol), l.swatch);
        out += "<text x=\"";
        Add(out, x0 + l.swatch * 0.5);
        out += "\" y=\"";
        Add(out, Baseline(middle, size));
        out += "\" font-size=\"";
        Add(out, size);
        out += "\" fill=\"" + InkOf(color) + "\" text-anchor=\"middle\">" + XmlText(symbol) + "</text>";
      }
      AddKeyText(out, l.keyColumn[0], y, std::to_string(line.entry + 1));
      if (symbol.empty()) {
        AddKeyText(out, l.keyColumn[1], y, "empty", kNote);
      } else {
        AddKeyText(out, l.keyColumn[1], y, XmlText(symbol));
      }
      AddKeyText(out, l.keyColumn[2], y, RgbText(color));
      AddKeyText(out, l.keyColumn[3], y, Hex(color));
    }
    AddKeyText(out, l.keyColumn[4], y, std::to_string(line.count), kAtEnd);
    AddKeyText(out, l.keyColumn[5], y, XmlText(Share(line.count, total)), kAtEnd);
    out += '\n';
  }
  out += "</g>\n";
}

}  // namespace

std::string ChartSizeRefusal(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return "the working picture has no pixels: there is nothing to chart";
  if (width > kMaxChartSide || height > kMaxChartSide) {
    return "a chart of " + std::to_string(width) + " x " + std::to_string(height) +
           " cells is too large (at most " + std::to_string(kMaxChartSide) + " x " +
           std::to_string(kMaxChartSide) + "): shrink the picture first";
  }
  return std::string();
}

bool InkIsBlack(uint32_t color) {
  const double l = Luminance(color);
  return (l + 0.05) / 0.05 >= 1.05 / (l + 0.05);
}

std::string XmlText(std::string_view cp1251) {
  std::string out;
  for (const char byte : cp1251) {
    const unsigned char c = static_cast<unsigned char>(byte);
    if (const char* entity = MarkupEntity(c)) {
      out += entity;
    } else if (c == 0x7F) {
      out += "\u2421";
    } else if (c < 0x20) {
      // U+2400 + c, in UTF-8: E2 90 80+c.
      out += "\xE2\x90";
      out += static_cast<char>(0x80 + c);
    } else {
      out += Cp1251ToUtf8(std::string_view(&byte, 1));
    }
  }
  return out;
}

std::string ChartSvg(const EntryGrid& grid, const ConversionSettings& settings, const ChartLook& look) {
  std::vector<KeyLine> key;
  for (int e = 0; e < kPaletteSize; ++e) {
    const uint64_t count =
        grid.counts.size() > static_cast<size_t>(e) ? grid.counts[static_cast<size_t>(e)] : 0;
    if (count > 0) key.push_back({e, count});
  }
  if (grid.unmatched > 0) key.push_back({-1, grid.unmatched});
  const Layout l = Arrange(grid, settings, look.cell, key);

  std::string out;
  out.reserve(static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height) * 36 + 4096);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  Add(out, static_cast<long long>(l.width));
  out += "\" height=\"";
  Add(out, static_cast<long long>(l.height));
  out += "\" viewBox=\"0 0 ";
  Add(out, static_cast<long long>(l.width));
  out += ' ';
  Add(out, static_cast<long long>(l.height));
  out += "\">\n";
  if (!look.title.empty()) {
    out += "<title>";
    for (const char c : look.title) {  // UTF-8 already: only the markup escaped
      if (c == '&')
        out += "&amp;";
      else if (c == '<')
        out += "&lt;";
      else if (c == '>')
        out += "&gt;";
      else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
        out += c;
    }
    out += "</title>\n";
  }
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#FFF\"/>\n";
  // The grid's own coordinates start at its top left corner.
  out += "<g id=\"grid\" transform=\"translate(";
  Add(out, static_cast<long long>(l.gridX));
  out += ' ';
  Add(out, static_cast<long long>(l.gridY));
  out += ")\">\n";
  AddCells(out, grid, settings, l);
  AddSymbols(out, grid, settings, l);
  AddGridLines(out, grid, l);
  out += "</g>\n";
  AddNumbers(out, grid, l);
  AddKey(out, grid, settings, l, key);
  out += "</svg>\n";
  return out;
}

}  // namespace ty
