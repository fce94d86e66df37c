// ty-convert: turns BMP and PNG pictures into text from the command line, with the settings of
// TY.ini, producing exactly the bytes the program's "Сохранить текст..." writes; makes a TY.ini
// from pictures' colours.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <cwctype>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/bmp_reader.h"
#include "core/code_page.h"
#include "core/conversion.h"
#include "core/make_settings.h"
#include "core/picture_colors.h"
#include "core/picture_source.h"
#include "tools/png/png_reader.h"
#include "tools/png/png_source.h"
#include "core/ini_text.h"
#include "core/settings_file.h"
#include "tools/ty-convert/files.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace ty::tool {
namespace {

constexpr char kVersion[] = "1.5.7.15";

constexpr char kUsage[] =
    "Usage: ty-convert [OPTION]... PICTURE...\n"
    "       ty-convert --make-settings [--symbols CHARS] [-s TY.ini] [-o OUT.ini] PICTURE...\n"
    "Turn BMP and PNG pictures into text with the palette, colour count and compression of TY.ini.\n"
    "\n"
    "  -s, --settings FILE  read the settings from FILE (default: TY.ini beside ty-convert,\n"
    "                       or the built-in defaults when there is none)\n"
    "  -o, --output PATH    with one picture: write the text to the file PATH;\n"
    "                       with several: write NAME.txt files into the folder PATH\n"
    "  -j, --jobs N         convert up to N pictures at the same time (default: the number\n"
    "                       of processors); the files, messages and exit status are the\n"
    "                       same as with -j 1, messages in the order of the pictures\n"
    "      --list-colors    list each picture's colours, most frequent first, with the\n"
    "                       palette entry each one maps to, instead of converting\n"
    "      --encoding ENC   the text's encoding: ansi (the default: code page 1251, the bytes\n"
    "                       the program saves) or utf-8 (CR LF kept)\n"
    "      --make-settings  write a TY.ini whose palette holds the pictures' colours, most\n"
    "                       frequent first, each with a symbol of its own (to standard output,\n"
    "                       or to the file -o names); with -s, that TY.ini is the starting\n"
    "                       point: its other keys stay and its colours keep their symbols\n"
    "      --symbols CHARS  with --make-settings: the symbols for new colours, in order\n"
    "                       (default: " "#.@+*=%-o:x..." ")\n"
    "      --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "With one picture and no -o the text goes to standard output; with several pictures each\n"
    "text goes next to its picture as NAME.txt. The text is the program's saved text file:\n"
    "bytes of code page 1251, rows joined by CR LF, a final CR LF.\n"
    "\n"
    "PNG pictures are read with the colours the file stores (no gamma or colour profile is\n"
    "applied); 16-bit samples keep their high byte; alpha is ignored, as the top byte of a\n"
    "32-bit BMP is. The program TY.exe itself reads BMP only.\n"
    "\n"
    "Exit status: 0 when every picture was converted, 1 when any failed, 2 on a usage error.\n";

struct Options {
  fs::path settings;
  bool settingsGiven = false;
  fs::path output;
  bool outputGiven = false;
  bool listColors = false;
  bool utf8 = false;  // --encoding utf-8
  bool makeSettings = false;
  bool symbolsGiven = false;
  fs::path symbols;  // --symbols, as given
  unsigned jobs = 0;  // 0: one per processor
  std::vector<fs::path> pictures;
};

// A message as the one line that goes to standard error.
std::string ErrorLine(const std::string& message) { return "ty-convert: " + message + "\n"; }

void Error(const std::string& message) {
  const std::string line = ErrorLine(message);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The number in "-j N": 1 or more (more than a few thousand threads helps nobody).
bool ParseJobs(const std::string& text, unsigned& jobs) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  jobs = static_cast<unsigned>(std::stoul(text));
  return jobs >= 1;
}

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
    } else if (arg == "-j" || arg == "--jobs" || arg.rfind("--jobs=", 0) == 0 ||
               (arg.rfind("-j", 0) == 0 && arg.size() > 2 && arg[2] != '-')) {
      std::string value;
      if (arg.rfind("--jobs=", 0) == 0) {
        value = arg.substr(7);
      } else if (arg.size() > 2 && arg[1] == 'j') {
        value = arg.substr(2);
      } else if (const fs::path* v = next()) {
        value = v->string();
      } else {
        return UsageError("option '" + arg + "' needs a number of pictures");
      }
      if (!ParseJobs(value, options.jobs)) {
        return UsageError("option '" + arg + "' needs a number of pictures from 1 to 9999, not '" + value + "'");
      }
    } else if (arg == "--list-colors") {
      options.listColors = true;
    } else if (arg == "--make-settings") {
      options.makeSettings = true;
    } else if (arg == "--symbols" || arg.rfind("--symbols=", 0) == 0) {
      if (arg.rfind("--symbols=", 0) == 0) {
        options.symbols = args[i].native().substr(10);
      } else if (const fs::path* v = next()) {
        options.symbols = *v;
      } else {
        return UsageError("option '" + arg + "' needs the symbols");
      }
      options.symbolsGiven = true;
    } else if (arg == "--encoding" || arg.rfind("--encoding=", 0) == 0) {
      std::string value;
      if (arg.rfind("--encoding=", 0) == 0) {
        value = arg.substr(11);
      } else if (const fs::path* v = next()) {
        value = v->string();
      } else {
        return UsageError("option '" + arg + "' needs ansi or utf-8");
      }
      if (value == "utf-8" || value == "UTF-8" || value == "utf8") {
        options.utf8 = true;
      } else if (value == "ansi" || value == "ANSI") {
        options.utf8 = false;
      } else {
        return UsageError("option '" + arg + "' needs ansi or utf-8, not '" + value + "'");
      }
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
  if (options.symbolsGiven && !options.makeSettings) return UsageError("--symbols goes with --make-settings");
  return -1;
}

