/*
 * Tests how the program's settings are read from and written to an INI-style profile. Each test
 * drives WriteSettings and ReadSettings either through an IniTextProfile wrapped around a parsed
 * IniText or through a RecordingProfile that logs every access. Helpers turn text into read values
 * and values into written text, and compare every stored field. Unusual supplies values unlike the
 * defaults, so a key that is skipped or misread shows up as a difference. The tests cover key
 * order and count, fallback on missing or malformed entries, the spelling and quoting of values,
 * round trips, and unknown file content that must survive a write.
 */
#include "core/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ini_text.h"

namespace ty {
namespace {

// Every line of the text without its CR LF; fails the test on a line end of any other kind.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The loop stops once start reaches the end, so empty text gives no lines and a text ending in
  // CR LF ends exactly at its size.
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text does not end with CR LF";
      // Breaking here keeps an unterminated tail out of the result, so the failure is reported
      // once rather than as a bogus line.
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // Skips both bytes of the CR LF.
    start = end + 2;
  }
  // A lone CR or LF inside a line would pass the CR LF split unnoticed, so each line is checked
  // again.
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line break in: " << line;
  }
  return lines;
}

// Parses before as the existing file, writes the settings into it and returns the whole text; the
// default empty before gives a first-run file.
std::string WrittenText(const AppOptions& options, const ConversionSettings& settings,
                        const std::string& before = "") {
  IniText document = IniText::Parse(before);
  IniTextProfile profile(document);
  // WriteSettings reaches document only through the profile, so document.Text() afterwards is the
  // written file.
  WriteSettings(profile, options, settings);
  return document.Text();
}

// Holds options and settings as one unit; Stored{} is the starting state that the first-run tests
// compare against.
struct Stored {
  AppOptions options;
  ConversionSettings settings = DefaultSettings();
};

// current is taken by value and read over, so any key the file lacks keeps the value passed in; by
// default that is the first-run state.
Stored ReadFrom(const std::string& fileText, Stored current = Stored{}) {
  IniText document = IniText::Parse(fileText);
  ReadSettings(IniTextProfile(document), current.options, current.settings);
  return current;
}

// Compares every option, the colour-count index, each palette entry's colour and symbol, and all
// compression fields.
void ExpectSame(const Stored& actual, const Stored& expected) {
  const AppOptions& a = actual.options;
  const AppOptions& e = expected.options;
  EXPECT_EQ(a.StayOnTop, e.StayOnTop);
  EXPECT_EQ(a.TranspValue, e.TranspValue);
  EXPECT_EQ(a.ShowDelImage, e.ShowDelImage);
  EXPECT_EQ(a.ShowStartConv, e.ShowStartConv);
  EXPECT_EQ(a.ShowStopConv, e.ShowStopConv);
  EXPECT_EQ(a.ShowAfterConv, e.ShowAfterConv);
  EXPECT_EQ(a.ShowFullExit, e.ShowFullExit);
  EXPECT_EQ(a.SetFlashWin, e.SetFlashWin);
  EXPECT_EQ(a.SetFocAftConv, e.SetFocAftConv);
  EXPECT_EQ(a.ShowParWinErr, e.ShowParWinErr);
  EXPECT_EQ(actual.settings.colorCountIndex, expected.settings.colorCountIndex);
  for (size_t i = 0; i < actual.settings.palette.size(); ++i) {
    // Entries are reported 1-based to match the Color[n] keys in the file.
    EXPECT_EQ(actual.settings.palette[i].Color, expected.settings.palette[i].Color) << "entry " << i + 1;
    EXPECT_EQ(actual.settings.palette[i].Symbol, expected.settings.palette[i].Symbol) << "entry " << i + 1;
  }
  const Compression& ac = actual.settings.compression;
  const Compression& ec = expected.settings.compression;
  EXPECT_EQ(ac.shrink, ec.shrink);
  EXPECT_EQ(ac.horizontal, ec.horizontal);
  EXPECT_EQ(ac.horizontalFactorIndex, ec.horizontalFactorIndex);
  EXPECT_EQ(ac.vertical, ec.vertical);
  EXPECT_EQ(ac.verticalFactorIndex, ec.verticalFactorIndex);
}

