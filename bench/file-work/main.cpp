// ty-convert's file work without its conversion: for each picture, the file read whole as
// ty-convert reads it, and a text of the size of its conversion (one byte a pixel, CR LF between
// rows and at the end) written as ty-convert writes it, with the same number of pictures at a
// time. The benchmark times it beside ty-convert: what the system's reading and writing of files
// allows, with one picture at a time and with several, for the same batch.
//
//   ty_file_work [-j N] -o FOLDER PICTURE...

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/bmp_reader.h"
#include "tools/ty-convert/files.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  unsigned jobs = 1;
  fs::path folder;
  std::vector<fs::path> pictures;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-j" && i + 1 < argc) {
      jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else if (arg == "-o" && i + 1 < argc) {
      folder = argv[++i];
    } else {
      pictures.emplace_back(arg);
    }
  }
  if (folder.empty() || pictures.empty()) {
    std::fprintf(stderr, "usage: ty_file_work [-j N] -o FOLDER PICTURE...\n");
    return 2;
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    std::string text;
    for (size_t i; (i = next.fetch_add(1)) < pictures.size();) {
      ty::tool::FileBytes file;
      std::string reason;
      ty::BmpBands header;
      if (!file.Open(pictures[i], reason) || header.Open(file.data(), file.size()) != ty::PictureError::kNone) {
        std::fprintf(stderr, "%s: not read\n", pictures[i].string().c_str());
        failed = true;
        continue;
      }
      const size_t rows = static_cast<size_t>(header.Height());
      text.assign(static_cast<size_t>(header.Width()) * rows + 2 * rows, static_cast<char>(file.data()[file.size() / 2]));
      file.Close();
      ty::tool::OutputFile out;
      if (!out.Open(folder / pictures[i].stem().concat(".txt"), reason) || !out.Write(text, reason) ||
          !out.Commit(reason)) {
        std::fprintf(stderr, "%s: %s\n", pictures[i].string().c_str(), reason.c_str());
        failed = true;
      }
    }
  };
  std::vector<std::thread> workers;
  for (unsigned k = 1; k < std::min<size_t>(jobs, pictures.size()); ++k) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
  return failed ? 1 : 0;
}
