#include "tools/ty-convert/options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/chart_svg.h"
#include "core/image.h"
#include "core/settings_model.h"
#include "tools/ty-convert/export_palette_file.h"
#include "tools/ty-convert/messages.h"
#include "ty/version.h"

namespace fs = std::filesystem;

namespace ty::tool {
namespace {

constexpr char kVersion[] = TY_VERSION_TEXT;

constexpr char kUsage[] =
    "Usage: ty-convert [OPTION]... PICTURE...\n"
    "       ty-convert [OPTION]... - < PICTURE > TEXT\n"
    "       ty-convert --make-settings [--merge D] [--max-colors N] [--symbols CHARS] [-s TY.ini]\n"
    "                  [-o OUT.ini] PICTURE...\n"
    "       ty-convert --make-settings --palette FILE [--symbols CHARS | --symbols-from-names]\n"
    "                  [--max-colors N] [-s TY.ini] [-o OUT.ini]\n"
    "       ty-convert --export-palette FORMAT [-s TY.ini] [-o FILE]\n"
    "       ty-convert --chart [--cell PX] [-s TY.ini] [-o CHART.svg] PICTURE...\n"
    "       ty-convert --render [--fill #RRGGBB] [-s TY.ini] [-o PICTURE.png|.bmp] TEXT...\n"
    "       ty-convert --verify PICTURE [-s TY.ini] TEXT\n"
    "Turn BMP and PNG pictures into text with the palette, colour count and compression of TY.ini.\n"
    "\n"
    "  -s, --settings FILE  read the settings from FILE (default: "
#ifdef _WIN32
    "TY.ini beside ty-convert,\n"
    "                       or the built-in defaults when there is none)\n"
#else
    "the first there is of\n"
    "                       $XDG_CONFIG_HOME/tessary/TY.ini (else ~/.config/tessary/TY.ini)\n"
    "                       and TY.ini beside ty-convert, else the built-in defaults)\n"
#endif
    "  -o, --output PATH    with one picture: write the text to the file PATH;\n"
    "                       with several: write NAME.txt (.csv, .json) files into the\n"
    "                       folder PATH;\n"
    "                       -o - writes the one picture's text to standard output;\n"
    "                       pictures whose texts would go to one file are refused\n"
    "  -                    as the only picture: read it (BMP or PNG) from standard input\n"
    "  -j, --jobs N         convert up to N pictures at the same time (default: the number\n"
    "                       of processors); the files, messages and exit status are the\n"
    "                       same as with -j 1, messages in the order of the pictures\n"
    "      --list-colors    list each picture's colours, most frequent first, with the\n"
    "                       palette entry each one maps to, instead of converting\n"
    "      --encoding ENC   the text's encoding: ansi (the default: code page 1251, the bytes\n"
    "                       the program saves) or utf-8 (CR LF kept)\n"
    "      --format FORMAT  what each picture becomes: text (the default), csv (one field a\n"
    "                       pixel holding its symbol, a record a row; RFC 4180 quoting, CR LF)\n"
    "                       or json ({\"width\", \"height\", \"rows\": [[symbol, ...], ...],\n"
    "                       \"key\": [{\"symbol\", \"color\", \"count\"}, ...]}, the key listing\n"
    "                       the entries used, in palette order); a pixel that matches no entry\n"
    "                       is an empty field in csv and null in json. csv and json are always\n"
    "                       UTF-8 without a byte-order mark (--encoding ansi is refused), and\n"
    "                       their files are named NAME.csv and NAME.json\n"
    "      --make-settings  write a TY.ini whose palette holds the pictures' colours, most\n"
    "                       frequent first, each with a symbol of its own (to standard output,\n"
    "                       or to the file -o names); with -s, that TY.ini is the starting\n"
    "                       point: its other keys stay and its colours keep their symbols\n"
    "      --palette FILE   with --make-settings, instead of pictures: the colours of the palette\n"
    "                       file FILE, in its order, each once: a GIMP palette (.gpl), a list\n"
    "                       of RRGGBB or #RRGGBB (.hex), JASC-PAL or RIFF (.pal) or Paint.NET\n"
    "                       (AARRGGBB, alpha ignored); with --max-colors N its first N colours\n"
    "      --symbols-from-names  with --palette: each colour's name in the GIMP palette is its\n"
    "                       symbol (a name in double quotes is taken without them)\n"
    "      --symbols CHARS  with --make-settings: the symbols for new colours, in order\n"
    "                       (default: "
    "#.@+*=%-o:x..."
    ")\n"
    "      --match MODE     how a pixel finds its palette entry: exact (the default: the first\n"
    "                       entry of its very colour, as the program matches; the only way\n"
    "                       that gives the bytes the program saves) or nearest (that entry,\n"
    "                       else the entry of the nearest colour, the first of equally near)\n"
    "      --max-distance D with --match nearest: a pixel farther than D from every entry\n"
    "                       matches none; D in the units of the metric\n"
    "      --unmatched FILE write the pixels that match no entry into the CSV file FILE, one\n"
    "                       row each: picture,x,y,color,nearest_entry,nearest_symbol,\n"
    "                       nearest_color,distance (every picture's rows in picture order;\n"
    "                       UTF-8, CR LF; written whole when every picture is done)\n"
    "      --strict         a picture with any pixel that matches no entry is not converted:\n"
    "                       its text is not written, it is named with the count and the first\n"
    "                       of those pixels, and the exit status is 1; the others go on\n"
    "      --merge D        with --make-settings: going through the colours most frequent\n"
    "                       first, a colour within the distance D (in the units of --metric)\n"
    "                       of a colour already kept joins the nearest one (its pixels are\n"
    "                       counted into it), so that the shades of anti-aliased edges join\n"
    "                       the colours they lie between; a colour joins only a kept colour,\n"
    "                       never one that joined another\n"
    "      --max-colors N   with --make-settings: keep only the N (2 to 50) most frequent\n"
    "                       colours, counting what joined them; with -s, the start file's\n"
    "                       colours stay first, in their order, and count toward N\n"
    "      --metric M       how far apart colours are, for --match nearest, --max-distance,\n"
    "                       --merge and the nearest entries reported: oklab (the default:\n"
    "                       OKLab distance times 100, so that lightness runs from 0 to 100),\n"
    "                       ciede2000 (the CIEDE2000 difference of CIE L*a*b*, D65 white),\n"
    "                       or rgb (straight-line distance of the 0-255 channels, up to 441.7);\n"
    "                       a distance D is given in the chosen metric's units\n"
    "      --export-palette FORMAT\n"
    "                       write the palette of the settings as a pixel editor's palette\n"
    "                       file instead of converting: the entries in use (as many as the\n"
    "                       colour count), in their order, to standard output or to the\n"
    "                       file -o names. FORMAT: gpl (GIMP, UTF-8; each colour is named\n"
    "                       by its symbol, in double quotes when it is empty, starts or ends\n"
    "                       with a blank or a double quote), hex (RRGGBB lines, as Lospec\n"
    "                       lists them), pal (JASC-PAL) or paintnet (Paint.NET)\n"
    "      --chart          draw a chart of each picture instead of converting it: an SVG\n"
    "                       (UTF-8; it opens in a browser and scales to the page when\n"
    "                       printed) with a square cell per pixel of the working picture in\n"
    "                       its entry's colour and with its symbol (in black or white,\n"
    "                       whichever stands out more), a white cell with a red cross for a\n"
    "                       pixel of no entry, grid lines bolder every 10 cells, rows and\n"
    "                       columns numbered from 1, and under it a key: each entry used,\n"
    "                       with its symbol, colour, pixels and share. Written to the file\n"
    "                       -o names (into the folder -o names as NAME.svg; -o - to standard\n"
    "                       output), else beside the picture as NAME.svg. --match,\n"
    "                       --max-distance and the settings' shrinking apply as for the\n"
    "                       text; at most 2048 x 2048 cells\n"
    "      --cell PX        with --chart: the side of a cell in pixels, 4 to 256 (default 16)\n"
    "      --render         make each TEXT back into a picture instead of converting: every\n"
    "                       symbol becomes one pixel of its entry's colour (rows end at CR LF\n"
    "                       or LF; at each place the longest symbol of the palette's entries\n"
    "                       in use is read). -o names the picture (.png or .bmp: PNG, 8-bit\n"
    "                       RGB, zlib level 6 with no row filter on Linux; BMP, 24-bit as\n"
    "                       TY.exe reads it), or with several texts a folder for NAME.png\n"
    "                       files; without -o, NAME.png beside each text. A palette in which\n"
    "                       one symbol begins another is refused; of two entries with one\n"
    "                       symbol the first is drawn. A character that is no symbol, or a\n"
    "                       row of another length than the first, is an error (TEXT:ROW:\n"
    "                       COLUMN, counted from 1 in characters) and nothing is written\n"
    "                       for that text\n"
    "      --fill #RRGGBB   with --render: paint the places of no symbol, and the ends of rows\n"
    "                       shorter than the longest, in this colour, and say how many (the\n"
    "                       # may be left out: a shell reads it as a comment unless quoted)\n"
    "      --verify PICTURE check that converting PICTURE (with -s, --match, --metric,\n"
    "                       --max-distance and --encoding as given) gives exactly the bytes\n"
    "                       of TEXT: exit status 0 when it does, 1 with the first differing\n"
    "                       row and column (from 1) when it does not, 2 on a usage error,\n"
    "                       3 when a file cannot be read or used\n"
    "      --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "A value may also be attached: -sFILE, -oPATH, -jN, --settings=FILE, --encoding=utf-8.\n"
    "\n"
    "With one picture and no -o the text goes to standard output; with several pictures each\n"
    "text goes next to its picture as NAME.txt (NAME.csv, NAME.json with --format). With\n"
    "exact matching (the default) the text is the program's saved text file: bytes of code\n"
    "page 1251, rows joined by CR LF, a final CR LF; --match nearest may give text that the\n"
    "program would not make of the picture.\n"
    "\n"
    "x and y count from 0 at the top left of the working picture: the picture as read, or\n"
    "as the settings shrink it. Colours are written #RRGGBB, palette entries by number from 1.\n"
    "\n"
    "Example: a map as text, edited, and made back into its picture:\n"
    "  ty-convert --make-settings -o TY.ini map.png\n"
    "  ty-convert -s TY.ini -o map.txt map.png\n"
    "  ty-convert --render -s TY.ini -o map-edited.png map.txt\n"
    "  ty-convert --verify map-edited.png -s TY.ini map.txt\n"
    "\n"
    "Example: find the stray pixels of an anti-aliased map, then match each to the nearest\n"
    "palette colour, refusing any farther than 10 from all of them:\n"
    "  ty-convert -s TY.ini --unmatched stray.csv map.png > map.txt\n"
    "  ty-convert -s TY.ini --match nearest --max-distance 10 --strict map.png > map.txt\n"
    "\n"
    "PNG pictures are read with the colours the file stores (no gamma or colour profile is\n"
    "applied); 16-bit samples keep their high byte; alpha is ignored, as the top byte of a\n"
    "32-bit BMP is. The program TY.exe itself reads BMP only.\n"
    "\n"
    "Exit status: 0 when every picture was converted, 1 when any failed, 2 on a usage error.\n"
    "\n"
    "A text file is written whole or not at all: beside the file first, then put in its place,\n"
    "so that an error or an interrupt (Ctrl+C) leaves the old file as it was and no temporary\n"
    "file. A symbolic link keeps pointing to the file it leads to, which is the one replaced;\n"
    "a replaced file keeps its permissions (and its owner where that may be set). The other\n"
    "names of a hard-linked file keep the old text. A device or a pipe (/dev/null, a FIFO;\n"
    "NUL on Windows) is written in place.\n"
    "\n"
    "Sizes: TY.exe takes pictures of up to 2^27 pixels (e.g. 16384 x 8192); ty-convert takes a\n"
    "picture of any size its format allows, bounded by the disk for the text: a BMP file's rows\n"
    "(run-length ones too) are read, shrunk, matched and written a band at a time, and a PNG\n"
    "file's a row at a time, in a few MiB of memory whatever the picture; so for --list-colors,\n"
    "--make-settings, --verify and the files of --format csv and json. Run-length rows are\n"
    "first followed through the file once, noting where each row begins (16 bytes a row, at\n"
    "most 4 MiB). On Windows a PNG's rows come from the Windows Imaging Component, whose decoder\n"
    "may hold the picture in its own format, 1 to 64 bits a pixel (under 4 GiB). A picture\n"
    "piped in on standard input is first kept in a temporary file that goes with the process\n"
    "($TMPDIR, else /tmp; %TMP% on Windows) and read from there. Held whole instead: an\n"
    "interlaced PNG (up to 2^27 pixels), a text for --render (up to 2^27 symbols),\n"
    "--chart (up to 2048 x 2048 cells), and with --strict the text that goes to standard output.\n"
    "A text that does not fit the disk is refused when the write fails, with the system's\n"
    "reason, and nothing is left behind.\n";

template <std::optional<fs::path> Options::*kValue>
bool Keep(Options& options, const fs::path& value) {
  options.*kValue = value;
  return true;
}

template <bool Options::*kFlag>
bool SwitchOn(Options& options, const fs::path&) {
  options.*kFlag = true;
  return true;
}

bool SetOutput(Options& options, const fs::path& value) {
  options.outputToStandard = IsStandardStream(value);
  if (options.outputToStandard) {
    options.output.reset();  // what writes its text to standard output without -o writes there
  } else {
    options.output = value;
  }
  return true;
}

// The number in "-j N": 1 or more (more than a few thousand threads helps nobody).
bool SetJobs(Options& options, const fs::path& value) {
  const std::string text = value.string();
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  options.jobs = static_cast<unsigned>(std::stoul(text));
  return options.jobs >= 1;
}

bool SetEncoding(Options& options, const fs::path& value) {
  const std::string text = value.string();
  options.encodingGiven = true;
  if (text == "utf-8" || text == "UTF-8" || text == "utf8") {
    options.utf8 = true;
  } else if (text == "ansi" || text == "ANSI") {
    options.utf8 = false;
  } else {
    return false;
  }
  return true;
}

bool SetFormat(Options& options, const fs::path& value) {
  const std::optional<GridFormat> format = GridFormatNamed(value.string());
  if (format) options.format = *format;
  return format.has_value();
}

bool SetMatch(Options& options, const fs::path& value) {
  const std::string text = value.string();
  if (text != "exact" && text != "nearest") return false;
  options.nearest = text == "nearest";
  return true;
}

// A distance in plain decimal notation, 0 or more.
bool SetMaxDistance(Options& options, const fs::path& value) {
  const std::string text = value.string();
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  const double distance = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(distance)) return false;
  options.maxDistance = distance;
  return true;
}

// A distance: a plain decimal number, 0 or more ("10", "2.5").
bool SetMerge(Options& options, const fs::path& value) {
  const std::string text = value.string();
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.') != text.rfind('.') || text == ".") {
    return false;
  }
  options.merge = std::stod(text);
  return true;
}