// Values unlike the defaults in every item, all within their lists.
Stored Unusual() {
  Stored s;
  // TranspValue 128 differs from the first-run 255, and every switch is on where the defaults are
  // off.
  s.options = AppOptions{true, 128, true, true, true, true, true, true, true, true};
  // 47 lies inside the 0..48 range that the out-of-range test accepts.
  s.settings.colorCountIndex = 47;
  for (int i = 0; i < kPaletteSize; ++i) {
    // Entry n gets colour n times 0x010203 and symbol s(n-1). Entry 50 gets 3302550, below 2^31,
    // which the walk test relies on.
    s.settings.palette[static_cast<size_t>(i)] =
        ColorEntry{0x010203u * static_cast<uint32_t>(i + 1), "s" + std::to_string(i)};
  }
  // 7 is the last horizontal factor index in range, since 8 is treated as outside it.
  s.settings.compression = Compression{true, true, 7, true, 3};
  return s;
}

TEST(SettingsFileTest, AFirstRunWritesEveryKeyInItsOrder) {
  std::vector<std::string> expected = {
      "[WINDOWS]",
      "StayOnTop=0",
      "TranspValue=255",
      "[QUESTIONS]",
      "ShowDelImage=0",
      "ShowStartConv=0",
      "ShowStopConv=0",
      "ShowAfterConv=0",
      "ShowFullExit=0",
      "[MESSAGES]",
      "SetFlashWin=0",
      "[OTHER]",
      "SetFocAftConv=0",
      "ShowParWinErr=0",
      "[COLORS]",
      "Colors_Numb=0",
      "Color[1].Color=0",
      "Color[1].Symbol=\xA7",
      "Color[2].Color=16777215",
      "Color[2].Symbol=_",
  };
  // Entries 3 to 50 start with colour 0 and an empty symbol.
  for (int n = 3; n <= 50; ++n) {
    expected.push_back("Color[" + std::to_string(n) + "].Color=0");
    expected.push_back("Color[" + std::to_string(n) + "].Symbol=");
  }
  for (const char* line : {"[IMAGERAR]", "Rar=0", "Hor=0", "Hor_Numb=0", "Ver=0", "Ver_Numb=0"}) {
    expected.push_back(line);
  }
  // Ten options, Colors_Numb, 100 colour and symbol keys and five compression keys make 116 keys,
  // plus six section headers.
  ASSERT_EQ(expected.size(), static_cast<size_t>(kSettingsKeyCount + 6));

  const std::string text = WrittenText(AppOptions{}, DefaultSettings());
  EXPECT_EQ(Lines(text), expected);
  // Comparing raw bytes as well checks that the file starts directly with the first header and
  // uses CR LF.
  const std::string start =
      "[WINDOWS]\r\nStayOnTop=0\r\nTranspValue=255\r\n[QUESTIONS]\r\nShowDelImage=0\r\n";
  EXPECT_EQ(text.substr(0, start.size()), start);
  // The last 12 bytes are the final key and one CR LF, so nothing follows it.
  EXPECT_EQ(text.substr(text.size() - 12), "Ver_Numb=0\r\n");
}

// Records every access, to see the walk itself rather than its effect on a file.
class RecordingProfile final : public Profile {
 public:
  // One profile access, in the order it was made.
  struct Call {
    std::string section, key, value;  // value: the text written, or the default given
  };
  // Returning the fallback makes this reader a no-op on the values, while the fallback is logged
  // as the value.
  int32_t ReadInt(std::string_view section, std::string_view key, int32_t fallback) const override {
    calls.push_back({std::string(section), std::string(key), std::to_string(fallback)});
    return fallback;
  }
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const override {
    calls.push_back({std::string(section), std::string(key), std::string(fallback)});
    return std::string(fallback);
  }
  void WriteString(std::string_view section, std::string_view key, std::string_view value) override {
    calls.push_back({std::string(section), std::string(key), std::string(value)});
  }
  // Mutable because the read methods are const but must still record.
  mutable std::vector<Call> calls;
};

