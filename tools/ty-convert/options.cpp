#include "tools/ty-convert/options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/chart_svg.h"
#include "core/image.h"
#include "core/palette_writer.h"
#include "core/settings_model.h"
#include "tools/ty-convert/messages.h"
#include "ty/version.h"

namespace fs = std::filesystem;

namespace ty::tool {
namespace {

constexpr char kVersion[] = TY_VERSION_TEXT;

// -h and --help fit a terminal of 80 columns; an option's help starts at kHelpColumn.
constexpr size_t kWidth = 80;
constexpr size_t kHelpColumn = 24;

using ModeSet = unsigned;
constexpr ModeSet Only(Mode mode) { return 1u << static_cast<unsigned>(mode); }
constexpr ModeSet kAnyMode = ~0u;
constexpr ModeSet kTextModes = Only(Mode::kRender) | Only(Mode::kVerify);
constexpr ModeSet kMatchingModes =
    Only(Mode::kConvert) | Only(Mode::kListColors) | Only(Mode::kChart) | Only(Mode::kVerify);

// What each mode is called on the command line, and what it tells an option that does not go with it.
struct ModeSpec {
  Mode mode;
  const char* flag;      // the option that chooses it; nullptr: converting, which none does
  const char* usage[2];  // its forms of the command line, without "ty-convert"
  // The message for an option that does not go with this mode and has no message of its own.
  const char* others;
  // The modes of texts say `others` for every option that belongs to none of them, whatever that
  // option's own message: a text run takes none of the options of pictures.
  ModeSet kin;
};

constexpr ModeSpec kModes[] = {
    {Mode::kConvert, nullptr, {"[OPTION]... PICTURE...", "[OPTION]... - < PICTURE > TEXT"}, nullptr, 0},
    {Mode::kListColors, "--list-colors", {}, nullptr, 0},
    {Mode::kMakeSettings,
     "--make-settings",
     {"--make-settings [--merge D] [--max-colors N] [--symbols CHARS] [-s TY.ini] [-o OUT.ini] PICTURE...",
      "--make-settings --palette FILE [--symbols CHARS | --symbols-from-names] [--max-colors N] [-s TY.ini] "
      "[-o OUT.ini]"},
     nullptr,
     0},
    {Mode::kExportPalette,
     "--export-palette",
     {"--export-palette FORMAT [-s TY.ini] [-o FILE]"},
     "--export-palette goes without --make-settings and --list-colors",
     0},
    {Mode::kChart,
     "--chart",
     {"--chart [--cell PX] [-s TY.ini] [-o CHART.svg] PICTURE..."},
     "--chart goes without --list-colors, --make-settings and --export-palette",
     0},
    {Mode::kRender,
     "--render",
     {"--render [--fill #RRGGBB] [-s TY.ini] [-o PICTURE.png|.bmp] TEXT..."},
     "--render goes without the options of the other modes",
     kTextModes},
    {Mode::kVerify,
     "--verify",
     {"--verify PICTURE [-s TY.ini] TEXT"},
     "--verify goes without the options of the other modes",
     kTextModes},
};

constexpr bool InModeOrder() {
  for (size_t k = 0; k < std::size(kModes); ++k) {
    if (kModes[k].mode != static_cast<Mode>(k)) return false;
  }
  return true;
}
static_assert(InModeOrder(), "kModes is looked up by the mode");

const ModeSpec& SpecOf(Mode mode) { return kModes[static_cast<size_t>(mode)]; }

bool ReadsTexts(Mode mode) { return (Only(mode) & kTextModes) != 0; }

// The mode flags in the order they win when several are given (the pairs that may not go together
// are refused afterwards; --list-colors with --make-settings makes settings).
Mode ModeOf(const Options& options) {
  if (options.render) return Mode::kRender;
  if (options.verify) return Mode::kVerify;
  if (options.exportPalette) return Mode::kExportPalette;
  if (options.chart) return Mode::kChart;
  if (options.makeSettings) return Mode::kMakeSettings;
  if (options.listColors) return Mode::kListColors;
  return Mode::kConvert;
}

// A whole number in plain digits, from `low` to `high`, with no more digits than `high` has
// (so that no value, however long, overflows).
std::optional<int> NumberFrom(const fs::path& value, int low, int high) {
  const std::string text = value.string();
  if (text.empty() || text.size() > std::to_string(high).size() ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int number = std::stoi(text);
  if (number < low || number > high) return std::nullopt;
  return number;
}

template <auto kField, int kLow, int kHigh>
bool SetNumber(Options& options, const fs::path& value) {
  const std::optional<int> number = NumberFrom(value, kLow, kHigh);
  if (number) options.*kField = *number;
  return number.has_value();
}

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

template <bool Options::*kFlag>
bool IsOn(const Options& options) {
  return options.*kFlag;
}

template <auto kValue>
bool IsGiven(const Options& options) {
  return (options.*kValue).has_value();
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

bool IsOutputGiven(const Options& options) { return options.output || options.outputToStandard; }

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

// --format text is what every mode writes anyway; only csv and json belong to converting.
bool IsGridFormat(const Options& options) { return options.format != GridFormat::kText; }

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

bool IsMaxColorsGiven(const Options& options) { return options.maxColors != 0; }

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

// A colour as #RRGGBB (the # may be left out).
bool SetFill(Options& options, const fs::path& value) {
  std::string text = value.string();
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const uint32_t rgb = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
  options.fill = Rgb(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
  return true;
}

bool ShowShortHelp(Options&, const fs::path&);
bool ShowHelp(Options&, const fs::path&);

bool ShowVersion(Options&, const fs::path&) {
  std::printf("ty-convert %s\n", kVersion);
  return true;
}

enum class Heading { kConverting, kMatching, kOutputs, kPalettes };
constexpr const char* kHeadings[] = {"Converting:", "Matching:", "Outputs:", "Palettes:"};

struct Names {
  char letter;            // the short form's letter; '\0': none
  std::string_view name;  // the long form, without "--"; empty: none
};

struct Value {
  const char* shown;    // how the help names it ("FILE"); nullptr: the option takes none
  const char* needs;    // what it is, as the messages say it; nullptr: the option takes none
  const char* refused;  // what a value it refuses should have been; nullptr: it takes any
  // Takes the value (an empty one for an option that takes none); false: the value is refused.
  // nullptr: a line of the help only.
  bool (*apply)(Options& options, const fs::path& value);
};

struct Help {
  Heading heading;
  const char* text;   // --help's, wrapped to the width ("\n" starts a line of its own)
  const char* brief;  // -h's one line; nullptr: the option is in --help only
};

// "--X goes with Y" or "--X goes without Y": the other option by its long name, and the message.
struct Pairing {
  std::string_view option;
  const char* message;
};

struct Belongs {
  ModeSet modes;
  // Whether the command line asks for the option (some values ask for nothing, as --format text);
  // nullptr: the option goes with every mode and every option.
  bool (*given)(const Options& options);
  const char* elsewhere;  // the message when it is given in another mode; nullptr: the mode's own
  Pairing with;
  Pairing without;
  // Checked before the pictures are: the option says the run meant to read something else (a
  // palette, texts), which "no picture given" would hide.
  bool beforePictures = false;
};

struct OptionSpec {
  Names names;
  Value value;
  Help help;
  Belongs belongs;
  bool endsRun = false;  // the run ends (with status 0) once it is applied
};

constexpr Belongs kAnywhere = {kAnyMode, nullptr, nullptr, {}, {}};

// Every option of the command line, in the order of the help (and of the checks of what goes with
// what); a new one is a row here.
const OptionSpec kOptions[] = {
    {{'s', "settings"},
     {"FILE", "a file", nullptr, Keep<&Options::settings>},
     {Heading::kConverting,
#ifdef _WIN32
      "read the settings from FILE (default: TY.ini beside ty-convert, or the built-in defaults when there "
      "is none)",
      "the settings to use (default: TY.ini beside ty-convert)"},
#else
      "read the settings from FILE (default: the first there is of $XDG_CONFIG_HOME/tessary/TY.ini (else "
      "~/.config/tessary/TY.ini) and TY.ini beside ty-convert, else the built-in defaults)",
      "the settings to use (default: ~/.config/tessary/TY.ini)"},
#endif
     kAnywhere},
    {{'o', "output"},
     {"PATH", "a path", nullptr, SetOutput},
     {Heading::kConverting,
      "with one picture: write the text to the file PATH;\n"
      "with several: write NAME.txt (.csv, .json) files into the folder PATH;\n"
      "-o - writes the one picture's text to standard output;\n"
      "pictures whose texts would go to one file are refused",
      "the text's file, or a folder for several pictures' texts"},
     {kAnyMode & ~Only(Mode::kVerify), IsOutputGiven, "--verify writes nothing: it takes no -o", {}, {}}},
    {{'\0', ""},
     {"-", nullptr, nullptr, nullptr},
     {Heading::kConverting, "as the only picture: read it (BMP or PNG) from standard input", nullptr},
     kAnywhere},
    {{'j', "jobs"},
     {"N", "a number of pictures", "a number of pictures from 1 to 9999", SetNumber<&Options::jobs, 1, 9999>},
     {Heading::kConverting,
      "convert up to N pictures at the same time (default: the number of processors); the files, messages "
      "and exit status are the same as with -j 1, messages in the order of the pictures",
      "up to N pictures at a time (default: one a processor)"},
     kAnywhere},
    {{'\0', "encoding"},
     {"ENC", "ansi or utf-8", "ansi or utf-8", SetEncoding},
     {Heading::kConverting,
      "the text's encoding: ansi (the default: code page 1251, the bytes the program saves) or utf-8 (CR "
      "LF kept)",
      "ansi (the default: the program's bytes) or utf-8"},
     kAnywhere},
    {{'\0', "format"},
     {"FORMAT", "text, csv or json", "text, csv or json", SetFormat},
     {Heading::kConverting,
      "what each picture becomes: text (the default), csv (one field a pixel holding its symbol, a record a "
      "row; RFC 4180 quoting, CR LF) or json ({\"width\", \"height\", \"rows\": [[symbol, ...], ...], "
      "\"key\": [{\"symbol\", \"color\", \"count\"}, ...]}, the key listing the entries used, in palette "
      "order); a pixel that matches no entry is an empty field in csv and null in json. csv and json are "
      "always UTF-8 without a byte-order mark (--encoding ansi is refused), and their files are named "
      "NAME.csv and NAME.json",
      "text (the default), csv or json"},
     {Only(Mode::kConvert),
      IsGridFormat,
      "--format csv and --format json go with converting pictures",
      {},
      {}}},
    {{'h', ""},
     {nullptr, nullptr, nullptr, ShowShortHelp},
     {Heading::kConverting, "show the short help (the options a first run needs) and exit", nullptr},
     kAnywhere,
     true},
    {{'\0', "help"},
     {nullptr, nullptr, nullptr, ShowHelp},
     {Heading::kConverting, "show this help and exit", nullptr},
     kAnywhere,
     true},
    {{'\0', "version"},
     {nullptr, nullptr, nullptr, ShowVersion},
     {Heading::kConverting, "show the version and exit", nullptr},
     kAnywhere,
     true},

    {{'\0', "match"},
     {"MODE", "exact or nearest", "exact or nearest", SetMatch},
     {Heading::kMatching,
      "how a pixel finds its palette entry: exact (the default: the first entry of its very colour, as the "
      "program matches; the only way that gives the bytes the program saves) or nearest (that entry, else "
      "the entry of the nearest colour, the first of equally near)",
      "exact (the default: the program's way) or nearest colour"},
     {kMatchingModes, IsOn<&Options::nearest>, "--match goes with converting or --list-colors", {}, {}}},
    // With --render it is refused as --match is; elsewhere it follows --match nearest.
    {{'\0', "max-distance"},
     {"D", "a distance", "a distance of 0 or more", SetMaxDistance},
     {Heading::kMatching,
      "with --match nearest: a pixel farther than D from every entry matches none; D in the units of the "
      "metric",
      nullptr},
     {kAnyMode & ~Only(Mode::kRender),
      IsGiven<&Options::maxDistance>,
      "--match goes with converting or --list-colors",
      {"match", "--max-distance goes with --match nearest"},
      {}}},
    {{'\0', "metric"},
     {"M", "oklab, ciede2000 or rgb", "oklab, ciede2000 or rgb", SetMetric},
     {Heading::kMatching,
      "how far apart colours are, for --match nearest, --max-distance, --merge and the nearest entries "
      "reported: oklab (the default: OKLab distance times 100, so that lightness runs from 0 to 100), "
      "ciede2000 (the CIEDE2000 difference of CIE L*a*b*, D65 white), or rgb (straight-line distance of the "
      "0-255 channels, up to 441.7); a distance D is given in the chosen metric's units",
      nullptr},
     kAnywhere},
    {{'\0', "unmatched"},
     {"FILE", "a file", nullptr, Keep<&Options::unmatched>},
     {Heading::kMatching,
      "write the pixels that match no entry into the CSV file FILE, one row each: "
      "picture,x,y,color,nearest_entry,nearest_symbol, nearest_color,distance (every picture's rows in "
      "picture order; UTF-8, CR LF; written whole when every picture is done)",
      "write the pixels that match no entry into a CSV file"},
     {Only(Mode::kConvert),
      IsGiven<&Options::unmatched>,
      "--unmatched goes with converting pictures",
      {},
      {}}},
    {{'\0', "strict"},
     {nullptr, nullptr, nullptr, SwitchOn<&Options::strict>},
     {Heading::kMatching,
      "a picture with any pixel that matches no entry is not converted: its text is not written, it is "
      "named with the count and the first of those pixels, and the exit status is 1; the others go on",
      "refuse a picture that has a pixel matching no entry"},
     {Only(Mode::kConvert), IsOn<&Options::strict>, "--strict goes with converting pictures", {}, {}}},

    {{'\0', "list-colors"},
     {nullptr, nullptr, nullptr, SwitchOn<&Options::listColors>},
     {Heading::kOutputs,
      "list each picture's colours, most frequent first, with the palette entry each one maps to, instead "
      "of converting",
      "list each picture's colours and the entries they map to"},
     // Taken, and of no consequence, with --make-settings.
     {Only(Mode::kListColors) | Only(Mode::kMakeSettings), IsOn<&Options::listColors>, nullptr, {}, {}}},
    {{'\0', "chart"},
     {nullptr, nullptr, nullptr, SwitchOn<&Options::chart>},
     {Heading::kOutputs,
      "draw a chart of each picture instead of converting it: an SVG (UTF-8; it opens in a browser and "
      "scales to the page when printed) with a square cell per pixel of the working picture in its entry's "
      "colour and with its symbol (in black or white, whichever stands out more), a white cell with a red "
      "cross for a pixel of no entry, grid lines bolder every 10 cells, rows and columns numbered from 1, "
      "and under it a key: each entry used, with its symbol, colour, pixels and share. Written to the file "
      "-o names (into the folder -o names as NAME.svg; -o - to standard output), else beside the picture "
      "as NAME.svg. --match, --max-distance and the settings' shrinking apply as for the text; at most "
      "2048 x 2048 cells",
      nullptr},
     {Only(Mode::kChart),
      IsOn<&Options::chart>,
      "--chart goes without --list-colors, --make-settings and --export-palette",
      {},
      {}}},
    {{'\0', "cell"},
     {"PX", "a cell size", "a cell size in pixels from 4 to 256",
      SetNumber<&Options::cell, kMinChartCell, kMaxChartCell>},
     {Heading::kOutputs, "with --chart: the side of a cell in pixels, 4 to 256 (default 16)", nullptr},
     {Only(Mode::kChart), IsGiven<&Options::cell>, "--cell goes with --chart", {}, {}}},
    {{'\0', "render"},
     {nullptr, nullptr, nullptr, SwitchOn<&Options::render>},
     {Heading::kOutputs,
      "make each TEXT back into a picture instead of converting: every symbol becomes one pixel of its "
      "entry's colour (rows end at CR LF or LF; at each place the longest symbol of the palette's entries "
      "in use is read). -o names the picture (.png or .bmp: PNG, 8-bit RGB, zlib level 6 with no row "
      "filter on Linux; BMP, 24-bit as TY.exe reads it), or with several texts a folder for NAME.png "
      "files; without -o, NAME.png beside each text. A palette in which one symbol begins another is "
      "refused; of two entries with one symbol the first is drawn. A character that is no symbol, or a row "
      "of another length than the first, is an error (TEXT:ROW:COLUMN, counted from 1 in characters) and "
      "nothing is written for that text",
      nullptr},
     {Only(Mode::kRender), IsOn<&Options::render>, "--render and --verify go alone", {}, {}}},
    {{'\0', "fill"},
     {"#RRGGBB", "a colour", "a colour #RRGGBB", SetFill},
     {Heading::kOutputs,
      "with --render: paint the places of no symbol, and the ends of rows shorter than the longest, in this "
      "colour, and say how many (the # may be left out: a shell reads it as a comment unless quoted)",
      nullptr},
     {Only(Mode::kRender), IsGiven<&Options::fill>, "--fill goes with --render", {}, {}, true}},
    {{'\0', "verify"},
     {"PICTURE", "a picture", nullptr, Keep<&Options::verify>},
     {Heading::kOutputs,
      "check that converting PICTURE (with -s, --match, --metric, --max-distance and --encoding as given) "
      "gives exactly the bytes of TEXT: exit status 0 when it does, 1 with the first differing row and "
      "column (from 1) when it does not, 2 on a usage error, 3 when a file cannot be read or used",
      nullptr},
     {Only(Mode::kVerify), IsGiven<&Options::verify>, "--render and --verify go alone", {}, {}}},

    {{'\0', "make-settings"},
     {nullptr, nullptr, nullptr, SwitchOn<&Options::makeSettings>},
     {Heading::kPalettes,
      "write a TY.ini whose palette holds the pictures' colours, most frequent first, each with a symbol of "
      "its own (to standard output, or to the file -o names); with -s, that TY.ini is the starting point: "
      "its other keys stay and its colours keep their symbols",
      "write a TY.ini whose palette holds the pictures' colours"},
     {Only(Mode::kMakeSettings), IsOn<&Options::makeSettings>, nullptr, {}, {}}},
    {{'\0', "palette"},
     {"FILE", "a palette file", nullptr, Keep<&Options::palette>},
     {Heading::kPalettes,
      "with --make-settings, instead of pictures: the colours of the palette file FILE, in its order, each "
      "once: a GIMP palette (.gpl), a list of RRGGBB or #RRGGBB (.hex), JASC-PAL or RIFF (.pal) or "
      "Paint.NET (AARRGGBB, alpha ignored); with --max-colors N its first N colours",
      nullptr},
     {Only(Mode::kMakeSettings), IsGiven<&Options::palette>, "--palette goes with --make-settings", {}, {}}},
    {{'\0', "symbols-from-names"},
     {nullptr, nullptr, nullptr, SwitchOn<&Options::symbolsFromNames>},
     {Heading::kPalettes,
      "with --palette: each colour's name in the GIMP palette is its symbol (a name in double quotes is "
      "taken without them)",
      nullptr},
     {Only(Mode::kMakeSettings),
      IsOn<&Options::symbolsFromNames>,
      "--symbols-from-names goes with --palette",
      {"palette", "--symbols-from-names goes with --palette"},
      {"symbols", "--symbols-from-names goes without --symbols"},
      true}},
    {{'\0', "symbols"},
     {"CHARS", "the symbols", nullptr, Keep<&Options::symbols>},
     {Heading::kPalettes,
      "with --make-settings: the symbols for new colours, in order (default: #.@+*=%-o:x...)", nullptr},
     {Only(Mode::kMakeSettings), IsGiven<&Options::symbols>, "--symbols goes with --make-settings", {}, {}}},
    {{'\0', "merge"},
     {"D", "a distance", "a distance (a number, 0 or more)", SetMerge},
     {Heading::kPalettes,
      "with --make-settings: going through the colours most frequent first, a colour within the "
      "distance D "
      "(in the units of --metric) of a colour already kept joins the nearest one (its pixels "
      "are counted "
      "into it), so that the shades of anti-aliased edges join the colours they lie between; a "
      "colour "
      "joins only a kept colour, never one that joined another",
      nullptr},
     {Only(Mode::kMakeSettings),
      IsGiven<&Options::merge>,
      "--merge goes with --make-settings",
      {},
      {"palette", "--merge goes with pictures"}}},
    {{'\0', "max-colors"},
     {"N", "a number of colours", "a number of colours from 2 to 50",
      SetNumber<&Options::maxColors, kMinColorCount, kMaxColorCount>},
     {Heading::kPalettes,
      "with --make-settings: keep only the N (2 to 50) most frequent colours, counting what "
      "joined them; "
      "with -s, the start file's colours stay first, in their order, and count toward N",
      nullptr},
     {Only(Mode::kMakeSettings), IsMaxColorsGiven, "--max-colors goes with --make-settings", {}, {}}},
    {{'\0', "export-palette"},
     {"FORMAT", "a format", "gpl, hex, pal or paintnet", SetExportPalette},
     {Heading::kPalettes,
      "write the palette of the settings as a pixel editor's palette file instead of "
      "converting: the "
      "entries in use (as many as the colour count), in their order, to standard output or to "
      "the file -o "
      "names. FORMAT: gpl (GIMP, UTF-8; each colour is named by its symbol, in double quotes "
      "when it is "
      "empty, starts or ends with a blank or a double quote), hex (RRGGBB lines, as Lospec "
      "lists them), pal "
      "(JASC-PAL) or paintnet (Paint.NET)",
      nullptr},
     {Only(Mode::kExportPalette), IsGiven<&Options::exportPalette>, nullptr, {}, {}}},
};

// The paragraphs of --help after the options; a heading stands over the paragraphs that follow it.
struct Paragraph {
  const char* heading;  // nullptr: none
  const char* text;     // "\n" starts a line of its own
};

const Paragraph kParagraphs[] = {
    {nullptr, "A value may also be attached: -sFILE, -oPATH, -jN, --settings=FILE, --encoding=utf-8."},
    {nullptr,
     "With one picture and no -o the text goes to standard output; with several pictures each text goes next "
     "to its picture as NAME.txt (NAME.csv, NAME.json with --format). With exact matching (the default) the "
     "text is the program's saved text file: bytes of code page 1251, rows joined by CR LF, a final CR LF; "
     "--match nearest may give text that the program would not make of the picture."},
    {nullptr,
     "x and y count from 0 at the top left of the working picture: the picture as read, or as the settings "
     "shrink it. Colours are written #RRGGBB, palette entries by number from 1."},
    {nullptr,
     "PNG pictures are read with the colours the file stores (no gamma or colour profile is applied); 16-bit "
     "samples keep their high byte; alpha is ignored, as the top byte of a 32-bit BMP is. The program TY.exe "
     "itself reads BMP only."},
    {nullptr, "Exit status: 0 when every picture was converted, 1 when any failed, 2 on a usage error."},
    {"Files and sizes:",
     "A text file is written whole or not at all: beside the file first, then put in its place, so that an "
     "error or an interrupt (Ctrl+C) leaves the old file as it was and no temporary file. A symbolic link "
     "keeps pointing to the file it leads to, which is the one replaced; a replaced file keeps its "
     "permissions (and its owner where that may be set). The other names of a hard-linked file keep the old "
     "text. A device or a pipe (/dev/null, a FIFO; NUL on Windows) is written in place."},
    {nullptr,
     "TY.exe takes pictures of up to 2^27 pixels (e.g. 16384 x 8192); ty-convert takes a picture of any size "
     "its format allows, bounded by the disk for the text: a BMP file's rows (run-length ones too) are read, "
     "shrunk, matched and written a band at a time, and a PNG file's a row at a time, in a few MiB of memory "
     "whatever the picture; so for --list-colors, --make-settings, --verify and the files of --format csv "
     "and json. Run-length rows are first followed through the file once, noting where each row begins (16 "
     "bytes a row, at most 4 MiB). On Windows a PNG's rows come from the Windows Imaging Component, whose "
     "decoder may hold the picture in its own format, 1 to 64 bits a pixel (under 4 GiB). A picture piped "
     "in on standard input is first kept in a temporary file that goes with the process ($TMPDIR, else "
     "/tmp; %TMP% on Windows) and read from there. Held whole instead: an interlaced PNG (up to 2^27 "
     "pixels), a text for --render (up to 2^27 symbols), --chart (up to 2048 x 2048 cells), and with "
     "--strict the text that goes to standard output. A text that does not fit the disk is refused when "
     "the write fails, with the system's reason, and nothing is left behind."},
    {"Example: a map as text, edited, and made back into its picture:",
     "  ty-convert --make-settings -o TY.ini map.png\n"
     "  ty-convert -s TY.ini -o map.txt map.png\n"
     "  ty-convert --render -s TY.ini -o map-edited.png map.txt\n"
     "  ty-convert --verify map-edited.png -s TY.ini map.txt"},
    {"Example: find the stray pixels of an anti-aliased map, then match each to the nearest palette colour, "
     "refusing any farther than 10 from all of them:",
     "  ty-convert --unmatched stray.csv map.png > map.txt\n"
     "  ty-convert --match nearest --max-distance 10 --strict map.png > map.txt"},
};

constexpr char kAbout[] =
    "Turn BMP and PNG pictures into text with the palette, colour count and compression of TY.ini.";

#ifdef _WIN32
constexpr char kMore[] = "--help for everything, README.txt beside ty-convert.exe for details";
#else
constexpr char kMore[] = "--help for everything, man ty-convert for details";
#endif

// `text` as lines of at most kWidth columns, each `indent` columns in, the first after `first`
// (or, when `first` leaves no room, below it). A line of the text ("\n") starts a line of its own;
// a word longer than a line stands alone. Blanks at the start of a line of the text are kept.
void Wrap(std::string& out, std::string first, std::string_view text, size_t indent) {
  std::string line = std::move(first);
  if (!line.empty() && line.size() + 2 > indent) {
    out += line + "\n";
    line.clear();
  }
  line.resize(indent, ' ');
  while (true) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view piece = text.substr(0, end);
    const size_t lead = std::min(piece.find_first_not_of(' '), piece.size());
    line.append(piece.substr(0, lead));
    piece.remove_prefix(lead);
    size_t used = 0;  // words on the line
    while (!piece.empty()) {
      const size_t space = std::min(piece.find(' '), piece.size());
      const std::string_view word = piece.substr(0, space);
      if (used > 0 && line.size() + 1 + word.size() > kWidth) {
        out += line + "\n";
        line.assign(indent, ' ');
        used = 0;
      }
      if (used > 0) line += ' ';
      line.append(word);
      ++used;
      piece.remove_prefix(std::min(space + 1, piece.size()));
    }
    out += line + "\n";
    if (end == text.size()) return;
    text.remove_prefix(end + 1);
    line.assign(indent, ' ');
  }
}

// The usage lines: each form of each mode, continued 18 columns in (under the form's first word) where
// it is too long, and never within a [...] group.
std::string Usage() {
  std::string out;
  const std::string program = "ty-convert ";
  for (const ModeSpec& mode : kModes) {
    for (const char* form : mode.usage) {
      if (!form) continue;
      std::string line = (out.empty() ? "Usage: " : "       ") + program;
      const size_t indent = 7 + program.size();
      const std::string_view text(form);
      size_t start = 0;
      int depth = 0;
      bool first = true;
      for (size_t k = 0; k <= text.size(); ++k) {
        if (k < text.size() && text[k] == '[') ++depth;
        if (k < text.size() && text[k] == ']') --depth;
        if (k < text.size() && (text[k] != ' ' || depth > 0)) continue;
        const std::string_view unit = text.substr(start, k - start);
        if (!first && line.size() + 1 + unit.size() > kWidth) {
          out += line + "\n";
          line.assign(indent, ' ');
        } else if (!first) {
          line += ' ';
        }
        line.append(unit);
        first = false;
        start = k + 1;
      }
      out += line + "\n";
    }
  }
  return out;
}

std::string LabelOf(const OptionSpec& option) {
  const Names& names = option.names;
  std::string label =
      names.letter ? std::string("  -") + names.letter : std::string(names.name.empty() ? 2 : 6, ' ');
  if (names.letter && !names.name.empty()) label += ", ";
  if (!names.name.empty()) label += "--" + std::string(names.name);
  if (option.value.shown) label += (label.size() > 2 ? " " : "") + std::string(option.value.shown);
  return label;
}

bool ShowShortHelp(Options&, const fs::path&) {
  std::string out = Usage();
  Wrap(out, "", kAbout, 0);
  out += "\n";
  for (const OptionSpec& option : kOptions) {
    if (option.help.brief) Wrap(out, LabelOf(option), option.help.brief, kHelpColumn);
  }
  out += "\n";
  out += kMore;
  out += "\n";
  std::fputs(out.c_str(), stdout);
  return true;
}

bool ShowHelp(Options&, const fs::path&) {
  std::string out = Usage();
  Wrap(out, "", kAbout, 0);
  const Heading* heading = nullptr;
  for (const OptionSpec& option : kOptions) {
    if (!heading || *heading != option.help.heading) {
      heading = &option.help.heading;
      out += std::string("\n") + kHeadings[static_cast<size_t>(*heading)] + "\n";
    }
    Wrap(out, LabelOf(option), option.help.text, kHelpColumn);
  }
  for (const Paragraph& paragraph : kParagraphs) {
    out += "\n";
    if (paragraph.heading) Wrap(out, "", paragraph.heading, 0);
    Wrap(out, "", paragraph.text, 0);
  }
  std::fputs(out.c_str(), stdout);
  return true;
}

// The option an argument that starts with "-" names, and the value written into it: "--name",
// "--name=value", "-x", or "-xvalue". A value attached to a letter never starts with "-": "-o-x"
// is refused rather than quietly read as the file "-x" ("-o -x" and "--output=-x" say it plainly).
const OptionSpec* Find(const fs::path& arg, std::optional<fs::path>& attached) {
  const fs::path::string_type& text = arg.native();
  if (text.size() > 2 && text[1] == '-') {
    const size_t equals = text.find('=');
    const std::string name = fs::path(text.substr(2, equals - 2)).string();
    for (const OptionSpec& spec : kOptions) {
      if (!spec.value.apply || spec.names.name.empty() || spec.names.name != name) continue;
      if (equals == fs::path::string_type::npos) return &spec;
      attached = fs::path(text.substr(equals + 1));
      return spec.value.needs ? &spec : nullptr;
    }
    return nullptr;
  }
  for (const OptionSpec& spec : kOptions) {
    const char letter = spec.names.letter;
    if (!spec.value.apply || letter == '\0' || text[1] != static_cast<fs::path::value_type>(letter)) continue;
    if (text.size() == 2) return &spec;
    if (!spec.value.needs || text[2] == '-') return nullptr;
    attached = fs::path(text.substr(2));
    return &spec;
  }
  return nullptr;
}

bool IsGivenNamed(std::string_view name, const Options& options) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.names.name == name) return spec.belongs.given && spec.belongs.given(options);
  }
  return false;
}

