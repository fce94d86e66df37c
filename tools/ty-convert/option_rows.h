#pragma once
// The rows of ty-convert's table of modes and options: what each option is called, the value it
// takes, its lines of the help and the modes and options it goes with.

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "tools/ty-convert/run_options.h"

namespace ty::tool {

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

enum class Heading { kConverting, kMatching, kOutputs, kPalettes };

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
  bool (*apply)(Options& options, const std::filesystem::path& value);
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

// A table's rows, walked where the table itself is out of sight.
template <typename Row>
struct Rows {
  const Row* first;
  size_t count;
  template <size_t kCount>
  constexpr Rows(const Row (&rows)[kCount]) : first(rows), count(kCount) {}
  const Row* begin() const { return first; }
  const Row* end() const { return first + count; }
};

}  // namespace ty::tool
