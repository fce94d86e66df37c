// ty-convert.exe and the program's saved text: the same bytes for the same picture and the same
// TY.ini, with the TY.ini the program itself wrote at its exit.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/png/png_test_files.h"
#include "tests/win/code_page.h"
#include "tests/win/driver.h"
#include "tests/win/files.h"
#include "tests/win/journey.h"
#include "tests/win/main_window_view.h"
#include "tests/win/pictures.h"

namespace ty::testing {
namespace {

// The standard handles a started ty-convert.exe inherits; all three must be inheritable.
struct StandardHandles {
  HANDLE input;
  HANDLE output;
  HANDLE error;
};

// Starts ty-convert.exe (beside the tests) with the arguments; without `io` it inherits no handle at
// all, so that nothing of the test's own stays open in it. The process, or nullptr.
HANDLE StartTyConvert(const std::wstring& arguments, const StandardHandles* io = nullptr) {
  const std::wstring exe = ExeFolder() + L"ty-convert.exe";
  std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (io != nullptr) {
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = io->input;
    si.hStdOutput = io->output;
    si.hStdError = io->error;
  }
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, io != nullptr, CREATE_NO_WINDOW,
                      nullptr, nullptr, &si, &pi)) {
    return nullptr;
  }
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

// Waits up to a minute for a started ty-convert.exe and closes it; its exit code, or STILL_ACTIVE
// when it was still running, in which case it is ended so that it cannot outlive the test.
DWORD WaitForTyConvert(HANDLE process) {
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process, 60000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process, &code);
  } else {
    TerminateProcess(process, 1);
  }
  CloseHandle(process);
  return code;
}

// Runs ty-convert.exe with the arguments; its exit code, or -1 when it did not start.
int RunTyConvert(const std::wstring& arguments) {
  const HANDLE process = StartTyConvert(arguments);
  return process == nullptr ? -1 : static_cast<int>(WaitForTyConvert(process));
}

struct PipedRun {
  DWORD code = STILL_ACTIVE;  // still running after a minute: ended by the test
  std::string out;
};

// Runs ty-convert.exe with `input` written into its standard input through a pipe and its standard
// output read through another, its standard error into errorFile. A reader that stops early:
// after `keep` bytes the test closes its end of the output pipe.
PipedRun RunTyConvertPiped(const std::wstring& arguments, const std::string& input, const std::wstring& errorFile,
                           size_t keep = std::string::npos) {
  PipedRun run;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, &inherited, 0)) return run;
  if (!CreatePipe(&outRead, &outWrite, &inherited, 0)) {
    CloseHandle(inRead);
    CloseHandle(inWrite);
    return run;
  }
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  const HANDLE error = CreateFileW(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  const StandardHandles io{inRead, outWrite, error};
  const HANDLE process = StartTyConvert(arguments, &io);
  const bool started = process != nullptr;
  CloseHandle(inRead);
  CloseHandle(outWrite);
  if (error != INVALID_HANDLE_VALUE) CloseHandle(error);
  std::thread writer([&] {
    for (size_t done = 0; started && done < input.size();) {
      DWORD wrote = 0;
      const DWORD ask = static_cast<DWORD>(std::min<size_t>(input.size() - done, 1 << 16));
      if (!WriteFile(inWrite, input.data() + done, ask, &wrote, nullptr)) break;
      done += wrote;
    }
    CloseHandle(inWrite);
  });
  for (char chunk[4096]; started && run.out.size() < keep;) {
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(sizeof chunk, keep - run.out.size()));
    if (!ReadFile(outRead, chunk, ask, &got, nullptr) || got == 0) break;
    run.out.append(chunk, got);
  }
  CloseHandle(outRead);
  if (started) run.code = WaitForTyConvert(process);
  writer.join();
  return run;
}

// The temporary folder (%TMP% and %TEMP%) of the programs the test starts, while the object lives.
class TemporaryFolderOfPrograms {
 public:
  explicit TemporaryFolderOfPrograms(const std::wstring& folder) {
    for (const wchar_t* name : {L"TMP", L"TEMP"}) {
      wchar_t value[32768];
      const DWORD n = GetEnvironmentVariableW(name, value, 32768);
      saved_.emplace_back(name, n > 0 && n < 32768 ? std::wstring(value, n) : std::wstring());
      SetEnvironmentVariableW(name, folder.c_str());
    }
  }
  ~TemporaryFolderOfPrograms() {
    for (const auto& [name, value] : saved_) SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
  }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> saved_;
};

// Runs ty-convert.exe with the file `input` as its standard input (as `< input` gives it) and its
// standard output into `output`; the exit code.
DWORD RunTyConvertFromFile(const std::wstring& arguments, const std::wstring& input, const std::wstring& output) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE in = CreateFileW(input.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherited, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE out = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD code = STILL_ACTIVE;
  if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE) {
    const StandardHandles io{in, out, GetStdHandle(STD_ERROR_HANDLE)};
    const HANDLE process = StartTyConvert(arguments, &io);
    if (process != nullptr) code = WaitForTyConvert(process);
  }
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  return code;
}

