#include "tools/ty-convert/option_table.h"

#include <cstdio>
#include <iterator>

#include "core/chart_svg.h"
#include "core/settings_model.h"
#include "tools/ty-convert/help.h"
#include "tools/ty-convert/option_values.h"
#include "ty/version.h"

namespace fs = std::filesystem;

namespace ty::tool {
namespace {

constexpr char kVersion[] = TY_VERSION_TEXT;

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

bool ShowShortHelp(Options&, const fs::path&);
bool ShowHelp(Options&, const fs::path&);

bool ShowVersion(Options&, const fs::path&) {
  std::printf("ty-convert %s\n", kVersion);
  return true;
}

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

bool ShowShortHelp(Options&, const fs::path&) {
  PrintShortHelp(kModes, kOptions);
  return true;
}

bool ShowHelp(Options&, const fs::path&) {
  PrintHelp(kModes, kOptions);
  return true;
}

}  // namespace

Rows<OptionSpec> AllOptions() { return kOptions; }

const ModeSpec& SpecOf(Mode mode) { return kModes[static_cast<size_t>(mode)]; }

}  // namespace ty::tool