// What the options given say against one another and against the mode (only those checked before
// the pictures, with `early`): the first message of the rows, unless a mode of texts was given an
// option of pictures, which it says before anything else; nullptr: nothing.
const char* OptionRefused(const Options& options, bool early) {
  const ModeSpec& mode = SpecOf(options.mode);
  const char* first = nullptr;
  for (const OptionSpec& spec : kOptions) {
    const Belongs& belongs = spec.belongs;
    if (!belongs.given || !belongs.given(options) || (early && !belongs.beforePictures)) continue;
    const char* refused = nullptr;
    if (!(belongs.modes & Only(options.mode))) {
      if (mode.kin && !(belongs.modes & mode.kin)) return mode.others;
      refused = belongs.elsewhere ? belongs.elsewhere : mode.others;
    } else if (!belongs.with.option.empty() && !IsGivenNamed(belongs.with.option, options)) {
      refused = belongs.with.message;
    } else if (!belongs.without.option.empty() && IsGivenNamed(belongs.without.option, options)) {
      refused = belongs.without.message;
    }
    if (!first) first = refused;
  }
  return first;
}

// What is wrong with the pictures (the texts of --render and --verify) the mode is given; empty: nothing.
std::string PicturesRefused(const Options& options) {
  const std::vector<fs::path>& pictures = options.pictures;
  const bool fromInput = std::any_of(pictures.begin(), pictures.end(), IsStandardStream);
  if (ReadsTexts(options.mode)) {
    const std::string flag = SpecOf(options.mode).flag;
    if (pictures.empty()) return "no text given";
    if (fromInput) return flag + " reads text files, not standard input";
    if (options.verify) {
      if (pictures.size() != 1) return "--verify takes one text";
      if (IsStandardStream(*options.verify)) return "--verify reads a picture file, not standard input";
    }
    return {};
  }
  if (options.exportPalette && !pictures.empty()) return "--export-palette takes no picture";
  if (options.mode == Mode::kMakeSettings && options.palette && !pictures.empty())
    return "--palette goes without pictures";
  if (pictures.empty() && !options.palette && !options.exportPalette) return "no picture given";
  if (pictures.size() > 1 && fromInput) return "the picture - (standard input) goes alone";
  if (options.format != GridFormat::kText && options.encodingGiven && !options.utf8)
    return "--format csv and --format json write UTF-8 only: --encoding ansi goes with --format text";
  return {};
}

}  // namespace

