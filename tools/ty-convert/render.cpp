#include "tools/ty-convert/render.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "core/bmp_writer.h"
#include "core/text_reader.h"
#include "tools/png/png_writer.h"
#include "tools/ty-convert/destination.h"
#include "tools/ty-convert/files.h"
#include "tools/ty-convert/interrupts.h"
#include "tools/ty-convert/messages.h"
#include "tools/ty-convert/picture_job.h"
#include "tools/ty-convert/settings_lookup.h"

namespace fs = std::filesystem;

namespace ty::tool {
namespace {

constexpr int kUnreadable = 3;  // --verify's status for a file that cannot be read or used

// UTF-8 as the user reads it in a message.
std::string ShownUtf8(const std::string& utf8) {
#ifdef _WIN32
  return DisplayName(fs::u8path(utf8));
#else
  return utf8;
#endif
}

// Bytes of the ANSI code page in double quotes as the user reads them: control characters, the
// quote and the backslash as \xNN.
std::string Quoted(std::string_view ansi) {
  std::string shown = "\"";
  for (const char c : ansi) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown += ShownUtf8(AnsiToUtf8(std::string(1, c)));
    }
  }
  return shown + "\"";
}

std::string Hex(uint32_t color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", RgbOrder(color) & 0xFFFFFF);
  return text;
}

std::string Place(const fs::path& text, const TextPlace& at) {
  return DisplayName(text) + ":" + std::to_string(at.row) + ":" + std::to_string(at.column) + ": ";
}

std::string TextProblemMessage(const fs::path& text, const TextReadError& error) {
  switch (error.problem) {
    case TextProblem::kNoSymbol:
      return Place(text, error.at) + Quoted(error.character) + " is no symbol of the palette";
    case TextProblem::kShortRow:
      return Place(text, error.at) + "the row ends after " + std::to_string(error.found) +
             " symbols; the first row has " + std::to_string(error.expected);
    case TextProblem::kLongRow:
      return Place(text, error.at) + "the row goes on past the " + std::to_string(error.expected) +
             " symbols of the first row";
    case TextProblem::kNotUtf8:
      return Place(text, error.at) + "not UTF-8 text (--encoding utf-8)";
    case TextProblem::kNotInCodePage:
      return Place(text, error.at) + "\"" + ShownUtf8(error.character) +
             "\" has no byte in code page 1251, so it is no symbol";
    case TextProblem::kEmpty:
      return DisplayName(text) + ": holds no symbol: there is no picture to make";
    case TextProblem::kTooLarge:
      return DisplayName(text) + ": too large: more than 134,217,728 pixels";
    case TextProblem::kNone:
      break;
  }
  return DisplayName(text) + ": cannot be read";
}

// Says what of the palette a text reader should know; false when the palette cannot be read from.
bool CheckPalette(const ConversionSettings& settings, const TextPalette& palette) {
  auto symbol = [&](int entry) { return Quoted(settings.palette[static_cast<size_t>(entry)].Symbol); };
  if (palette.prefix) {
    const auto [shorter, longer] = *palette.prefix;
    Error("entry " + std::to_string(shorter + 1) + "'s symbol " + symbol(shorter) + " begins entry " +
          std::to_string(longer + 1) + "'s symbol " + symbol(longer) +
          ": a text could be read in more than one way, so none is rendered");
    return false;
  }
  for (const auto& [first, later] : palette.sameSymbol) {
    Error("warning: entries " + std::to_string(first + 1) + " and " + std::to_string(later + 1) +
          " have the same symbol " + symbol(first) + ": it is drawn in entry " + std::to_string(first + 1) +
          "'s colour " + Hex(palette.colors[first]));
  }
  for (const int entry : palette.emptySymbol) {
    Error("note: entry " + std::to_string(entry + 1) + " (" + Hex(palette.colors[entry]) +
          ") has an empty symbol: it cannot appear in a text");
  }
  return true;
}

bool IsNamed(const fs::path& path, const char* extension) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == extension;
}