TEST(SettingsFileTest, ReadingAndWritingWalkTheSameKeysWithTheCurrentValues) {
  Stored current = Unusual();
  current.settings.palette[4].Symbol = "plain";  // a symbol written as it is

  RecordingProfile writer;
  WriteSettings(writer, current.options, current.settings);
  RecordingProfile reader;
  Stored read = current;
  ReadSettings(reader, read.options, read.settings);

  // The writer touches each key exactly once.
  ASSERT_EQ(writer.calls.size(), static_cast<size_t>(kSettingsKeyCount));
  ASSERT_EQ(reader.calls.size(), writer.calls.size());
  std::set<std::pair<std::string, std::string>> distinct;
  std::vector<std::string> sectionOrder;
  for (size_t i = 0; i < writer.calls.size(); ++i) {
    const RecordingProfile::Call& w = writer.calls[i];
    const RecordingProfile::Call& r = reader.calls[i];
    EXPECT_EQ(r.section, w.section) << i;
    EXPECT_EQ(r.key, w.key) << i;
    // The default of every read is the current value, spelled as its write spells it (the
    // colours here are all below 2^31, where both spellings agree).
    EXPECT_EQ(r.value, w.value) << w.key;
    distinct.insert({w.section, w.key});
    // A new entry is added only when the section changes, so a section revisited later would
    // appear twice and fail the order check.
    if (sectionOrder.empty() || sectionOrder.back() != w.section) sectionOrder.push_back(w.section);
  }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kSettingsKeyCount));
  EXPECT_EQ(sectionOrder,
            (std::vector<std::string>{"WINDOWS", "QUESTIONS", "MESSAGES", "OTHER", "COLORS", "IMAGERAR"}));
  // Calls 0 to 9 are the ten options and call 10 is Colors_Numb. Entry n's colour is at 9+2n and
  // its symbol at 10+2n, so 110 is SymbolKey(50), and 111 to 115 are the compression keys.
  EXPECT_EQ(writer.calls[10].key, "Colors_Numb");
  EXPECT_EQ(writer.calls[11].key, ColorKey(1));
  EXPECT_EQ(writer.calls[11].value, std::to_string(current.settings.palette[0].Color));
  EXPECT_EQ(writer.calls[12].key, SymbolKey(1));
  EXPECT_EQ(writer.calls[12].value, current.settings.palette[0].Symbol);
  EXPECT_EQ(writer.calls[110].key, SymbolKey(50));
  EXPECT_EQ(writer.calls.back().key, "Ver_Numb");
  ExpectSame(read, current);  // a reader that knows no key changes nothing
}

TEST(SettingsFileTest, KeysTheFileLacksKeepTheirCurrentValues) {
  // An empty file, a bare section, an unknown key, and a header missing its closing bracket, whose
  // Colors_Numb therefore belongs to no known section.
  const std::string files[] = {"", "[WINDOWS]\r\n", "[COLORS]\r\nunknown=1\r\n",
                               "[colors\r\nColors_Numb=5\r\n"};
  for (const std::string& file : files) {
    // Reading over both Unusual and the defaults keeps a fallback from passing by coincidence.
    ExpectSame(ReadFrom(file, Unusual()), Unusual());
    ExpectSame(ReadFrom(file), Stored{});
  }
}