// Text in the ANSI code page's bytes (what TY.ini and the saved text hold) as UTF-8.
std::string AnsiToUtf8(const std::string& bytes) {
#ifdef _WIN32
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  const int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
  return out;
#else
  return Cp1251ToUtf8(bytes);
#endif
}

// The symbols of --symbols as bytes of the ANSI code page; nothing when one of them has no byte there.
std::optional<std::string> SymbolBytes(const fs::path& given) {
#ifdef _WIN32
  const std::wstring& wide = given.native();
  if (wide.empty()) return std::string();
  BOOL lost = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, &lost);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, &lost);
  if (lost) return std::nullopt;
  return out;
#else
  return Utf8ToCp1251(given.native());
#endif
}

bool LoadSettings(const Options& options, ConversionSettings& settings) {
  settings = DefaultSettings();
  fs::path path = options.settings;
  if (!options.settingsGiven) {
    path = ExecutableFolder() / kSettingsFileName;
    std::error_code ec;
    if (!fs::exists(path, ec)) return true;  // no TY.ini: the defaults
  }
  FileBytes bytes;
  std::string reason;
  if (!bytes.Open(path, reason)) {
    Error(DisplayName(path) + ": cannot read the settings: " + reason);
    return false;
  }
  IniText document = IniText::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  IniTextProfile profile(document);
  AppOptions ignored;
  ReadSettings(profile, ignored, settings);
  return true;
}

// A symbol as it can be shown anywhere: printable ASCII as it is, other bytes as \xNN; with
// --encoding utf-8, the characters themselves (control bytes still escaped).
std::string Visible(const std::string& symbol, bool utf8) {
  std::string out = "\"";
  if (utf8) {
    std::string escaped;
    for (unsigned char c : symbol) {
      if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        escaped += hex;
      } else {
        escaped += AnsiToUtf8(std::string(1, static_cast<char>(c)));
      }
    }
    return out + escaped + "\"";
  }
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

// What one picture gives: its listing (with --list-colors) and its error lines.
struct PictureReport {
  std::string out;
  std::string err;
  bool ok = true;

  void Fail(const std::string& message) {
    err += ErrorLine(message);
    ok = false;
  }
};

bool OpenPicture(const fs::path& path, FileBytes& bytes, PictureReport& report) {
  std::string reason;
  if (bytes.Open(path, reason)) return true;
  report.Fail(DisplayName(path) + ": cannot open: " + reason);
  return false;
}

void FailUnread(const fs::path& path, const FileBytes& bytes, PictureError error, PictureReport& report) {
  report.Fail(DisplayName(path) +
              (LooksLikePng(bytes.data(), bytes.size()) ? ": not a PNG picture" : ": not a BMP picture") +
              " ty-convert reads (" + std::string(PictureErrorName(error)) + ")");
}

