// Which TY.ini ty-convert reads when -s names none: the user's ($XDG_CONFIG_HOME/tessary/TY.ini,
// else ~/.config/tessary/TY.ini), then the one beside the program, then the built-in defaults. Run
// as a user runs it, with HOME and XDG_CONFIG_HOME set (or not) for the run and a copy of the
// program in a folder of the test's own, so that a TY.ini can be put beside it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/image.h"
#include "tests/support/whole_files.h"
#include "tests/tools/tool_run.h"

namespace fs = std::filesystem;

namespace ty::testing {
namespace {

class TyConvertSettingsLookup : public ToolTest {
 protected:
  TyConvertSettingsLookup() : ToolTest("ty-convert-settings-lookup-test-") {}
};

// A TY.ini that gives black and white the symbols `black` and `white`.
std::string TwoSymbols(const std::string& black, const std::string& white) {
  return Ini({{0x000000, black}, {0xFFFFFF, white}});
}

// Where a TY.ini is put, and what the run sets.
struct Case {
  const char* name;
  std::optional<std::string> xdg;  // XDG_CONFIG_HOME: unset, or the value ("@" stands for the case's folder)
  bool home;                       // HOME set to the case's home folder (else unset)
  std::vector<std::string> files;  // the TY.ini files there: "xdg", "home", "beside", "relative"
  std::vector<std::string> extra;  // further arguments before the picture
  std::string text;                // the text expected
};

// Each source gives black and white its own two letters; the defaults are "§" (code page 1251) and "_".
const Case kCases[] = {
    {"the XDG folder first", "@/xdg", true, {"xdg", "home", "beside"}, {}, "xX\r\n"},
    {"no XDG_CONFIG_HOME: ~/.config", std::nullopt, true, {"home", "beside"}, {}, "hH\r\n"},
    {"an empty XDG_CONFIG_HOME counts as unset", "", true, {"home", "beside"}, {}, "hH\r\n"},
    {"a relative XDG_CONFIG_HOME is ignored", "relative", true, {"relative", "home"}, {}, "hH\r\n"},
    {"a relative XDG_CONFIG_HOME, no ~/.config file", "relative", true, {"relative", "beside"}, {}, "bB\r\n"},
    {"with XDG_CONFIG_HOME set, ~/.config is not read", "@/xdg", true, {"home", "beside"}, {}, "bB\r\n"},
    {"no user file: beside the program", "@/xdg", true, {"beside"}, {}, "bB\r\n"},
    {"neither HOME nor XDG_CONFIG_HOME: beside the program", std::nullopt, false, {"beside"}, {}, "bB\r\n"},
    {"none at all: the defaults", "@/xdg", true, {}, {}, "\xA7_\r\n"},
    {"-s wins over all of them", "@/xdg", true, {"xdg", "home", "beside"}, {"-s", "given.ini"}, "gG\r\n"},
};

TEST_F(TyConvertSettingsLookup, TakesTheFirstTyIniThereIs) {
  const fs::path picture = Picture("bw.bmp", MakeImage(2, 1, {0x000000, 0xFFFFFF}));
  int number = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / ("case" + std::to_string(++number));
    const std::vector<std::pair<std::string, fs::path>> places = {{"xdg", folder / "xdg/tessary"},
                                                                  {"home", folder / "home/.config/tessary"},
                                                                  {"beside", folder / "bin"},
                                                                  {"relative", folder / "relative/tessary"}};
    const std::map<std::string, std::string> letters = {
        {"xdg", "xX"}, {"home", "hH"}, {"beside", "bB"}, {"relative", "rR"}};
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "home");
    for (const std::string& file : c.files) {
      for (const auto& [place, path] : places) {
        if (place != file) continue;
        fs::create_directories(path);
        const std::string& two = letters.at(place);
        WriteAll(path / "TY.ini", TwoSymbols(two.substr(0, 1), two.substr(1, 1)));
      }
    }
    WriteAll(folder / "given.ini", TwoSymbols("g", "G"));
    const fs::path program = folder / "bin/ty-convert";
    fs::copy_file(TY_CONVERT_EXE, program);

    std::string command = "cd " + Quoted(folder.string()) + " && env -u XDG_CONFIG_HOME -u HOME";
    if (c.xdg) {
      std::string value = *c.xdg;
      if (value.rfind('@', 0) == 0) value = folder.string() + value.substr(1);
      command += " XDG_CONFIG_HOME=" + Quoted(value);
    }
    if (c.home) command += " HOME=" + Quoted((folder / "home").string());
    command += " " + Quoted(program.string());
    for (const std::string& arg : c.extra) command += " " + Quoted(arg);
    command += " " + Quoted(picture.string()) + " >" + Quoted((folder / "out").string()) + " 2>" +
               Quoted((folder / "err").string());
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << ReadAll(folder / "err");
    EXPECT_EQ(ReadAll(folder / "out"), c.text);
  }
}

// A user's TY.ini that is there but cannot be read is named, not passed over for another.
TEST_F(TyConvertSettingsLookup, AnUnreadableUserFileIsAnError) {
  const fs::path picture = Picture("bw.bmp", MakeImage(2, 1, {0x000000, 0xFFFFFF}));
  fs::create_directories(dir_ / "xdg/tessary/TY.ini");  // a folder where the file should be
  const std::string command = "env XDG_CONFIG_HOME=" + Quoted((dir_ / "xdg").string()) + " " +
                              Quoted(TY_CONVERT_EXE) + " " + Quoted(picture.string()) + " >" +
                              Quoted((dir_ / "out").string()) + " 2>" + Quoted((dir_ / "err").string());
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
  EXPECT_EQ(ReadAll(dir_ / "out"), "");
  EXPECT_NE(ReadAll(dir_ / "err").find((dir_ / "xdg/tessary/TY.ini").string() + ": cannot read the settings"),
            std::string::npos)
      << ReadAll(dir_ / "err");
}

}  // namespace
}  // namespace ty::testing