TEST(SettingsFileTest, ValuesAreReadWithTheirEncodings) {
  struct Case {
    std::string file;
    std::function<void(Stored&)> change;  // what the file changes in the values read over
    bool overUnusual = false;             // read over Unusual() rather than the defaults
  };
  // Beyond plain values, this expects the following: -1 reads back as 0xFFFFFFFF; section and key
  // names match regardless of case; any nonzero number sets a switch; 4294967295 wraps to -1; a
  // hex value is accepted; a non-number clears a switch; and a symbol loses its surrounding
  // blanks. The overUnusual cases show that zero and false really overwrite set values.
  const Case cases[] = {
      {"[COLORS]\r\nColors_Numb=3\r\n", [](Stored& s) { s.settings.colorCountIndex = 3; }},
      {"[COLORS]\r\nColors_Numb=48\r\n", [](Stored& s) { s.settings.colorCountIndex = 48; }},
      {"[COLORS]\r\nColor[3].Color=255\r\n", [](Stored& s) { s.settings.palette[2].Color = 0x0000FF; }},
      {"[COLORS]\r\nColor[50].Color=-1\r\n", [](Stored& s) { s.settings.palette[49].Color = 0xFFFFFFFFu; }},
      {"[COLORS]\r\nColor[2].Symbol=\r\n", [](Stored& s) { s.settings.palette[1].Symbol = ""; }},
      {"[COLORS]\r\nColor[7].Symbol=  ab  \r\n", [](Stored& s) { s.settings.palette[6].Symbol = "ab"; }},
      {"[WINDOWS]\r\nStayOnTop=7\r\n", [](Stored& s) { s.options.StayOnTop = true; }},
      {"[windows]\r\nstayontop=-1\r\n", [](Stored& s) { s.options.StayOnTop = true; }},
      {"[WINDOWS]\r\nTranspValue=511\r\n", [](Stored& s) { s.options.TranspValue = 511; }},
      {"[WINDOWS]\r\nTranspValue=4294967295\r\n", [](Stored& s) { s.options.TranspValue = -1; }},
      {"[QUESTIONS]\r\nShowFullExit=1\r\nShowDelImage=0x10\r\n",
       [](Stored& s) {
         s.options.ShowFullExit = true;
         s.options.ShowDelImage = true;
       }},
      {"[MESSAGES]\r\nSetFlashWin=yes\r\n", [](Stored& s) { s.options.SetFlashWin = false; }, true},
      {"[WINDOWS]\r\nStayOnTop=0\r\n", [](Stored& s) { s.options.StayOnTop = false; }, true},
      {"[COLORS]\r\nColors_Numb=0\r\n", [](Stored& s) { s.settings.colorCountIndex = 0; }, true},
      {"[OTHER]\r\nSetFocAftConv=1\r\nShowParWinErr=2\r\n",
       [](Stored& s) {
         s.options.SetFocAftConv = true;
         s.options.ShowParWinErr = true;
       }},
      {"[IMAGERAR]\r\nRar=1\r\nHor=1\r\nHor_Numb=7\r\nVer=1\r\nVer_Numb=5\r\n",
       [](Stored& s) {
         s.settings.compression = Compression{true, true, 7, true, 5};
       }},
      // Switches in a section other than their own are not theirs.
      {"[WINDOWS]\r\nRar=1\r\n", [](Stored&) {}},
  };
  for (const Case& c : cases) {
    // Each case picks its own base, and the expectation is that base plus the case's change.
    const Stored base = c.overUnusual ? Unusual() : Stored{};
    Stored expected = base;
    c.change(expected);
    SCOPED_TRACE(c.file);
    ExpectSame(ReadFrom(c.file, base), expected);
  }
  // Index 3 gives 5 colours and 48 gives 50; both fit a count two above the index.
  EXPECT_EQ(ColorCount(ReadFrom("[COLORS]\r\nColors_Numb=3\r\n").settings), 5);
  EXPECT_EQ(ColorCount(ReadFrom("[COLORS]\r\nColors_Numb=48\r\n").settings), 50);
}

TEST(SettingsFileTest, AnEmptyValueKeepsTheCurrentNumberButEmptiesASymbol) {
  Stored current = Unusual();
  const Stored read = ReadFrom(
      "[WINDOWS]\r\nStayOnTop=\r\nTranspValue=\r\n[COLORS]\r\nColors_Numb=\r\nColor[1].Color=\r\n"
      "Color[1].Symbol=\r\n",
      current);
  // Empty numbers keep the current values, but an empty symbol is read as empty.
  current.settings.palette[0].Symbol = "";
  ExpectSame(read, current);
}

TEST(SettingsFileTest, AnIndexOutsideItsListSelectsTheFirstItem) {
  struct Case {
    std::string key;
    std::string value;
  };
  // 49 is one past the last colour index 48, abc is not a number, and 8 is one past the last
  // horizontal index 7.
  const Case cases[] = {{"Colors_Numb", "49"},  {"Colors_Numb", "-1"}, {"Colors_Numb", "1000"},
                        {"Colors_Numb", "abc"}, {"Hor_Numb", "8"},     {"Hor_Numb", "-2147483648"},
                        {"Ver_Numb", "-5"},     {"Ver_Numb", "99"}};
  for (const Case& c : cases) {
    const std::string section = c.key == "Colors_Numb" ? "COLORS" : "IMAGERAR";
    const std::string file = "[" + section + "]\r\n" + c.key + "=" + c.value + "\r\n";
    SCOPED_TRACE(file);
    const Stored read = ReadFrom(file, Unusual());
    Stored expected = Unusual();
    if (c.key == "Colors_Numb") expected.settings.colorCountIndex = 0;
    if (c.key == "Hor_Numb") expected.settings.compression.horizontalFactorIndex = 0;
    if (c.key == "Ver_Numb") expected.settings.compression.verticalFactorIndex = 0;
    ExpectSame(read, expected);
    // Writing back over the same file is expected to replace the bad value with index 0.
    const std::vector<std::string> lines = Lines(WrittenText(read.options, read.settings, file));
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.key + "=0"), lines.end());
  }
}