// A palette of five entries over the quadrant picture's colours: a space (which the file keeps
// only in quotes), a Cyrillic letter, a two-character symbol, an empty symbol, and black, which
// the picture lacks. Compression x2 in both directions.
std::string HandMadeSettings() {
  return "[COLORS]\r\nColors_Numb=3\r\n"
         "Color[1].Color=" + std::to_string(Rgb(200, 30, 40)) + "\r\nColor[1].Symbol=\" \"\r\n"
         "Color[2].Color=" + std::to_string(Rgb(20, 180, 60)) + "\r\nColor[2].Symbol=\xC6\r\n"
         "Color[3].Color=" + std::to_string(Rgb(30, 60, 220)) + "\r\nColor[3].Symbol=ab\r\n"
         "Color[4].Color=" + std::to_string(Rgb(240, 220, 10)) + "\r\nColor[4].Symbol=\r\n"
         "Color[5].Color=0\r\nColor[5].Symbol=#\r\n"
         "[IMAGERAR]\r\nRar=1\r\nHor=1\r\nHor_Numb=0\r\nVer=1\r\nVer_Numb=0\r\n";
}

// The program started in the folder loads the picture, converts it with the folder's TY.ini, saves
// the text to `saved` and is closed (writing its TY.ini as it closes).
void SaveWithTheProgram(const ProgramFolder& folder, const std::wstring& picture, const std::wstring& saved) {
  RunningProgram program(folder);
  ASSERT_TRUE(program.started());
  HWND main = program.WaitForWindow(L"TessaryMainWindow");
  ASSERT_NE(main, nullptr);
  SetForegroundWindow(main);
  const MainWindowControls controls = MainWindowControls::Of(main);
  ASSERT_TRUE(controls.complete());
  ASSERT_NO_FATAL_FAILURE(LoadConvertSave(program, controls, picture, saved));
  PostMessageW(main, WM_CLOSE, 0, 0);
  ASSERT_EQ(program.WaitForExit(), 0u);
}

TEST(BatchTool, WritesTheBytesTheProgramSavesWithTheSettingsTheProgramWrote) {
  ProgramFolder folder;
  ASSERT_TRUE(WriteWholeFile(folder.File(L"TY.ini"), [] {
    const std::string s = HandMadeSettings();
    return std::vector<uint8_t>(s.begin(), s.end());
  }()));
  const std::wstring picture = WriteQuadrantPicture(folder, 37, 22);
  ASSERT_FALSE(picture.empty());

  const std::wstring saved = folder.File(L"from-the-program.txt");
  // The program writes its TY.ini as it closes.
  ASSERT_NO_FATAL_FAILURE(SaveWithTheProgram(folder, picture, saved));
  const std::string written = FileText(folder.File(L"TY.ini"));
  ASSERT_NE(written.find("Color[1].Symbol=\" \""), std::string::npos) << written.substr(0, 400);

  const std::wstring batch = folder.File(L"from-ty-convert.txt");
  ASSERT_EQ(RunTyConvert(L"--settings \"" + folder.File(L"TY.ini") + L"\" -o \"" + batch + L"\" \"" + picture + L"\""),
            0);
  const std::string fromProgram = FileText(saved);
  const std::string fromBatch = FileText(batch);
  // An 18 x 11 working picture. Its first row: 8 pixels of the left quadrant, one where the two
  // quadrants meet (their colours AND-combined match nothing), 9 of the right one.
  ASSERT_EQ(fromProgram.substr(0, 19), std::string(8, ' ') + std::string(9, '\xC6') + "\r\n");
  EXPECT_EQ(fromBatch, fromProgram);
}

