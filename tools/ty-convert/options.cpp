#include "tools/ty-convert/options.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ty-convert/messages.h"
#include "tools/ty-convert/option_rows.h"
#include "tools/ty-convert/option_table.h"

namespace fs = std::filesystem;

namespace ty::tool {
namespace {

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

// The option an argument that starts with "-" names, and the value written into it: "--name",
// "--name=value", "-x", or "-xvalue". A value attached to a letter never starts with "-": "-o-x"
// is refused rather than quietly read as the file "-x" ("-o -x" and "--output=-x" say it plainly).
const OptionSpec* Find(const fs::path& arg, std::optional<fs::path>& attached) {
  const fs::path::string_type& text = arg.native();
  if (text.size() > 2 && text[1] == '-') {
    const size_t equals = text.find('=');
    const std::string name = fs::path(text.substr(2, equals - 2)).string();
    for (const OptionSpec& spec : AllOptions()) {
      if (!spec.value.apply || spec.names.name.empty() || spec.names.name != name) continue;
      if (equals == fs::path::string_type::npos) return &spec;
      attached = fs::path(text.substr(equals + 1));
      return spec.value.needs ? &spec : nullptr;
    }
    return nullptr;
  }
  for (const OptionSpec& spec : AllOptions()) {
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
  for (const OptionSpec& spec : AllOptions()) {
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
  for (const OptionSpec& spec : AllOptions()) {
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