TEST(SettingsFileTest, ValuesAreWrittenBackInTheirOwnSpelling) {
  struct Case {
    std::string file;
    std::string line;  // the line that replaces the file's
  };
  const Case cases[] = {
      {"[WINDOWS]\r\nStayOnTop=7\r\n", "StayOnTop=1"},
      {"[WINDOWS]\r\nStayOnTop=0x0\r\n", "StayOnTop=0"},
      {"[WINDOWS]\r\nTranspValue=511\r\n", "TranspValue=511"},
      {"[WINDOWS]\r\nTranspValue=4294967295\r\n", "TranspValue=-1"},
      {"[WINDOWS]\r\nTranspValue= 0x80 \r\n", "TranspValue=128"},
      {"[COLORS]\r\nColor[1].Color=-1\r\n", "Color[1].Color=4294967295"},
      {"[COLORS]\r\nColor[3].Color=\"255\"\r\n", "Color[3].Color=255"},
      {"[COLORS]\r\nColor[4].Symbol='q'\r\n", "Color[4].Symbol=q"},
      {"[COLORS]\r\nColor[4].Symbol=\"  \"\r\n", "Color[4].Symbol=\"  \""},  // read as two spaces
      {"[COLORS]\r\ncolor[4].symbol=z\r\n", "color[4].symbol=z"},            // the file's own spelling
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Stored read = ReadFrom(c.file);
    const std::vector<std::string> lines = Lines(WrittenText(read.options, read.settings, c.file));
    // The file's key is replaced in place and every other key is added, so the line count matches
    // a first-run file.
    ASSERT_EQ(lines.size(), static_cast<size_t>(kSettingsKeyCount + 6));
    // lines[0] is the section header; lines[1] is still the file's own key line.
    EXPECT_EQ(lines[1], c.line);  // the file's own key stays where it was, in place
  }
}