// From a pixel editor to text on Windows: a TY.ini made by ty-convert.exe from a picture is one the
// program reads as its own, and both then give the same text; a PNG converts as the BMP of the
// same pixels.
TEST(BatchTool, MadeSettingsAreReadByTheProgramAndPngsConvertAsTheirBmps) {
  ProgramFolder folder;
  const std::wstring picture = WriteQuadrantPicture(folder, 33, 21);
  ASSERT_FALSE(picture.empty());
  ASSERT_EQ(RunTyConvert(L"--make-settings -o \"" + folder.File(L"TY.ini") + L"\" \"" + picture + L"\""), 0);
  const std::wstring batch = folder.File(L"from-ty-convert.txt");
  ASSERT_EQ(RunTyConvert(L"-s \"" + folder.File(L"TY.ini") + L"\" -o \"" + batch + L"\" \"" + picture + L"\""), 0);
  const std::string fromBatch = FileText(batch);
  // Four colours, most frequent first: yellow (187 pixels) "#", blue (176) ".", green (170) "@", red
  // (160) "+". The top row: 16 red pixels, then 17 green ones.
  ASSERT_EQ(fromBatch.substr(0, 35), std::string(16, '+') + std::string(17, '@') + "\r\n");

  const std::wstring saved = folder.File(L"from-the-program.txt");
  ASSERT_NO_FATAL_FAILURE(SaveWithTheProgram(folder, picture, saved));
  EXPECT_EQ(FileText(saved), fromBatch);

  for (const wchar_t* name : {L"palette4", L"rgb16-interlaced", L"greyalpha8"}) {
    const std::wstring png = TestDataFile(std::wstring(L"png\\") + name + L".png");
    const std::wstring bmp = TestDataFile(std::wstring(L"png\\") + name + L".bmp");
    ASSERT_EQ(RunTyConvert(L"-o \"" + folder.File(L"png.txt") + L"\" \"" + png + L"\""), 0);
    ASSERT_EQ(RunTyConvert(L"-o \"" + folder.File(L"bmp.txt") + L"\" \"" + bmp + L"\""), 0);
    EXPECT_EQ(FileText(folder.File(L"png.txt")), FileText(folder.File(L"bmp.txt")));
  }
}

// A text made back into pictures by ty-convert.exe: the PNG (the Windows Imaging Component's
// encoder) and the BMP both convert to that text again, and the program reads the BMP as the picture
// it was made from.
TEST(BatchTool, RenderedPicturesConvertBackToTheirText) {
  ProgramFolder folder;
  const std::wstring picture = WriteQuadrantPicture(folder, 33, 21);
  ASSERT_FALSE(picture.empty());
  const std::wstring settings = L"-s \"" + folder.File(L"TY.ini") + L"\" ";
  ASSERT_EQ(RunTyConvert(L"--make-settings -o \"" + folder.File(L"TY.ini") + L"\" \"" + picture + L"\""), 0);
  const std::wstring text = folder.File(L"map.txt");
  ASSERT_EQ(RunTyConvert(settings + L"-o \"" + text + L"\" \"" + picture + L"\""), 0);
  for (const wchar_t* name : {L"back.png", L"back.bmp"}) {
    const std::wstring rendered = folder.File(name);
    const std::wstring files = L"-o \"" + rendered + L"\" \"" + text + L"\"";
    ASSERT_EQ(RunTyConvert(L"--render " + settings + files), 0) << name;
    EXPECT_EQ(RunTyConvert(L"--verify \"" + rendered + L"\" " + settings + L"\"" + text + L"\""), 0) << name;
  }
  const std::wstring saved = folder.File(L"from-the-program.txt");
  ASSERT_NO_FATAL_FAILURE(SaveWithTheProgram(folder, folder.File(L"back.bmp"), saved));
  EXPECT_EQ(FileText(saved), FileText(text));
}

// A GIMP palette that a pixel editor draws with, brought into a TY.ini by ty-convert.exe with its
// names as the symbols, is one the program reads as its own: the program converts a picture drawn
// in that palette to exactly ty-convert's text. The names: a space (quoted), a Cyrillic letter
// (UTF-8 in the palette, code page 1251 in TY.ini and the text), two letters, an empty name
// (quoted), and black, which the picture lacks.
TEST(BatchTool, SettingsMadeFromAPaletteFileAreReadByTheProgram) {
  ProgramFolder folder;
  const std::wstring palette = folder.File(L"drawn-with.gpl");
  const std::string rows =
      "200  30  40\t\" \"\n"
      " 20 180  60\t\xD0\x96\n"
      "240 220  10\t\"\"\n"
      " 30  60 220\tab\n"
      "  0   0   0\t#\n";
  ASSERT_TRUE(WriteTextFile(palette, "GIMP Palette\nName: Quadrants\nColumns: 4\n# the quadrants, clockwise\n" + rows));
  ASSERT_EQ(RunTyConvert(L"--make-settings --palette \"" + palette + L"\" --symbols-from-names -o \"" +
                         folder.File(L"TY.ini") + L"\""),
            0);
  // Exported again, the palette holds the same rows: the symbols went from UTF-8 to the ANSI code
  // page and back.
  const std::wstring exported = folder.File(L"exported.gpl");
  ASSERT_EQ(RunTyConvert(L"--export-palette gpl -s \"" + folder.File(L"TY.ini") + L"\" -o \"" + exported + L"\""), 0);
  EXPECT_EQ(FileText(exported), "GIMP Palette\nName: TY\nColumns: 0\n#\n" + rows);
  const std::wstring picture = WriteQuadrantPicture(folder, 37, 22);
  ASSERT_FALSE(picture.empty());
  const std::wstring batch = folder.File(L"from-ty-convert.txt");
  ASSERT_EQ(RunTyConvert(L"-s \"" + folder.File(L"TY.ini") + L"\" -o \"" + batch + L"\" \"" + picture + L"\""), 0);
  // 11 rows of 18 red pixels and 19 green ones, then 11 of 18 blue and 19 yellow (the empty symbol).
  std::string expected;
  for (int y = 0; y < 11; ++y) expected += std::string(18, ' ') + std::string(19, '\xC6') + "\r\n";
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 18; ++x) expected += "ab";
    expected += "\r\n";
  }
  ASSERT_EQ(FileText(batch), expected);

  const std::wstring saved = folder.File(L"from-the-program.txt");
  ASSERT_NO_FATAL_FAILURE(SaveWithTheProgram(folder, picture, saved));
  EXPECT_EQ(FileText(saved), expected);
}

