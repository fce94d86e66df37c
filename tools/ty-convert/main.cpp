// ty-convert: turns BMP and PNG pictures into text from the command line, with the settings of
// TY.ini, producing exactly the bytes the program's "Сохранить текст..." writes; makes a TY.ini
// from pictures' colours.

#include <filesystem>
#include <optional>
#include <vector>

#include "tools/ty-convert/batch.h"
#include "tools/ty-convert/chart.h"
#include "tools/ty-convert/export_palette_file.h"
#include "tools/ty-convert/make_settings_file.h"
#include "tools/ty-convert/options.h"
#include "tools/ty-convert/render.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

int Run(const std::vector<std::filesystem::path>& args) {
  ty::tool::Options options;
  if (const std::optional<int> status = ty::tool::ParseArguments(args, options)) return *status;
  switch (options.mode) {
    case ty::tool::Mode::kRender:
      return ty::tool::RenderTexts(options);
    case ty::tool::Mode::kVerify:
      return ty::tool::VerifyText(options);
    case ty::tool::Mode::kExportPalette:
      return ty::tool::ExportPaletteFile(options);
    case ty::tool::Mode::kChart:
      return ty::tool::DrawCharts(options);
    case ty::tool::Mode::kMakeSettings:
      return ty::tool::MakeSettingsFile(options);
    case ty::tool::Mode::kConvert:
    case ty::tool::Mode::kListColors:
      break;
  }
  return ty::tool::ConvertPictures(options);
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  // The text and a picture piped in are bytes; the console must not turn LF into CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  std::vector<std::filesystem::path> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return Run(args);
}
#else
int main(int argc, char** argv) {
  std::vector<std::filesystem::path> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return Run(args);
}
#endif