// The file's picture as a conversion reads it, PNG or BMP as its first bytes say, with its header
// read; nothing when that is refused.
std::unique_ptr<PictureSource> OpenSource(const fs::path& path, const FileBytes& bytes, PictureReport& report) {
  auto open = [&](auto source) -> std::unique_ptr<PictureSource> {
    const PictureError error = source->Open(bytes.data(), bytes.size());
    if (error == PictureError::kNone) return source;
    FailUnread(path, bytes, error, report);
    return nullptr;
  };
  if (LooksLikePng(bytes.data(), bytes.size())) return open(std::make_unique<PngSource>());
  return open(std::make_unique<BmpSource>());
}

bool DecodePicture(const fs::path& path, const FileBytes& bytes, Image& picture, PictureReport& report) {
  const std::unique_ptr<PictureSource> source = OpenSource(path, bytes, report);
  if (!source) return false;
  const PictureError error = source->ReadWhole(picture);
  if (error == PictureError::kNone && !picture.Empty()) return true;
  FailUnread(path, bytes, error, report);
  return false;
}

bool ReadPicture(const fs::path& path, Image& picture, PictureReport& report) {
  FileBytes bytes;
  return OpenPicture(path, bytes, report) && DecodePicture(path, bytes, picture, report);
}

template <typename... Args>
void AppendFormatted(std::string& out, const char* format, Args... args) {
  char line[512];
  const int n = std::snprintf(line, sizeof line, format, args...);
  if (n > 0) out.append(line, std::min(static_cast<size_t>(n), sizeof line - 1));
}

void ListColors(const fs::path& path, const Image& picture, const ConversionSettings& settings, bool utf8,
                std::string& out) {
  const std::vector<ColorUse> uses = CountColors(picture);
  out += DisplayName(path);
  AppendFormatted(out, ": %d x %d, %zu colours\n", picture.width, picture.height, uses.size());
  AppendFormatted(out, "%12s  %-7s  %-11s  %-9s  %s\n", "pixels", "colour", "R,G,B", "TY.ini", "maps to");
  for (const ColorUse& use : uses) {
    const unsigned r = use.color & 0xFF, g = (use.color >> 8) & 0xFF, b = (use.color >> 16) & 0xFF;
    char rgb[16];
    std::snprintf(rgb, sizeof rgb, "%u,%u,%u", r, g, b);
    const int entry = MatchingEntry(use.color, settings);
    std::string mapsTo = "unmatched";
    if (entry >= 0) {
      mapsTo = "entry " + std::to_string(entry + 1) + " " +
               Visible(settings.palette[static_cast<size_t>(entry)].Symbol, utf8);
    }
    AppendFormatted(out, "%12llu  #%02X%02X%02X  %-11s  %-9u  ", static_cast<unsigned long long>(use.pixels), r, g, b,
                    rgb, use.color);
    out += mapsTo;
    out += '\n';
  }
}

struct Batch {
  const Options& options;
  const ConversionSettings& settings;
  bool outputIsFolder = false;
};

// Where a picture's text goes; empty: standard output.
fs::path TargetOf(const Batch& batch, const fs::path& picture) {
  const Options& options = batch.options;
  if (options.outputGiven) {
    return batch.outputIsFolder ? options.output / picture.stem().concat(".txt") : options.output;
  }
  if (options.pictures.size() > 1) return fs::path(picture).replace_extension(".txt");
  return fs::path();
}

// A file name as a key that two names of one file share (as far as the name tells).
// `current` is the current folder (asked for once: a batch has many names).
fs::path::string_type FileKey(const fs::path& path, const fs::path& current) {
  std::error_code ec;
  const bool relative = !path.has_root_name() && !path.has_root_directory();
  const fs::path full = relative && !current.empty() ? current / path : fs::absolute(path, ec);
  fs::path::string_type key = (ec ? path : full).lexically_normal().native();
#ifdef _WIN32
  for (wchar_t& c : key) c = static_cast<wchar_t>(towlower(c));  // names differing in case are one file
#endif
  return key;
}