// Reads the text file into bytes of code page 1251; false with the reason reported.
bool ReadTextBytes(const Options& options, const fs::path& path, std::string& bytes, PictureReport& report) {
  FileBytes file;
  std::string reason;
  if (!file.Open(path, reason)) {
    report.Fail(DisplayName(path) + ": cannot open: " + reason);
    return false;
  }
  const std::string_view read(reinterpret_cast<const char*>(file.data()), file.size());
  if (!options.utf8) {
    bytes.assign(read);
    return true;
  }
  const TextReadError error = Utf8TextToCp1251(read, bytes);
  if (error.problem == TextProblem::kNone) return true;
  report.Fail(TextProblemMessage(path, error));
  return false;
}

void RenderText(const Options& options, const TextPalette& palette, const fs::path& path,
                const fs::path& target, PictureReport& report) {
  TextGrid grid;
  {
    std::string bytes;
    if (!ReadTextBytes(options, path, bytes, report)) return;
    const TextReadError error = ReadText(bytes, palette, options.fill.has_value(), grid);
    if (error.problem != TextProblem::kNone) {
      report.Fail(TextProblemMessage(path, error));
      return;
    }
  }  // the text's memory goes back before the picture is made
  if (grid.filled > 0) {
    report.err +=
        ErrorLine(DisplayName(path) + ": " + std::to_string(grid.filled) +
                  (grid.filled == 1 ? " place" : " places") + " of no symbol painted " + Hex(*options.fill));
  }
  const uint32_t fill = options.fill.value_or(0);
  if (IsNamed(target, ".bmp")) {
    const FileBuffer file = EncodeBmp24(grid.width, grid.height, TextPictureRows(grid, palette, fill, true));
    grid = TextGrid();
    Destination(target).WriteWhole(file.Bytes(), report);
    return;
  }
  std::string file, reason;
  if (!EncodePng(grid.width, grid.height, TextPictureRows(grid, palette, fill, false), file, reason)) {
    report.Fail(DisplayName(path) + ": cannot make the picture: " + reason);
    return;
  }
  grid = TextGrid();
  Destination(target).WriteWhole(file, report);
}

// The character at `at` in double quotes, as the user reads it.
std::string CharacterAt(std::string_view text, size_t at, bool utf8) {
  size_t length = 1;
  if (utf8) {
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
      ++length;
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (length > 1 || c >= 0x80) return "\"" + ShownUtf8(std::string(text.substr(at, length))) + "\"";
  }
  return Quoted(text.substr(at, 1));
}

// The text a picture converts to, compared as it is made with a text file read as far as it goes: the
// first difference found ends the conversion, with its place (row and column from 1, in characters)
// and the characters on either side.
class ComparedWithText final : public TextSink {
 public:
  struct Difference {
    TextPlace place;
    bool textEnded = false;  // the file ends there
    std::string actual;      // the file's character there, as the user reads it
    std::string expected;    // the picture's
  };

  ComparedWithText(FileBytes& text, bool utf8) : text_(text), utf8_(utf8) {}

  bool Take(std::string_view chunk) override {
    read_.resize(chunk.size());
    const size_t got = text_.Read(compared_, chunk.size(), reinterpret_cast<uint8_t*>(read_.data()));
    const size_t same = static_cast<size_t>(
        std::mismatch(chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(got), read_.begin()).first -
        chunk.begin());
    Advance(chunk.substr(0, same));
    if (same == chunk.size()) {
      compared_ += same;
      return true;
    }
    // A chunk begins at a character, so the expected one starts within it.
    found_.emplace();
    found_->place = here_;
    found_->expected = CharacterAt(chunk, same, utf8_);
    found_->textEnded = same == got;
    if (!found_->textEnded) {
      const uint64_t at = compared_ + same;
      const uint64_t from = at >= 3 ? at - 3 : 0;
      std::string around(8, '\0');
      around.resize(text_.Read(from, around.size(), reinterpret_cast<uint8_t*>(around.data())));
      const size_t inside = static_cast<size_t>(at - from);
      found_->actual = CharacterAt(around, inside, utf8_);
      // The place of the character the byte belongs to, whose first byte was counted.
      if (utf8_ && (static_cast<unsigned char>(around[inside]) & 0xC0) == 0x80 && found_->place.column > 1)
        --found_->place.column;
    }
    compared_ += same;
    return false;
  }