TEST(SettingsFileTest, SymbolsAreQuotedOnlyWhenTheReadersWouldChangeThem) {
  struct Case {
    std::string symbol;
    std::string written;
  };
  // Leading or trailing blanks or tabs, a leading quote of either kind, and some single bytes
  // force double quotes, while inner quotes, = and brackets do not. A CR, LF or NUL cuts the
  // symbol there: a space then LF then b becomes "a " and needs quoting.
  const Case cases[] = {
      {"", ""},
      {"_", "_"},
      {"\xA7", "\xA7"},
      {"ab c", "ab c"},
      {"a\"", "a\""},
      {"=", "="},
      {"[x]", "[x]"},
      {"\xC0", "\xC0"},
      {" ", "\" \""},
      {"  x ", "\"  x \""},
      {"x\t", "\"x\t\""},
      {"\xA0", "\"\xA0\""},
      {"\"q\"", "\"\"q\"\""},
      {"'q'", "\"'q'\""},
      {"\"", "\"\"\""},
      {"'a", "\"'a\""},
      {"x\r\ny", "x"},
      {"a \nb", "\"a \""},
      {"\r", ""},
      {std::string("a\0b", 3), "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SymbolProfileValue(c.symbol), c.written) << c.symbol;
  }
}

TEST(SettingsFileTest, EverySymbolComesBackExactly) {
  std::vector<std::string> symbols = {
      " ",        "  x ", "\"q\"", "'q'",  "\xC0", "\xC0\xE1\xFF", "ab",    "#",  "",
      "\t",       "x\t",  "\"",    "'",    "\"a",  "a\"",          "'q\"",  "=",  "[x]",
      ";",        "\xA0", "\xA7",  "a b",  "\"\"", "''",           "\" \"", "  ", "x=y",
      "\xB8\xA8", "0x10", "\x01",  "\x7F", "\x1A", "a\"b\"",
  };
  // The case list holds 33 symbols, so this 34th fits within the 50 palette entries.
  symbols.push_back(std::string(kProfileStringLimit, '#'));  // the longest a reader gives back
  Stored written;
  ASSERT_LE(symbols.size(), static_cast<size_t>(kPaletteSize));
  for (size_t i = 0; i < symbols.size(); ++i) written.settings.palette[i].Symbol = symbols[i];

  const std::string text = WrittenText(written.options, written.settings);
  // Reading over Unusual means even the empty symbol must actually be read back, not left as a
  // default.
  const Stored read = ReadFrom(text, Unusual());
  for (size_t i = 0; i < symbols.size(); ++i) {
    EXPECT_EQ(read.settings.palette[i].Symbol, symbols[i]) << "entry " << i + 1;
  }
  const std::vector<std::string> lines = Lines(text);
  // Entry 9 holds the empty symbol, entry 1 the single space that needs quotes, and entry 7 the
  // plain ab.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Color[9].Symbol="), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Color[1].Symbol=\" \""), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Color[7].Symbol=ab"), lines.end());
}

TEST(SettingsFileTest, ALineBreakInASymbolCannotAddKeys) {
  Stored written;
  written.settings.palette[0].Symbol = "x\r\nColors_Numb=48\r\n[IMAGERAR]\r\nRar=1";
  written.settings.palette[1].Symbol = "y\nTranspValue=0";
  const std::string text = WrittenText(written.options, written.settings);
  // An unchanged line count shows that no text after a break became a line of its own.
  EXPECT_EQ(Lines(text).size(), static_cast<size_t>(kSettingsKeyCount + 6));

  const Stored read = ReadFrom(text);
  Stored expected;
  // Each symbol is expected to be cut at its first line break.
  expected.settings.palette[0].Symbol = "x";
  expected.settings.palette[1].Symbol = "y";
  ExpectSame(read, expected);
}

TEST(SettingsFileTest, WhatIsWrittenReadsBackTheSame) {
  const Stored written = Unusual();
  const std::string text = WrittenText(written.options, written.settings);
  ExpectSame(ReadFrom(text), written);
  // Writing the same values again changes no byte.
  EXPECT_EQ(WrittenText(written.options, written.settings, text), text);
}

TEST(SettingsFileTest, WritingChangesOnlyTheFile) {
  Stored values = Unusual();
  IniText document;
  IniTextProfile profile(document);
  WriteSettings(profile, values.options, values.settings);
  // Writing must not alter the values it was given.
  ExpectSame(values, Unusual());

  Stored back;
  // Reading the same document through the same profile returns what was written.
  ReadSettings(profile, back.options, back.settings);
  ExpectSame(back, Unusual());
}

TEST(SettingsFileTest, WhatTheProgramDoesNotKnowSurvivesAWrite) {
  const std::string before =
      "; my notes\r\n"
      "[WINDOWS]\r\n"
      "StayOnTop=1\r\n"
      "MyKey=hello\r\n"
      "\r\n"
      "[MINE]\r\n"
      "a = b\r\n"
      "[COLORS]\r\n"
      "garbage line\r\n"
      "Color[51].Color=5\r\n";
  const Stored read = ReadFrom(before);
  const std::string after = WrittenText(read.options, read.settings, before);
  // Missing keys are appended after the last existing line of their own section. TranspValue lands
  // after MyKey and before the blank line, and the COLORS keys land after the garbage line and
  // Color[51].
  const std::string expectedStart =
      "; my notes\r\n"
      "[WINDOWS]\r\n"
      "StayOnTop=1\r\n"
      "MyKey=hello\r\n"
      "TranspValue=255\r\n"
      "\r\n"
      "[MINE]\r\n"
      "a = b\r\n"
      "[COLORS]\r\n"
      "garbage line\r\n"
      "Color[51].Color=5\r\n"
      "Colors_Numb=0\r\n"
      "Color[1].Color=0\r\n";
  EXPECT_EQ(after.substr(0, expectedStart.size()), expectedStart);
  // The seven extra lines are the comment, MyKey, the blank line, the [MINE] header, its a = b
  // line, the garbage line and Color[51].
  EXPECT_EQ(Lines(after).size(), static_cast<size_t>(kSettingsKeyCount + 6 + 7));
  ExpectSame(ReadFrom(after), read);
}

TEST(SettingsFileTest, OnlyTheLowByteOfTheTransparencyTakesEffect) {
  // Only the low byte counts: 511 gives 255, 256 gives 0, -1 gives 255 and INT32_MIN gives 0.
  const std::pair<int32_t, uint8_t> cases[] = {{255, 255}, {128, 128}, {0, 0},    {1, 1},
                                               {511, 255}, {256, 0},   {-1, 255}, {INT32_MIN, 0}};
  for (const auto& [value, alpha] : cases) EXPECT_EQ(TranspAlpha(value), alpha) << value;
}

}  // namespace
}  // namespace ty