// One picture from its file to its text file (or standard output, or its listing).
void ProcessPicture(const Batch& batch, const fs::path& path, PictureReport& report) {
  std::string bytes;
  {
    FileBytes file;
    if (!OpenPicture(path, file, report)) return;
    if (batch.options.listColors) {
      Image picture;
      if (DecodePicture(path, file, picture, report)) {
        ListColors(path, picture, batch.settings, batch.options.utf8, report.out);
      }
      return;
    }
    // The conversion reads the picture in bands where it can (a BMP picture is converted as it is
    // decoded), otherwise whole.
    const std::unique_ptr<PictureSource> source = OpenSource(path, file, report);
    if (!source) return;
    const PictureError error = ConvertToSavedText(batch.settings, *source, bytes);
    if (error != PictureError::kNone) {
      FailUnread(path, file, error, report);
      return;
    }
  }  // the picture's memory goes back before the text is written
  if (batch.options.utf8) bytes = AnsiToUtf8(bytes);

  const fs::path target = TargetOf(batch, path);
  if (target.empty()) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
      report.Fail("cannot write to standard output");
    }
    return;
  }
  std::string reason;
  if (!WriteFileReplacing(target, bytes, reason)) report.Fail(DisplayName(target) + ": cannot write: " + reason);
}

// Puts the reports out in the order of the pictures, whatever order they are finished in: each
// output and each error line with one call under one lock, so lines of different pictures never
// mix. A report of error lines only waits in memory for the ones before it; a worker with a
// listing waits for its turn instead, so that no more than one listing per worker is held.
class ReportsInOrder {
 public:
  explicit ReportsInOrder(size_t count) : waiting_(count) {}

  void Deliver(size_t index, PictureReport report) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!report.out.empty()) turn_.wait(lock, [&] { return next_ == index; });
    if (!report.ok) allGood_ = false;
    waiting_[index] = std::move(report);
    const size_t before = next_;
    for (; next_ < waiting_.size() && waiting_[next_]; ++next_) {
      PutOut(*waiting_[next_]);
      waiting_[next_].reset();
    }
    if (next_ != before) turn_.notify_all();
  }

  bool AllGood() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return allGood_;
  }

 private:
  static void PutOut(const PictureReport& report) {
    if (!report.out.empty()) {
      std::fwrite(report.out.data(), 1, report.out.size(), stdout);
      std::fflush(stdout);
    }
    for (size_t start = 0; start < report.err.size();) {
      const size_t end = std::min(report.err.find('\n', start), report.err.size() - 1) + 1;
      std::fwrite(report.err.data() + start, 1, end - start, stderr);
      start = end;
    }
  }

  std::mutex mutex_;
  std::condition_variable turn_;
  std::vector<std::optional<PictureReport>> waiting_;
  size_t next_ = 0;
  bool allGood_ = true;
};

// The pictures in units of work that are done one after the other, each unit by one worker in
// the order of its pictures. Pictures whose texts go to one file form one unit, so that the file
// ends up as one picture at a time leaves it (the last text that could be written). A text that
// would go over one of the pictures makes the whole batch one unit: then the order of everything
// matters.
std::vector<std::vector<size_t>> UnitsOfWork(const Batch& batch) {
  const std::vector<fs::path>& pictures = batch.options.pictures;
  std::vector<std::vector<size_t>> units;
  if (batch.options.listColors) {
    for (size_t i = 0; i < pictures.size(); ++i) units.push_back({i});
    return units;
  }
  std::map<fs::path::string_type, size_t> unitOfTarget;
  std::set<fs::path::string_type> pictureKeys;
  std::error_code ec;
  const fs::path current = fs::current_path(ec);
  for (const fs::path& picture : pictures) pictureKeys.insert(FileKey(picture, current));
  for (size_t i = 0; i < pictures.size(); ++i) {
    const fs::path::string_type target = FileKey(TargetOf(batch, pictures[i]), current);
    if (pictureKeys.count(target) != 0) {
      units.assign(1, std::vector<size_t>(pictures.size()));
      for (size_t k = 0; k < pictures.size(); ++k) units[0][k] = k;
      return units;
    }
    const auto [found, added] = unitOfTarget.emplace(target, units.size());
    if (added) units.emplace_back();
    units[found->second].push_back(i);
  }
  return units;
}