bool IsStandardStream(const fs::path& path) { return path.native().size() == 1 && path.native()[0] == '-'; }

ColorMatchRule MatchRuleOf(const Options& options) {
  ColorMatchRule rule;
  rule.nearest = options.nearest;
  rule.metric = options.metric;
  rule.maxDistance = options.maxDistance;
  return rule;
}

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
    if (spec->value.needs && !value) {
      if (i + 1 == args.size()) return UsageError("option '" + arg + "' needs " + spec->value.needs);
      value = args[++i];
    }
    if (!spec->value.apply(options, value.value_or(fs::path()))) {
      return UsageError("option '" + arg + "' needs " + spec->value.refused + ", not '" + value->string() +
                        "'");
    }
    if (spec->endsRun) return 0;
  }
  options.mode = ModeOf(options);
  // A run of texts is told first of the options of pictures it was given (those modes are easily
  // mixed up), then of its texts; a run of pictures first of its pictures, then of the options.
  const bool texts = ReadsTexts(options.mode);
  if (const char* refused = OptionRefused(options, !texts)) return UsageError(refused);
  if (const std::string refused = PicturesRefused(options); !refused.empty()) return UsageError(refused);
  if (const char* refused = texts ? nullptr : OptionRefused(options, false)) return UsageError(refused);
  return std::nullopt;
}

}  // namespace ty::tool
