#pragma once
// ty-convert run as a user runs it, from a shell, in a folder of the test's own.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/image.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/whole_files.h"

namespace ty::testing {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string Quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Text as one line: its line breaks and runs of blanks each one blank, so that a check of the help
// does not depend on where a sentence is wrapped or how far its columns are indented.
inline std::string Flowed(const std::string& text) {
  std::string flowed;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || (!flowed.empty() && flowed.back() != ' ')) flowed += blank ? ' ' : c;
  }
  return flowed;
}

// A picture of w x h pixels, row by row from the top.
inline Image MakeImage(int w, int h, std::vector<uint32_t> pixels) {
  Image img;
  img.width = w;
  img.height = h;
  img.pixels = std::move(pixels);
  return img;
}

// A palette entry as a test's TY.ini holds it.
struct Entry {
  uint32_t color;      // 0x00BBGGRR, as TY.ini holds it
  std::string symbol;  // bytes of code page 1251
};

// A TY.ini of the entries, all of them taking part (a symbol with a blank at an end in double
// quotes, as TY.ini keeps it); shrinking horizontally x2 when asked.
inline std::string Ini(const std::vector<Entry>& entries, bool shrink = false) {
  std::string ini = "[COLORS]\r\nColors_Numb=" + std::to_string(entries.size() - 2) + "\r\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    ini += "Color[" + n + "].Color=" + std::to_string(entries[i].color) + "\r\n";
    const std::string& symbol = entries[i].symbol;
    const bool blankEnd = !symbol.empty() && (symbol.front() == ' ' || symbol.back() == ' ');
    ini += "Color[" + n + "].Symbol=" + (blankEnd ? "\"" + symbol + "\"" : symbol) + "\r\n";
  }
  ini += std::string("[IMAGERAR]\r\nRar=") + (shrink ? "1" : "0") +
         "\r\nHor=1\r\nHor_Numb=0\r\nVer=0\r\nVer_Numb=0\r\n";
  return ini;
}

// Each test gets an empty folder, named after the test and the run's seed so that runs side by
// side keep apart, and removed afterwards.
class ToolTest : public ::testing::Test {
 protected:
  explicit ToolTest(std::string folderPrefix) : folderPrefix_(std::move(folderPrefix)) {}

  void SetUp() override {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    dir_ = std::filesystem::temp_directory_path() /
           (folderPrefix_ + std::to_string(unit.random_seed()) + "-" + unit.current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // With `input`, the tool's standard input is that file, piped through cat as another program
  // would pipe it (or, given `<`, the file itself); `environment` is put before the command
  // ("TMPDIR=/x ").
  enum class Input { kPiped, kRedirected };
  Outcome Run(const std::vector<std::string>& args, const std::filesystem::path& input = {},
              const std::string& environment = "", Input how = Input::kPiped) {
    std::string command = input.empty() || how == Input::kRedirected ? "" : "cat " + Quoted(input.string()) + " | ";
    command += environment + Quoted(TY_CONVERT_EXE);
    for (const std::string& a : args) command += " " + Quoted(a);
    if (!input.empty() && how == Input::kRedirected) command += " <" + Quoted(input.string());
    command += " >" + Quoted((dir_ / "stdout").string()) + " 2>" + Quoted((dir_ / "stderr").string());
    Outcome o;
    const int raw = std::system(command.c_str());
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = ReadAll(dir_ / "stdout");
    o.err = ReadAll(dir_ / "stderr");
    return o;
  }

  // The picture as a 24-bit BMP in the test's folder.
  std::filesystem::path Picture(const std::string& name, const Image& img) {
    const std::filesystem::path path = dir_ / name;
    const std::vector<uint8_t> bytes = WriteBmp24(img);
    WriteAll(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }

  std::filesystem::path dir_;

 private:
  std::string folderPrefix_;
};

}  // namespace ty::testing