  const Difference* Found() const { return found_ ? &*found_ : nullptr; }
  uint64_t Compared() const { return compared_; }
  TextPlace Here() const { return here_; }

 private:
  void Advance(std::string_view bytes) {
    for (const char c : bytes) {
      if (c == '\n') {
        ++here_.row;
        here_.column = 1;
      } else if (!utf8_ || (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++here_.column;
      }
    }
  }

  FileBytes& text_;
  const bool utf8_;
  std::string read_;
  uint64_t compared_ = 0;
  TextPlace here_{1, 1};
  std::optional<Difference> found_;
};

}  // namespace

int RenderTexts(const Options& options) {
  ConversionSettings settings;
  if (!LoadSettings(options, settings)) return 1;
  const TextPalette palette = MakeTextPalette(settings);
  if (!CheckPalette(settings, palette)) return 1;

  std::error_code ec;
  const bool outputIsFolder = options.output && fs::is_directory(*options.output, ec);
  if (options.pictures.size() > 1 && options.output && !outputIsFolder)
    return UsageError("with several texts, -o must name an existing folder");
  if (options.outputToStandard) return UsageError("--render writes picture files: -o - is not one");
  if (options.output && !outputIsFolder && !IsNamed(*options.output, ".png") &&
      !IsNamed(*options.output, ".bmp"))
    return UsageError("--render writes PNG or BMP: -o names a .png or .bmp file");
  std::set<fs::path> targets;
  for (const fs::path& text : options.pictures) {
    const fs::path target = TargetOf(options, outputIsFolder, text, ".png", Alone::kBeside);
    if (!targets.insert(fs::absolute(target, ec).lexically_normal()).second) {
      return UsageError("two texts would both be rendered to " + DisplayName(target) + ": nothing rendered");
    }
  }

  StopCleanlyOnInterrupt(options.pictures.size());
  bool ok = true;
  for (const fs::path& text : options.pictures) {
    PictureReport report;
    try {
      RenderText(options, palette, text, TargetOf(options, outputIsFolder, text, ".png", Alone::kBeside),
                 report);
    } catch (const std::exception& e) {  // no memory for the picture, mostly
      report.Fail(DisplayName(text) + ": cannot render: " + e.what());
    }
    std::fwrite(report.err.data(), 1, report.err.size(), stderr);
    ok = ok && report.ok;
    CountPictureDone();
  }
  return ok ? 0 : 1;
}

int VerifyText(const Options& options) {
  ConversionSettings settings;
  if (!LoadSettings(options, settings)) return kUnreadable;
  if (RefusedAsMisconfigured(settings, "converted")) return kUnreadable;
  const fs::path& textPath = options.pictures.front();
  PictureReport report;
  FileBytes text;
  std::string reason;
  if (!text.Open(textPath, reason, FileBytes::Reading::kAsNeeded)) {
    Error(DisplayName(textPath) + ": cannot open: " + reason);
    return kUnreadable;
  }
  ComparedWithText compared(text, options.utf8);
  bool converted = false;
  try {
    converted = PictureTextTo(options, settings, *options.verify, compared, report);
  } catch (const std::exception& e) {  // no memory, mostly
    report.Fail(DisplayName(*options.verify) + ": cannot convert: " + e.what());
  }
  if (!converted) {
    std::fwrite(report.err.data(), 1, report.err.size(), stderr);
    return kUnreadable;
  }
  const ComparedWithText::Difference* difference = compared.Found();
  if (difference == nullptr) {
    if (compared.Compared() == text.FileSize()) return 0;
    Error(Place(textPath, compared.Here()) + "the text goes on past the end of the text of " +
          DisplayName(*options.verify));
    return 1;
  }
  const std::string where = Place(textPath, difference->place);
  const std::string picture = DisplayName(*options.verify);
  if (difference->textEnded) {
    Error(where + "the text ends where the text of " + picture + " goes on with " + difference->expected);
  } else {
    Error(where + difference->actual + " where the text of " + picture + " has " + difference->expected);
  }
  return 1;
}

}  // namespace ty::tool