bool SetMaxColors(Options& options, const fs::path& value) {
  const std::string text = value.string();
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  options.maxColors = std::stoi(text);
  return options.maxColors >= kMinColorCount && options.maxColors <= kMaxColorCount;
}

bool SetMetric(Options& options, const fs::path& value) {
  const std::optional<ColorMetric> metric = ColorMetricNamed(value.string());
  if (metric) options.metric = *metric;
  return metric.has_value();
}

bool SetExportPalette(Options& options, const fs::path& value) {
  if (!IsPaletteExportFormat(value.string())) return false;
  options.exportPalette = value.string();
  return true;
}

bool SetCell(Options& options, const fs::path& value) {
  const std::string text = value.string();
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  options.cell = std::stoi(text);
  return *options.cell >= kMinChartCell && *options.cell <= kMaxChartCell;
}

// A colour as #RRGGBB (the # may be left out).
bool SetFill(Options& options, const fs::path& value) {
  std::string text = value.string();
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const uint32_t rgb = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
  options.fill = Rgb(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
  return true;
}

bool ShowHelp(Options&, const fs::path&) {
  std::fputs(kUsage, stdout);
  return true;
}

bool ShowVersion(Options&, const fs::path&) {
  std::printf("ty-convert %s\n", kVersion);
  return true;
}

struct OptionSpec {
  char letter;            // the short form's letter; '\0': none
  std::string_view name;  // the long form, without "--"
  const char* needs;      // what its value is, as the messages say it; nullptr: it takes none
  const char* refused;    // what a value it refuses should have been; nullptr: it takes any
  // Takes the value (an empty one for an option that takes none); false: the value is refused.
  bool (*apply)(Options& options, const fs::path& value);
  bool endsRun = false;  // the run ends (with status 0) once it is applied
};

// Every option of the command line; a new one is a line here.
const OptionSpec kOptions[] = {
    {'s', "settings", "a file", nullptr, Keep<&Options::settings>},
    {'o', "output", "a path", nullptr, SetOutput},
    {'j', "jobs", "a number of pictures", "a number of pictures from 1 to 9999", SetJobs},
    {'\0', "list-colors", nullptr, nullptr, SwitchOn<&Options::listColors>},
    {'\0', "encoding", "ansi or utf-8", "ansi or utf-8", SetEncoding},
    {'\0', "make-settings", nullptr, nullptr, SwitchOn<&Options::makeSettings>},
    {'\0', "symbols", "the symbols", nullptr, Keep<&Options::symbols>},
    {'\0', "palette", "a palette file", nullptr, Keep<&Options::palette>},
    {'\0', "symbols-from-names", nullptr, nullptr, SwitchOn<&Options::symbolsFromNames>},
    {'\0', "format", "text, csv or json", "text, csv or json", SetFormat},
    {'\0', "match", "exact or nearest", "exact or nearest", SetMatch},
    {'\0', "max-distance", "a distance", "a distance of 0 or more", SetMaxDistance},
    {'\0', "unmatched", "a file", nullptr, Keep<&Options::unmatched>},
    {'\0', "strict", nullptr, nullptr, SwitchOn<&Options::strict>},
    {'\0', "merge", "a distance", "a distance (a number, 0 or more)", SetMerge},
    {'\0', "max-colors", "a number of colours", "a number of colours from 2 to 50", SetMaxColors},
    {'\0', "metric", "oklab, ciede2000 or rgb", "oklab, ciede2000 or rgb", SetMetric},
    {'\0', "export-palette", "a format", "gpl, hex, pal or paintnet", SetExportPalette},
    {'\0', "chart", nullptr, nullptr, SwitchOn<&Options::chart>},
    {'\0', "cell", "a cell size", "a cell size in pixels from 4 to 256", SetCell},
    {'\0', "render", nullptr, nullptr, SwitchOn<&Options::render>},
    {'\0', "fill", "a colour", "a colour #RRGGBB", SetFill},
    {'\0', "verify", "a picture", nullptr, Keep<&Options::verify>},
    {'\0', "help", nullptr, nullptr, ShowHelp, true},
    {'\0', "version", nullptr, nullptr, ShowVersion, true},
};

// The option an argument that starts with "-" names, and the value written into it: "--name",
// "--name=value", "-x", or "-xvalue". A value attached to a letter never starts with "-": "-o-x"
// is refused rather than quietly read as the file "-x" ("-o -x" and "--output=-x" say it plainly).
const OptionSpec* Find(const fs::path& arg, std::optional<fs::path>& attached) {
  const fs::path::string_type& text = arg.native();
  if (text.size() > 2 && text[1] == '-') {
    const size_t equals = text.find('=');
    const std::string name = fs::path(text.substr(2, equals - 2)).string();
    for (const OptionSpec& spec : kOptions) {
      if (spec.name != name) continue;
      if (equals == fs::path::string_type::npos) return &spec;
      attached = fs::path(text.substr(equals + 1));
      return spec.needs ? &spec : nullptr;
    }
    return nullptr;
  }
  for (const OptionSpec& spec : kOptions) {
    if (spec.letter == '\0' || text[1] != static_cast<fs::path::value_type>(spec.letter)) continue;
    if (text.size() == 2) return &spec;
    if (!spec.needs || text[2] == '-') return nullptr;
    attached = fs::path(text.substr(2));
    return &spec;
  }
  return nullptr;
}

}  // namespace