// ty-convert.exe writes through the program's own whole-or-nothing writer: a read-only or hidden
// output stays exactly as it was (exit status 1), any other is replaced whole, and no temporary
// file stays.
TEST(BatchTool, AnOutputIsReplacedWholeOrLeftAsItWas) {
  TempFolder folder;
  const std::string settings = HandMadeSettings();
  ASSERT_TRUE(WriteWholeFile(folder.File(L"TY.ini"), std::vector<uint8_t>(settings.begin(), settings.end())));
  const std::wstring picture = WriteQuadrantPicture(folder, 8, 6);
  ASSERT_FALSE(picture.empty());
  const std::string old(5000, 'o');  // longer than the text: a write in place would leave its tail
  const std::wstring locked = folder.File(L"locked.txt");
  const std::wstring hidden = folder.File(L"hidden.txt");
  const std::wstring open = folder.File(L"open.txt");
  for (const std::wstring& path : {locked, hidden, open}) {
    ASSERT_TRUE(WriteWholeFile(path, std::vector<uint8_t>(old.begin(), old.end())));
  }
  ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
  const std::wstring settingsArg = L"--settings \"" + folder.File(L"TY.ini") + L"\" ";

  for (const std::wstring& kept : {locked, hidden}) {
    EXPECT_EQ(RunTyConvert(settingsArg + L"-o \"" + kept + L"\" \"" + picture + L"\""), 1);
    EXPECT_EQ(FileText(kept), old) << "a read-only or hidden output changed";
  }
  EXPECT_NE(GetFileAttributesW(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

  ASSERT_EQ(RunTyConvert(settingsArg + L"-o \"" + open + L"\" \"" + picture + L"\""), 0);
  // 4 x 3 working pixels: the top row two red pixels (a space each) and two green ones.
  const std::string text = FileText(open);
  EXPECT_EQ(text.substr(0, 6), "  \xC6\xC6\r\n") << text.substr(0, 40);
  EXPECT_EQ(text.find('o'), std::string::npos) << "something of the old file stayed";

  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(folder.File(L"~ty*.tmp").c_str(), &found);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "a temporary file was left behind";
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

// A picture piped in and its text piped out are the bytes the files give, for BMP and PNG pictures
// alike (a PNG's signature holds CR LF and the byte 1A, which a text-mode read would change).
TEST(BatchTool, APicturePipedInGivesItsTextPipedOutByteForByte) {
  TempFolder folder;
  const std::string settings = HandMadeSettings();
  ASSERT_TRUE(WriteWholeFile(folder.File(L"TY.ini"), std::vector<uint8_t>(settings.begin(), settings.end())));
  const std::wstring settingsArg = L"-s \"" + folder.File(L"TY.ini") + L"\" ";
  const std::wstring quadrants = WriteQuadrantPicture(folder, 37, 22);
  ASSERT_FALSE(quadrants.empty());
  for (const std::wstring& picture :
       {quadrants, TestDataFile(L"png\\palette4.png"), TestDataFile(L"png\\rgb16-interlaced.png")}) {
    SCOPED_TRACE(std::string(picture.begin(), picture.end()));
    const std::wstring file = folder.File(L"from-file.txt");
    ASSERT_EQ(RunTyConvert(settingsArg + L"-o \"" + file + L"\" \"" + picture + L"\""), 0);
    const std::string expected = FileText(file);
    ASSERT_GT(expected.size(), 4u);
    const std::string bytes = FileText(picture);
    ASSERT_FALSE(bytes.empty());
    // Kept in a temporary file that goes when the run ends, or held whole when there is no temporary
    // folder; a file given as standard input is read where it is.
    ASSERT_TRUE(CreateDirectoryW(folder.File(L"tmp").c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    for (const std::wstring& temporary : {folder.File(L"tmp"), folder.File(L"no such folder")}) {
      const TemporaryFolderOfPrograms programsTemporary(temporary);
      for (const std::wstring& arguments : {settingsArg + L"-", settingsArg + L"-o - -"}) {
        const PipedRun piped = RunTyConvertPiped(arguments, bytes, folder.File(L"err.txt"));
        EXPECT_EQ(piped.code, 0u) << FileText(folder.File(L"err.txt"));
        EXPECT_EQ(piped.out, expected) << TextDifference(piped.out, expected);
        EXPECT_EQ(FileText(folder.File(L"err.txt")), "");
      }
      EXPECT_TRUE(std::filesystem::is_empty(folder.File(L"tmp")));
    }
    EXPECT_EQ(RunTyConvertFromFile(settingsArg + L"-", picture, folder.File(L"redirected.txt")), 0u);
    EXPECT_EQ(FileText(folder.File(L"redirected.txt")), expected);
    const PipedRun named = RunTyConvertPiped(settingsArg + L"-o - \"" + picture + L"\"", "", folder.File(L"err.txt"));
    EXPECT_EQ(named.code, 0u);
    EXPECT_EQ(named.out, expected) << TextDifference(named.out, expected);
  }
}

// Names that differ only in case are one file on Windows: two pictures whose texts would go to
// one file so named are refused before anything is written (exit status 2), both named.
TEST(BatchTool, PicturesWhoseTextsDifferOnlyInCaseAreRefused) {
  TempFolder folder;
  ASSERT_TRUE(CreateDirectoryW(folder.File(L"sub").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(folder.File(L"out").c_str(), nullptr));
  const std::wstring upper = WriteQuadrantPicture(folder, 8, 6);
  const std::wstring first = folder.File(L"Map.bmp");
  const std::wstring second = folder.File(L"sub\\map.BMP");
  ASSERT_TRUE(MoveFileW(upper.c_str(), first.c_str()));
  ASSERT_TRUE(CopyFileW(first.c_str(), second.c_str(), TRUE));
  const PipedRun run = RunTyConvertPiped(L"-o \"" + folder.File(L"out") + L"\" \"" + first + L"\" \"" + second + L"\"",
                                         "", folder.File(L"err.txt"));
  EXPECT_EQ(run.code, 2u);
  const std::string error = FileText(folder.File(L"err.txt"));
  EXPECT_NE(error.find("Map.bmp and "), std::string::npos) << error;
  EXPECT_NE(error.find("map.BMP would both be written to "), std::string::npos) << error;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(FolderNames(folder.File(L"out\\")).empty()) << NamesText(FolderNames(folder.File(L"out\\")));
}

// ty-convert.exe takes the symbols on its command line only as the code page holds them exactly: a
// character the program's edits would take as a look-alike or "?" is refused, and nothing is written.
TEST(BatchTool, SymbolsTheCodePageCannotHoldExactlyAreRefused) {
  TempFolder folder;
  const std::wstring picture = WriteQuadrantPicture(folder, 4, 2);
  ASSERT_FALSE(picture.empty());
  const std::wstring settings = folder.File(L"TY.ini");
  int lookAlikes = 0;
  for (const std::wstring character : kCharacterTable) {
    const std::string bytes = SystemAnsi(character);
    const bool exact = Shown(bytes) == character;
    if (!exact && bytes != std::string(bytes.size(), '?')) ++lookAlikes;
    SCOPED_TRACE(Utf8(character) + (exact ? " (held exactly)" : " (not held exactly)"));
    DeleteFileW(settings.c_str());
    const int code = RunTyConvert(L"--make-settings --symbols \"" + character + L"#.@\" -o \"" + settings +
                                  L"\" \"" + picture + L"\"");
    if (exact) {
      EXPECT_EQ(code, 0);
      EXPECT_NE(FileText(settings).find(".Symbol=" + bytes + "\r\n"), std::string::npos)
          << FileText(settings);
    } else {
      EXPECT_EQ(code, 1);
      EXPECT_EQ(GetFileAttributesW(settings.c_str()), INVALID_FILE_ATTRIBUTES) << "a file was written";
    }
  }
  EXPECT_GT(lookAlikes, 0) << "the table holds no character the system converts to a look-alike";
}

// A reader that stops early (as `| head -c 10` does) ends ty-convert.exe: no hanging, no crash.
// Windows has no SIGPIPE: the write fails and ty-convert ends quietly, as a closed pipe ends a filter
// on Linux, with status 1 (the text was not delivered whole).
TEST(BatchTool, AReaderThatStopsEarlyEndsTyConvert) {
  TempFolder folder;
  const std::string settings = HandMadeSettings();
  ASSERT_TRUE(WriteWholeFile(folder.File(L"TY.ini"), std::vector<uint8_t>(settings.begin(), settings.end())));
  const std::wstring picture = WriteQuadrantPicture(folder, 1600, 1200);  // a text of about 480 KB
  ASSERT_FALSE(picture.empty());
  const std::wstring arguments = L"-s \"" + folder.File(L"TY.ini") + L"\" \"" + picture + L"\"";
  const PipedRun whole = RunTyConvertPiped(arguments, "", folder.File(L"err.txt"));
  ASSERT_EQ(whole.code, 0u);
  ASSERT_GT(whole.out.size(), 400000u);
  const PipedRun cut = RunTyConvertPiped(arguments, "", folder.File(L"err.txt"), 10);
  EXPECT_EQ(cut.out, whole.out.substr(0, 10));
  EXPECT_EQ(cut.code, 1u) << "still running, or ended by a crash";
  EXPECT_EQ(FileText(folder.File(L"err.txt")), "");
}

// ---- Pictures read as their rows are needed ----

// A BMP of 1, 8 or 24 bits a pixel made here, bottom-up or top-down: the 1-bit one white where
// (x / 3 + y / 2) % 5 is 0 (counted from the top), the others of colours that change with x and y.
bool StripeWhite(int32_t x, int32_t y) { return (x / 3 + y / 2) % 5 == 0; }
std::vector<uint8_t> StripedBmp(int32_t width, int32_t height, uint16_t bits, bool bottomUp) {
  const size_t rowBytes = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  const uint32_t colours = bits == 24 ? 0 : 1u << bits;
  const size_t offset = 54 + 4 * colours;
  std::vector<uint8_t> file(offset + rowBytes * static_cast<size_t>(height), 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, static_cast<uint32_t>(offset));
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(bottomUp ? height : -height));
  file[26] = 1;  // planes
  file[28] = static_cast<uint8_t>(bits);
  put32(46, colours);
  for (uint32_t i = 0; i < colours; ++i)
    put32(54 + 4 * i, bits == 1 ? i * 0xFFFFFF : i * 0x010305 % 0x1000000);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = file.data() + offset + rowBytes * static_cast<size_t>(bottomUp ? height - 1 - y : y);
    for (int32_t x = 0; x < width; ++x) {
      if (bits == 1 && StripeWhite(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      if (bits == 8) row[x] = static_cast<uint8_t>(x / 5 + y / 3);
      if (bits == 24) {
        row[3 * x] = static_cast<uint8_t>(x / 50 * 60);
        row[3 * x + 1] = static_cast<uint8_t>(y / 40 * 50);
        row[3 * x + 2] = static_cast<uint8_t>((x + y) / 70 * 40);
      }
    }
  }
  return file;
}

// A 1-bit BMP of 16385 x 8192 pixels (one row past the program's limit), in either row order:
// ty-convert.exe reads its rows a band at a time from the file (a bottom-up one from its end) and
// gives every row of it.
TEST(BatchTool, APictureOverTheProgramsLimitConvertsRowByRow) {
  constexpr int32_t kWidth = 16385, kHeight = 8192;
  TempFolder folder;
  ASSERT_TRUE(WriteTextFile(folder.File(L"TY.ini"),
                            "[COLORS]\r\nColors_Numb=0\r\nColor[1].Color=0\r\nColor[1].Symbol=#\r\n"
                            "Color[2].Color=16777215\r\nColor[2].Symbol=.\r\n"));
  for (const bool bottomUp : {true, false}) {
    SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
    std::vector<uint8_t> file = StripedBmp(kWidth, kHeight, 1, bottomUp);
    ASSERT_TRUE(WriteWholeFile(folder.File(L"wide.bmp"), file));
    file = {};
    ASSERT_EQ(RunTyConvert(L"-s \"" + folder.File(L"TY.ini") + L"\" -o \"" + folder.File(L"wide.txt") +
                           L"\" \"" + folder.File(L"wide.bmp") + L"\""),
              0);
    const std::string text = FileText(folder.File(L"wide.txt"));
    ASSERT_EQ(text.size(), static_cast<size_t>(kHeight) * (kWidth + 2));
    std::string expected(kWidth + 2, '#');
    expected[kWidth] = '\r';
    expected[kWidth + 1] = '\n';
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) expected[x] = StripeWhite(x, y) ? '.' : '#';
      ASSERT_EQ(text.compare(static_cast<size_t>(y) * (kWidth + 2), kWidth + 2, expected), 0) << "row " << y;
    }
  }
}

// The texts of a folder's pictures converted in one run, by name; a picture refused has none.
std::vector<std::pair<std::wstring, std::string>> TextsOf(const TempFolder& folder, const std::wstring& name,
                                                          const std::vector<std::wstring>& pictures,
                                                          const std::wstring& options) {
  const std::wstring out = folder.File(name);
  CreateDirectoryW(out.c_str(), nullptr);
  std::wstring arguments = options + L" -o \"" + out + L"\"";
  for (const std::wstring& picture : pictures) arguments += L" \"" + picture + L"\"";
  RunTyConvert(arguments);
  std::vector<std::pair<std::wstring, std::string>> texts;
  for (const std::wstring& picture : pictures) {
    const std::wstring text = out + L"\\" + std::filesystem::path(picture).stem().wstring() + L".txt";
    const bool made = GetFileAttributesW(text.c_str()) != INVALID_FILE_ATTRIBUTES;
    texts.emplace_back(picture, made ? FileText(text) : std::string("(no file)"));
  }
  return texts;
}

// A picture file is read as its rows are needed (a PNG's rows a band at a time from WIC); a picture
// piped in with no temporary folder to keep it in is held whole. Both give one text: every BMP of the corpus
// (depths, row orders, bit fields, run-length rows; files cut short: the rest black behind their
// bfSize; pictures made here, larger than the bytes read with the header) against itself piped in,
// every PNG (and one made here) against the BMP of its pixels piped in, shrunk too.
TEST(BatchTool, PicturesReadFromTheirFilesGiveWhatTheWholePicturesGive) {
  TempFolder folder;
  const TemporaryFolderOfPrograms noTemporaryFolder(folder.File(L"no such folder"));
  std::vector<std::wstring> bmps;
  for (const wchar_t* set : {L"bmpsuite\\g", L"bmpsuite\\q"}) {
    for (const auto& e : std::filesystem::directory_iterator(TestDataFile(set)))
      bmps.push_back(e.path().wstring());
  }
  for (const wchar_t* name : {L"pal1", L"pal8topdown", L"rgb24", L"rgb32bf", L"rgb16-565"}) {
    const std::string bytes = FileText(TestDataFile(std::wstring(L"bmpsuite\\g\\") + name + L".bmp"));
    ASSERT_FALSE(bytes.empty());
    for (const size_t cut : {bytes.size() / 2, bytes.size() - 1}) {
      const std::wstring path = folder.File(name + std::wstring(L"-cut") + std::to_wstring(cut) + L".bmp");
      ASSERT_TRUE(WriteTextFile(path, bytes.substr(0, cut)));
      bmps.push_back(path);
    }
  }
  // Pictures of more than the first bytes of a file, which are read with the header.
  const struct {
    const wchar_t* name;
    int32_t width, height;
    uint16_t bits;
    bool bottomUp;
  } made[] = {
      {L"made1.bmp", 3000, 400, 1, true},
      {L"made8.bmp", 700, 300, 8, false},
      {L"made24.bmp", 400, 300, 24, true},
      {L"made24top.bmp", 400, 300, 24, false},
  };
  for (const auto& m : made) {
    const std::vector<uint8_t> bytes = StripedBmp(m.width, m.height, m.bits, m.bottomUp);
    ASSERT_TRUE(WriteWholeFile(folder.File(m.name), bytes));
    bmps.push_back(folder.File(m.name));
    const std::wstring cut = folder.File(std::wstring(L"cut-") + m.name);
    ASSERT_TRUE(
        WriteWholeFile(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() * 2 / 3)));
    bmps.push_back(cut);
  }
  std::sort(bmps.begin(), bmps.end());
  const std::wstring nearest = L"--match nearest";
  size_t converted = 0;
  for (const auto& [bmp, text] : TextsOf(folder, L"bmp", bmps, nearest)) {
    SCOPED_TRACE(std::string(bmp.begin(), bmp.end()));
    const PipedRun whole = RunTyConvertPiped(nearest + L" -", FileText(bmp), folder.File(L"err.txt"));
    if (whole.code != 0) {
      EXPECT_EQ(text, "(no file)");
      continue;
    }
    ++converted;
    ASSERT_EQ(text, whole.out) << TextDifference(text, whole.out);
  }
  EXPECT_GT(converted, 50u);

  std::vector<std::wstring> pngs, twins;
  for (const std::filesystem::path& png : ty::testing::png::CorpusPngs()) {
    pngs.push_back(png.wstring());
    twins.push_back(std::filesystem::path(png).replace_extension(".bmp").wstring());
  }
  ASSERT_GT(pngs.size(), 40u);
  {
    // made8.bmp's pixels as a PNG palette picture of 210 KB (stored deflate blocks).
    namespace png = ty::testing::png;
    png::Bytes palette;
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t bgr = i * 0x010305 % 0x1000000;
      palette.insert(palette.end(), {static_cast<uint8_t>(bgr >> 16), static_cast<uint8_t>(bgr >> 8),
                                     static_cast<uint8_t>(bgr)});
    }
    std::vector<png::Bytes> rows(300, png::Bytes(700));
    for (int32_t y = 0; y < 300; ++y) {
      for (int32_t x = 0; x < 700; ++x) rows[y][x] = static_cast<uint8_t>(x / 5 + y / 3);
    }
    ASSERT_TRUE(WriteWholeFile(folder.File(L"made8.png"), png::MakePng(700, 300, 8, 3, rows, palette)));
    pngs.push_back(folder.File(L"made8.png"));
    twins.push_back(folder.File(L"made8.bmp"));
  }
  ASSERT_TRUE(WriteTextFile(folder.File(L"shrink.ini"),
                            "[IMAGERAR]\r\nRar=1\r\nHor=1\r\nHor_Numb=0\r\nVer=1\r\nVer_Numb=1\r\n"));
  for (const std::wstring& options : {nearest, nearest + L" -s \"" + folder.File(L"shrink.ini") + L"\""}) {
    SCOPED_TRACE(std::string(options.begin(), options.end()));
    const auto fromPngs = TextsOf(folder, L"png", pngs, options);
    for (size_t i = 0; i < pngs.size(); ++i) {
      SCOPED_TRACE(std::string(pngs[i].begin(), pngs[i].end()));
      const PipedRun whole = RunTyConvertPiped(options + L" -", FileText(twins[i]), folder.File(L"err.txt"));
      ASSERT_EQ(whole.code, 0u) << FileText(folder.File(L"err.txt"));
      ASSERT_EQ(fromPngs[i].second, whole.out) << TextDifference(fromPngs[i].second, whole.out);
    }
  }
}

// A PNG whose chunks are whole but whose pixel data ends after about 1850 of its 2000 rows, and one
// cut short in its IDAT chunk: each is refused with its reason, the text it would replace stays as
// it was, and nothing is left beside it.
TEST(BatchTool, ADamagedPngLeavesNoFile) {
  namespace png = ty::testing::png;
  constexpr uint32_t kWidth = 600, kHeight = 2000;
  std::vector<png::Bytes> rows(kHeight, png::Bytes(kWidth));
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) rows[y][x] = (x / 4 + y / 4) % 2 != 0 ? 255 : 0;
  }
  const png::Bytes whole = png::MakePng(kWidth, kHeight, 8, 0, rows);
  std::vector<png::Chunk> chunks = png::SplitChunks(whole);
  chunks.at(1).body.resize(2 + 17 * (5 + 65535));  // 17 of its stored blocks of 65535 bytes
  const png::Bytes partWay = png::JoinChunks(chunks);
  const struct {
    png::Bytes file;
    std::string says;
  } cases[] = {
      {partWay, "map.png: not a PNG picture ty-convert reads (damaged pixel data in IDAT)"},
      {png::Bytes(whole.begin(), whole.begin() + 100000),
       "map.png: not a PNG picture ty-convert reads (truncated in the IDAT chunk at byte 33)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    TempFolder folder;
    ASSERT_TRUE(WriteWholeFile(folder.File(L"map.png"), c.file));
    ASSERT_TRUE(WriteTextFile(folder.File(L"map.txt"), "the text of yesterday"));
    const PipedRun run =
        RunTyConvertPiped(L"\"" + folder.File(L"map.png") + L"\"", "", folder.File(L"err.txt"));
    EXPECT_EQ(run.code, 1u);
    const std::string error = FileText(folder.File(L"err.txt"));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(FileText(folder.File(L"map.txt")), "the text of yesterday");
    EXPECT_EQ(NamesText(FolderNames(folder.path())), NamesText({L"err.txt", L"map.png", L"map.txt"}));
  }
}

// WIC's PNG decoder under Wine holds the picture whole in its own pixel format, counting its bytes
// in 32 bits: a PNG that would take 4 GiB or more there is refused from its header, before WIC sees
// it; one under that goes to WIC (here to find that its pixel data is not a zlib stream).
TEST(BatchTool, APngTooLargeForWicIsRefusedFromItsHeader) {
  namespace png = ty::testing::png;
  const struct {
    uint8_t depth, colourType;
    std::string says;
  } cases[] = {
      {8, 2, "too large: 40000 x 40000 pixels"},  // 3 bytes a pixel: 4.8 GB
      {8, 4, "too large: 40000 x 40000 pixels"},  // grey with alpha, given as RGBA: 6.4 GB
      {1, 0, "damaged pixel data in IDAT"},       // 1 bit a pixel: 200 MB
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    TempFolder folder;
    const png::Bytes file = png::JoinChunks({{"IHDR", png::IhdrBody(40000, 40000, c.depth, c.colourType)},
                                             {"IDAT", png::Bytes(64, 0xA5)},
                                             {"IEND", {}}});
    ASSERT_TRUE(WriteWholeFile(folder.File(L"map.png"), file));
    const PipedRun run =
        RunTyConvertPiped(L"\"" + folder.File(L"map.png") + L"\"", "", folder.File(L"err.txt"));
    EXPECT_EQ(run.code, 1u);
    const std::string error = FileText(folder.File(L"err.txt"));
    EXPECT_NE(error.find("map.png: not a PNG picture ty-convert reads (" + c.says + ")"), std::string::npos)
        << error;
    EXPECT_EQ(NamesText(FolderNames(folder.path())), NamesText({L"err.txt", L"map.png"}));
  }
}

}  // namespace
}  // namespace ty::testing
