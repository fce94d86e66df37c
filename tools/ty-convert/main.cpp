// ty-convert: turns BMP pictures into text from the command line, with the settings of TY.ini,
// producing exactly the bytes the program's "Сохранить текст..." writes.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/batch_convert.h"
#include "core/bmp_reader.h"
#include "core/ini_text.h"
#include "core/settings_file.h"
#include "core/text_output.h"
#include "tools/ty-convert/files.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace fs = std::filesystem;

namespace ty::tool {
namespace {

constexpr char kVersion[] = "1.5.7.15";

constexpr char kUsage[] =
    "Usage: ty-convert [OPTION]... PICTURE.bmp...\n"
    "Turn BMP pictures into text with the palette, colour count and compression of TY.ini.\n"
    "\n"
    "  -s, --settings FILE  read the settings from FILE (default: TY.ini beside ty-convert,\n"
    "                       or the built-in defaults when there is none)\n"
    "  -o, --output PATH    with one picture: write the text to the file PATH;\n"
    "                       with several: write NAME.txt files into the folder PATH\n"
    "      --list-colors    list each picture's colours, most frequent first, with the\n"
    "                       palette entry each one maps to, instead of converting\n"
    "      --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "With one picture and no -o the text goes to standard output; with several pictures each\n"
    "text goes next to its picture as NAME.txt. The text is the program's saved text file:\n"
    "bytes of code page 1251, rows joined by CR LF, a final CR LF.\n"
    "\n"
    "Exit status: 0 when every picture was converted, 1 when any failed, 2 on a usage error.\n";

struct Options {
  fs::path settings;
  bool settingsGiven = false;
  fs::path output;
  bool outputGiven = false;
  bool listColors = false;
  std::vector<fs::path> pictures;
};

void Error(const std::string& message) { std::fprintf(stderr, "ty-convert: %s\n", message.c_str()); }

int UsageError(const std::string& message) {
  Error(message);
  std::fprintf(stderr, "Try 'ty-convert --help' for more information.\n");
  return 2;
}

// Parses the arguments; returns -1 to go on, otherwise the exit status.
int ParseArguments(const std::vector<fs::path>& args, Options& options) {
  bool onlyPictures = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string arg = args[i].string();
    auto next = [&]() -> const fs::path* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    if (onlyPictures || arg.empty() || arg[0] != '-' || arg == "-") {
      options.pictures.push_back(args[i]);
    } else if (arg == "--") {
      onlyPictures = true;
    } else if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("ty-convert %s\n", kVersion);
      return 0;
    } else if (arg == "--list-colors") {
      options.listColors = true;
    } else if (arg == "-s" || arg == "--settings" || arg.rfind("--settings=", 0) == 0) {
      if (arg.rfind("--settings=", 0) == 0) {
        options.settings = fs::path(arg.substr(11));
      } else if (const fs::path* v = next()) {
        options.settings = *v;
      } else {
        return UsageError("option '" + arg + "' needs a file");
      }
      options.settingsGiven = true;
    } else if (arg == "-o" || arg == "--output" || arg.rfind("--output=", 0) == 0) {
      if (arg.rfind("--output=", 0) == 0) {
        options.output = fs::path(arg.substr(9));
      } else if (const fs::path* v = next()) {
        options.output = *v;
      } else {
        return UsageError("option '" + arg + "' needs a path");
      }
      options.outputGiven = true;
    } else {
      return UsageError("unknown option '" + arg + "'");
    }
  }
  if (options.pictures.empty()) return UsageError("no picture given");
  return -1;
}

bool LoadSettings(const Options& options, ConversionSettings& settings) {
  settings = DefaultSettings();
  fs::path path = options.settings;
  if (!options.settingsGiven) {
    path = ExecutableFolder() / kSettingsFileName;
    std::error_code ec;
    if (!fs::exists(path, ec)) return true;  // no TY.ini: the defaults
  }
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadWholeFile(path, bytes, reason)) {
    Error(DisplayName(path) + ": cannot read the settings: " + reason);
    return false;
  }
  IniText document = IniText::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  IniTextProfile profile(document);
  AppOptions ignored;
  ReadSettings(profile, ignored, settings);
  return true;
}

