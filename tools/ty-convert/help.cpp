/*
 * Builds the text of -h and --help in one string and writes it to standard output in a single
 * fputs. Usage lays out each mode's forms, LabelOf makes an option's left column, and Wrap fills
 * the rest of a line up to kWidth. Both printers start with the usage lines and the about line. -h
 * then gives each option that has a brief line and ends with kMore. --help gives every option
 * under its heading, then the paragraphs of kParagraphs.
 */
#include "tools/ty-convert/help.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace ty::tool {
namespace {

// -h and --help fit a terminal of 80 columns; an option's help starts at kHelpColumn.
constexpr size_t kWidth = 80;
constexpr size_t kHelpColumn = 24;

// Indexed by the value of an option's Heading, so the order here must follow the values of that
// enumeration.
constexpr const char* kHeadings[] = {"Converting:", "Matching:", "Outputs:", "Palettes:"};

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

// Wrapped at indent 0 under the usage lines in both -h and --help.
constexpr char kAbout[] =
    "Turn BMP and PNG pictures into text with the palette, colour count and compression of TY.ini.";

#ifdef _WIN32
// Printed unwrapped as the last line of -h, so it must fit kWidth on its own.
constexpr char kMore[] = "--help for everything, README.txt beside ty-convert.exe for details";
#else
constexpr char kMore[] = "--help for everything, man ty-convert for details";
#endif

// `text` as lines of at most kWidth columns, each `indent` columns in, the first after `first`
// (or, when `first` leaves no room, below it). A line of the text ("\n") starts a line of its own;
// a word longer than a line stands alone. Blanks at the start of a line of the text are kept.
void Wrap(std::string& out, std::string first, std::string_view text, size_t indent) {
  // A label that leaves fewer than two blanks before the indent goes on a line of its own. For
  // example, a label of 23 columns with indent 24 gives 23 + 2 > 24, so the help starts on the
  // next line. A label of 22 stays, padded to 24.
  std::string line = std::move(first);
  if (!line.empty() && line.size() + 2 > indent) {
    out += line + "\n";
    line.clear();
  }
  // Pads a short label out to the indent. With an empty `first` and indent 0 this leaves the line
  // empty.
  line.resize(indent, ' ');
  while (true) {
    // find gives npos for the last line of the text; min turns that into the size, which is also
    // the signal to stop below.
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view piece = text.substr(0, end);
    // Leading blanks are copied as they are, so the two-blank indent of the example command lines
    // survives wrapping.
    const size_t lead = std::min(piece.find_first_not_of(' '), piece.size());
    line.append(piece.substr(0, lead));
    piece.remove_prefix(lead);
    size_t used = 0;  // words on the line
    while (!piece.empty()) {
      const size_t space = std::min(piece.find(' '), piece.size());
      const std::string_view word = piece.substr(0, space);
      // Breaks only when a word is already on the line. A first word longer than the room left is
      // therefore placed anyway and overruns kWidth rather than looping.
      if (used > 0 && line.size() + 1 + word.size() > kWidth) {
        out += line + "\n";
        line.assign(indent, ' ');
        used = 0;
      }
      if (used > 0) line += ' ';
      line.append(word);
      ++used;
      // When no blank remains, `space` equals the size, and space + 1 would step past the end; min
      // clamps it.
      piece.remove_prefix(std::min(space + 1, piece.size()));
    }
    // Every line of the text ends with its own newline. An empty text still yields one line of
    // `indent` blanks.
    out += line + "\n";
    if (end == text.size()) return;
    text.remove_prefix(end + 1);
    line.assign(indent, ' ');
  }
}

// The usage lines: each form of each mode, continued 18 columns in (under the form's first word) where
// it is too long, and never within a [...] group.
std::string Usage(Rows<ModeSpec> modes) {
  std::string out;
  const std::string program = "ty-convert ";
  for (const ModeSpec& mode : modes) {
    for (const char* form : mode.usage) {
      if (!form) continue;
      // Only the very first form of all modes gets "Usage: "; each later form starts under it with
      // seven blanks.
      std::string line = (out.empty() ? "Usage: " : "       ") + program;
      // 7 + "ty-convert ".size() = 18: continuation lines start under the form's first word.
      const size_t indent = 7 + program.size();
      const std::string_view text(form);
      size_t start = 0;
      int depth = 0;
      bool first = true;
      // k runs one past the end so that the last unit, which has no blank after it, is flushed
      // too.
      for (size_t k = 0; k <= text.size(); ++k) {
        if (k < text.size() && text[k] == '[') ++depth;
        if (k < text.size() && text[k] == ']') --depth;
        // A blank inside [...] (depth > 0) does not end a unit, so a bracketed group is never
        // split across lines. A unit longer than a line overruns kWidth.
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
  // Adds the value with a blank unless the label is only its two leading blanks. Letter o, name
  // output and value PATH give "  -o, --output PATH".
  if (option.value.shown) label += (label.size() > 2 ? " " : "") + std::string(option.value.shown);
  return label;
}

}  // namespace

void PrintShortHelp(Rows<ModeSpec> modes, Rows<OptionSpec> options) {
  std::string out = Usage(modes);
  Wrap(out, "", kAbout, 0);
  out += "\n";
  for (const OptionSpec& option : options) {
    // Options without a brief line are left out of -h.
    if (option.help.brief) Wrap(out, LabelOf(option), option.help.brief, kHelpColumn);
  }
  out += "\n";
  out += kMore;
  out += "\n";
  std::fputs(out.c_str(), stdout);
}

void PrintHelp(Rows<ModeSpec> modes, Rows<OptionSpec> options) {
  std::string out = Usage(modes);
  Wrap(out, "", kAbout, 0);
  const Heading* heading = nullptr;
  for (const OptionSpec& option : options) {
    // A heading is printed whenever it differs from the previous option's, so options of one
    // heading must be adjacent in the table to appear under it only once.
    if (!heading || *heading != option.help.heading) {
      heading = &option.help.heading;
      out += std::string("\n") + kHeadings[static_cast<size_t>(*heading)] + "\n";
    }
    Wrap(out, LabelOf(option), option.help.text, kHelpColumn);
  }
  for (const Paragraph& paragraph : kParagraphs) {
    out += "\n";
    // A paragraph's heading and its text are wrapped separately at column 0, so the heading stands
    // on its own line(s).
    if (paragraph.heading) Wrap(out, "", paragraph.heading, 0);
    Wrap(out, "", paragraph.text, 0);
  }
  std::fputs(out.c_str(), stdout);
}

}  // namespace ty::tool