// Converts the pictures with up to `jobs` at the same time: each worker takes the next unit of
// work not yet taken and converts one picture at a time, so no more than `jobs` pictures are in
// memory at once.
bool ProcessAll(const Batch& batch, unsigned jobs) {
  const std::vector<fs::path>& pictures = batch.options.pictures;
  const std::vector<std::vector<size_t>> units =
      pictures.size() > 1 && jobs > 1 ? UnitsOfWork(batch) : std::vector<std::vector<size_t>>();
  ReportsInOrder reports(pictures.size());
  auto convert = [&](size_t i) {
    PictureReport report;
    try {
      ProcessPicture(batch, pictures[i], report);
    } catch (const std::exception& e) {  // no memory for the text, mostly
      report.Fail(DisplayName(pictures[i]) + ": cannot convert: " + e.what());
    }
    reports.Deliver(i, std::move(report));
  };
  if (units.size() <= 1) {  // one at a time
    for (size_t i = 0; i < pictures.size(); ++i) convert(i);
    return reports.AllGood();
  }
  std::atomic<size_t> nextUnit{0};
  auto work = [&] {
    for (size_t u; (u = nextUnit.fetch_add(1)) < units.size();) {
      for (const size_t i : units[u]) convert(i);
    }
  };
  std::vector<std::thread> workers;
  const size_t wanted = std::min<size_t>(jobs, units.size());
  for (size_t k = 1; k < wanted; ++k) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the system gives no more threads: the ones there are do the work
    }
  }
  work();
  for (std::thread& worker : workers) worker.join();
  return reports.AllGood();
}

unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

// --make-settings: every picture's colours counted together, then TY.ini.
int MakeSettingsFile(const Options& options) {
  std::optional<std::string> symbols = std::string();
  if (options.symbolsGiven) {
    symbols = SymbolBytes(options.symbols);
    if (!symbols) {
      Error("--symbols holds a character the ANSI code page (1251) cannot hold: nothing written");
      return 1;
    }
  }
  std::string start;
  if (options.settingsGiven) {
    FileBytes bytes;
    std::string reason;
    if (!bytes.Open(options.settings, reason)) {
      Error(DisplayName(options.settings) + ": cannot read the settings: " + reason);
      return 1;
    }
    start.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  std::vector<std::vector<ColorUse>> counts;
  bool allRead = true;
  for (const fs::path& path : options.pictures) {
    PictureReport report;
    Image picture;
    if (ReadPicture(path, picture, report)) {
      counts.push_back(CountColors(picture));
    } else {
      std::fwrite(report.err.data(), 1, report.err.size(), stderr);
      allRead = false;
    }
  }
  if (!allRead) {
    Error("not every picture could be read: nothing written");
    return 1;
  }
  const MadeSettings made = MakeSettings(MergeColorCounts(counts), options.settingsGiven ? &start : nullptr, *symbols);
  if (!made.error.empty()) {
    Error(made.error + "\nnothing written");
    return 1;
  }
  if (!options.outputGiven) {
    return std::fwrite(made.iniText.data(), 1, made.iniText.size(), stdout) == made.iniText.size() &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
  }
  std::string reason;
  if (!WriteFileReplacing(options.output, made.iniText, reason)) {
    Error(DisplayName(options.output) + ": cannot write: " + reason);
    return 1;
  }
  return 0;
}

int Run(const std::vector<fs::path>& args) {
  Options options;
  if (const int status = ParseArguments(args, options); status >= 0) return status;
  if (options.makeSettings) return MakeSettingsFile(options);
  ConversionSettings settings;
  if (!LoadSettings(options, settings)) return 1;

  std::error_code ec;
  const bool outputIsFolder = options.outputGiven && fs::is_directory(options.output, ec);
  if (!options.listColors && options.pictures.size() > 1 && options.outputGiven && !outputIsFolder) {
    return UsageError("with several pictures, -o must name an existing folder");
  }
  if (!options.listColors && Conversion(settings).Misconfigured()) {
    Error("the settings switch compression on without a direction (Rar=1, Hor=0, Ver=0): nothing converted");
    return 1;
  }
  const Batch batch{options, settings, outputIsFolder};
  return ProcessAll(batch, options.jobs != 0 ? options.jobs : DefaultJobs()) ? 0 : 1;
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
