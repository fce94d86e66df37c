// Speed of the conversion's stages on a large picture, against copying the picture's bytes.
// Prints each stage's megapixels per second and how many times longer than the copy it takes;
// it judges nothing, since the numbers depend on the machine.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/bmp_reader.h"
#include "core/image.h"
#include "core/reduce.h"
#include "core/scan.h"
#include "core/settings_model.h"
#include "tests/support/bmp_writer.h"

namespace {

constexpr int32_t kSide = 2048;
constexpr int32_t kBlock = 8;
constexpr double kPixels = double{kSide} * kSide;
// The window side asks for a call every few thousand points and then only reads the clock.
constexpr uint32_t kPointsPerCall = 4096;

// A scan picture as a user would draw one: 8 x 8 blocks of 8 palette colours, with 3 % of the
// pixels in colours that match no entry.
struct Fixture {
  ty::Image picture;
  ty::Palette palette;
  std::vector<uint8_t> bmpFile;

  Fixture() {
    const uint32_t colors[8] = {ty::Rgb(0, 0, 0),     ty::Rgb(255, 255, 255), ty::Rgb(255, 0, 0),
                                ty::Rgb(0, 255, 0),   ty::Rgb(0, 0, 255),     ty::Rgb(255, 255, 0),
                                ty::Rgb(0, 255, 255), ty::Rgb(128, 64, 32)};
    const char symbols[8] = {'#', '.', 'r', 'g', 'b', 'y', 'c', 'o'};
    for (int i = 0; i < 8; ++i)
      palette[static_cast<size_t>(i)] = ty::ColorEntry{colors[i], std::string(1, symbols[i])};

    uint32_t state = 0x2545F491;  // xorshift32, so the picture is the same on every run
    auto next = [&state] {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      return state;
    };
    const int32_t blocksPerRow = kSide / kBlock;
    std::vector<uint32_t> blockColors(static_cast<size_t>(blocksPerRow) * blocksPerRow);
    for (uint32_t& c : blockColors) c = colors[next() % 8];

    picture.width = kSide;
    picture.height = kSide;
    picture.pixels.resize(static_cast<size_t>(kSide) * kSide);
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) {
        uint32_t color = blockColors[static_cast<size_t>(y / kBlock) * blocksPerRow + x / kBlock];
        if (next() % 100 < 3) color = ty::Rgb(17, 34, 51) + (next() % 64);  // outside the palette
        picture.Row(y)[x] = color;
      }
    }
    bmpFile = ty::testing::WriteBmp24(picture);
  }
};

const Fixture& TheFixture() {
  static const Fixture fixture;
  return fixture;
}

void SetPixelRate(benchmark::State& state) {
  state.counters["px/s"] = benchmark::Counter(kPixels, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Memcpy(benchmark::State& state) {
  const ty::Image& picture = TheFixture().picture;
  std::vector<uint32_t> copy(picture.pixels.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), picture.pixels.data(), picture.pixels.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  SetPixelRate(state);
}

// Looks at nothing: on the window side a call that is not due costs one clock reading.
class QuietListener : public ty::ScanListener {
 public:
  bool ProcessMessages() override { return false; }
  void RowFinished(int32_t) override {}
};

// The scan as the program runs it (the fastest matcher this processor has), or held to a slower one.
void ScanWith(benchmark::State& state, ty::ScanMatcher fastest) {
  const Fixture& f = TheFixture();
  QuietListener listener;
  std::string text;
  for (auto _ : state) {
    const ty::ScanOutcome outcome =
        ty::Scan(f.picture, f.palette, 8, listener, text, kPointsPerCall, fastest);
    benchmark::DoNotOptimize(outcome);
    benchmark::DoNotOptimize(text.data());
  }
  SetPixelRate(state);
}

void BM_Scan(benchmark::State& state) { ScanWith(state, ty::ScanMatcher::kShuffle64); }

// Each slower matcher this processor runs, for machines without the faster ones; registered in main.
const struct {
  ty::ScanMatcher matcher;
  const char* benchmark;
  const char* label;
} kSlowerMatchers[] = {{ty::ScanMatcher::kShuffle32, "BM_ScanShuffle32", "  avx2"},
                       {ty::ScanMatcher::kShuffle16, "BM_ScanShuffle16", "  ssse3"},
                       {ty::ScanMatcher::kTable, "BM_ScanTable", "  table"}};

void BM_Reduce(benchmark::State& state) {
  const ty::Image& picture = TheFixture().picture;
  for (auto _ : state) {
    ty::Image reduced = ty::Reduce(picture, kSide / 2, kSide / 2);
    benchmark::DoNotOptimize(reduced.pixels.data());
  }
  SetPixelRate(state);
}

void BM_ReadBmp(benchmark::State& state) {
  const std::vector<uint8_t>& file = TheFixture().bmpFile;
  for (auto _ : state) {
    ty::PictureReadResult result = ty::ReadBmp(file.data(), file.size());
    if (!result.ok()) {
      state.SkipWithError("the reader refused the benchmark picture");
      break;
    }
    benchmark::DoNotOptimize(result.image.pixels.data());
  }
  SetPixelRate(state);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reduce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBmp)->Unit(benchmark::kMillisecond);

// Keeps the best time per iteration of each benchmark for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter() : ConsoleReporter(OO_Tabular) {}  // plain text: the output usually ends up in a log

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto [it, added] = best_.emplace(run.run_name.function_name, seconds);
      if (!added && seconds < it->second) it->second = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintSummary() const {
    const auto baseline = best_.find("BM_Memcpy");
    std::printf("\n%dx%d picture, %.0f MB of pixels\n", kSide, kSide, kPixels * 4 / (1024 * 1024));
    struct Line {
      const char* benchmark;
      const char* label;
    };
    std::vector<Line> lines = {{"BM_Memcpy", "memcpy"}, {"BM_Scan", "scan"}};
    for (const auto& slower : kSlowerMatchers) lines.push_back({slower.benchmark, slower.label});
    lines.push_back({"BM_Reduce", "reduce x2"});
    lines.push_back({"BM_ReadBmp", "read"});
    for (const Line& line : lines) {
      const auto it = best_.find(line.benchmark);
      if (it == best_.end()) continue;
      std::printf("%-10s %9.1f Mpx/s", (std::string(line.label) + ":").c_str(), kPixels / it->second / 1e6);
      if (baseline != best_.end()) std::printf(", %.2fx memcpy", it->second / baseline->second);
      std::printf("\n");
    }
    std::printf("(scan: with the fastest matcher of this processor; indented: held to a slower one, as on\n"
                "processors without the faster ones; 32-bit builds use ssse3 at most)\n");
  }

 private:
  std::map<std::string, double> best_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TheFixture();  // built before the first measurement
  for (const auto& slower : kSlowerMatchers) {
    if (!ty::ScanMatcherAvailable(slower.matcher)) continue;
    const ty::ScanMatcher matcher = slower.matcher;
    benchmark::RegisterBenchmark(slower.benchmark, [matcher](benchmark::State& state) {
      ScanWith(state, matcher);
    })->Unit(benchmark::kMillisecond);
  }
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