// A symbol as it can be shown anywhere: printable ASCII as it is, other bytes as \xNN.
std::string Visible(const std::string& symbol) {
  std::string out = "\"";
  for (unsigned char c : symbol) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out + "\"";
}

bool ReadPicture(const fs::path& path, Image& picture) {
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadWholeFile(path, bytes, reason)) {
    Error(DisplayName(path) + ": cannot open: " + reason);
    return false;
  }
  BmpReadResult read = ReadBmp(bytes.data(), bytes.size());
  if (!read.ok() || read.image.Empty()) {
    Error(DisplayName(path) + ": not a BMP picture ty-convert reads (" + std::string(BmpErrorName(read.error)) + ")");
    return false;
  }
  picture = std::move(read.image);
  return true;
}

void ListColors(const fs::path& path, const Image& picture, const ConversionSettings& settings) {
  const std::vector<ColorUse> uses = CountColors(picture);
  std::printf("%s: %d x %d, %zu colours\n", DisplayName(path).c_str(), picture.width, picture.height, uses.size());
  std::printf("%12s  %-7s  %-11s  %-9s  %s\n", "pixels", "colour", "R,G,B", "TY.ini", "maps to");
  for (const ColorUse& use : uses) {
    const unsigned r = use.color & 0xFF, g = (use.color >> 8) & 0xFF, b = (use.color >> 16) & 0xFF;
    char rgb[16];
    std::snprintf(rgb, sizeof rgb, "%u,%u,%u", r, g, b);
    const int entry = MatchingEntry(use.color, settings);
    std::string mapsTo = "unmatched";
    if (entry >= 0) {
      mapsTo = "entry " + std::to_string(entry + 1) + " " + Visible(settings.palette[static_cast<size_t>(entry)].Symbol);
    }
    std::printf("%12llu  #%02X%02X%02X  %-11s  %-9u  %s\n", static_cast<unsigned long long>(use.pixels), r, g, b,
                rgb, use.color, mapsTo.c_str());
  }
}

int Run(const std::vector<fs::path>& args) {
  Options options;
  if (const int status = ParseArguments(args, options); status >= 0) return status;
  ConversionSettings settings;
  if (!LoadSettings(options, settings)) return 1;

  std::error_code ec;
  const bool outputIsFolder = options.outputGiven && fs::is_directory(options.output, ec);
  if (!options.listColors && options.pictures.size() > 1 && options.outputGiven && !outputIsFolder) {
    return UsageError("with several pictures, -o must name an existing folder");
  }
  if (!options.listColors && CompressionMisconfigured(settings.compression)) {
    Error("the settings switch compression on without a direction (Rar=1, Hor=0, Ver=0): nothing converted");
    return 1;
  }

  bool allGood = true;
  for (const fs::path& path : options.pictures) {
    Image picture;
    if (!ReadPicture(path, picture)) {
      allGood = false;
      continue;
    }
    if (options.listColors) {
      ListColors(path, picture, settings);
      continue;
    }
    std::string text;
    ConvertPicture(picture, settings, text);
    const std::string bytes = SavedTextBytes(text);

    fs::path target;
    if (options.outputGiven) {
      target = outputIsFolder ? options.output / path.stem().concat(".txt") : options.output;
    } else if (options.pictures.size() > 1) {
      target = fs::path(path).replace_extension(".txt");
    }
    if (target.empty()) {
      if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
        Error("cannot write to standard output");
        allGood = false;
      }
      continue;
    }
    std::string reason;
    if (!WriteFileReplacing(target, bytes, reason)) {
      Error(DisplayName(target) + ": cannot write: " + reason);
      allGood = false;
    }
  }
  return allGood ? 0 : 1;
}

}  // namespace
}  // namespace ty::tool

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  // The text is bytes; the console must not turn LF into CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<fs::path> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ty::tool::Run(args);
}
#else
int main(int argc, char** argv) {
  std::vector<fs::path> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ty::tool::Run(args);
}
#endif