bool IsStandardStream(const fs::path& path) { return path.native().size() == 1 && path.native()[0] == '-'; }

std::optional<int> ParseArguments(const std::vector<fs::path>& args, Options& options) {
  bool onlyPictures = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string arg = args[i].string();
    if (onlyPictures || arg.empty() || arg[0] != '-' || arg == "-") {
      options.pictures.push_back(args[i]);
      continue;
    }
    if (arg == "--") {
      onlyPictures = true;
      continue;
    }
    std::optional<fs::path> value;
    const OptionSpec* spec = Find(args[i], value);
    if (!spec) return UsageError("unknown option '" + arg + "'");
    if (spec->needs && !value) {
      if (i + 1 == args.size()) return UsageError("option '" + arg + "' needs " + spec->needs);
      value = args[++i];
    }
    if (!spec->apply(options, value.value_or(fs::path()))) {
      return UsageError("option '" + arg + "' needs " + spec->refused + ", not '" + value->string() + "'");
    }
    if (spec->endsRun) return 0;
  }
  if (options.fill && !options.render) return UsageError("--fill goes with --render");
  if (options.render || options.verify) {
    const char* mode = options.render ? "--render" : "--verify";
    if (options.render && options.verify) return UsageError("--render and --verify go alone");
    if (options.listColors || options.makeSettings || options.exportPalette || options.unmatched ||
        options.strict || options.palette || options.symbols || options.symbolsFromNames || options.merge ||
        options.maxColors || options.chart || options.cell || options.format != GridFormat::kText) {
      return UsageError(std::string(mode) + " goes without the options of the other modes");
    }
    if (options.render && (options.nearest || options.maxDistance))
      return UsageError("--match goes with converting or --list-colors");
    if (options.pictures.empty()) return UsageError("no text given");
    if (std::any_of(options.pictures.begin(), options.pictures.end(), IsStandardStream))
      return UsageError(std::string(mode) + " reads text files, not standard input");
    if (options.verify) {
      if (options.output || options.outputToStandard)
        return UsageError("--verify writes nothing: it takes no -o");
      if (options.pictures.size() != 1) return UsageError("--verify takes one text");
      if (IsStandardStream(*options.verify))
        return UsageError("--verify reads a picture file, not standard input");
    }
    if (options.maxDistance && !options.nearest)
      return UsageError("--max-distance goes with --match nearest");
    return std::nullopt;
  }
  if (options.exportPalette) {
    if (!options.pictures.empty()) return UsageError("--export-palette takes no picture");
    if (options.makeSettings || options.listColors)
      return UsageError("--export-palette goes without --make-settings and --list-colors");
  }
  if (options.palette) {
    if (!options.makeSettings) return UsageError("--palette goes with --make-settings");
    if (!options.pictures.empty()) return UsageError("--palette goes without pictures");
    if (options.merge) return UsageError("--merge goes with pictures");
  } else if (options.symbolsFromNames) {
    return UsageError("--symbols-from-names goes with --palette");
  }
  if (options.symbolsFromNames && options.symbols)
    return UsageError("--symbols-from-names goes without --symbols");
  if (options.pictures.empty() && !options.palette && !options.exportPalette)
    return UsageError("no picture given");
  if (options.pictures.size() > 1 &&
      std::any_of(options.pictures.begin(), options.pictures.end(), IsStandardStream)) {
    return UsageError("the picture - (standard input) goes alone");
  }
  if (options.symbols && !options.makeSettings) return UsageError("--symbols goes with --make-settings");
  if (options.maxDistance && !options.nearest) return UsageError("--max-distance goes with --match nearest");
  if (options.chart && (options.listColors || options.makeSettings || options.exportPalette))
    return UsageError("--chart goes without --list-colors, --make-settings and --export-palette");
  if (options.cell && !options.chart) return UsageError("--cell goes with --chart");
  const bool converting =
      !options.listColors && !options.makeSettings && !options.exportPalette && !options.chart;
  if (options.unmatched && !converting) return UsageError("--unmatched goes with converting pictures");
  if (options.strict && !converting) return UsageError("--strict goes with converting pictures");
  if (options.nearest && (options.makeSettings || options.exportPalette))
    return UsageError("--match goes with converting or --list-colors");
  if (options.format != GridFormat::kText && !converting)
    return UsageError("--format csv and --format json go with converting pictures");
  if (options.format != GridFormat::kText && options.encodingGiven && !options.utf8)
    return UsageError(
        "--format csv and --format json write UTF-8 only: --encoding ansi goes with --format text");
  if (options.merge && !options.makeSettings) return UsageError("--merge goes with --make-settings");
  if (options.maxColors && !options.makeSettings) return UsageError("--max-colors goes with --make-settings");
  return std::nullopt;
}

}  // namespace ty::tool
