#include "tools/ty-convert/batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "tools/ty-convert/files.h"
#include "tools/ty-convert/interrupts.h"
#include "tools/ty-convert/messages.h"
#include "tools/ty-convert/picture_job.h"
#include "tools/ty-convert/reports_in_order.h"
#include "tools/ty-convert/settings_lookup.h"
#include "tools/ty-convert/unmatched.h"

namespace fs = std::filesystem;

namespace ty::tool {

namespace {

// A file name as a key that two names of one file share (as far as the name tells).
// `current` is the current folder (asked for once: a batch has many names).
fs::path::string_type FileKey(const fs::path& path, const fs::path& current) {
  std::error_code ec;
  const bool relative = !path.has_root_name() && !path.has_root_directory();
  const fs::path full = relative && !current.empty() ? current / path : fs::absolute(path, ec);
  fs::path::string_type key = (ec ? path : full).lexically_normal().native();
  FoldNameCase(key);
  return key;
}

// The key of each picture's text file, in the order of the pictures.
std::vector<fs::path::string_type> TargetKeys(const Batch& batch, const fs::path& current) {
  std::vector<fs::path::string_type> keys;
  keys.reserve(batch.options.pictures.size());
  for (const fs::path& picture : batch.options.pictures)
    keys.push_back(FileKey(TargetOf(batch, picture), current));
  return keys;
}

// Two pictures whose texts would go to one file, as the message that refuses them; nothing when
// every text has a file of its own. One of the texts would be lost without a word otherwise.
std::optional<std::string> SharedTarget(const Batch& batch) {
  const std::vector<fs::path>& pictures = batch.options.pictures;
  if (batch.options.listColors || pictures.size() < 2) return std::nullopt;
  std::error_code ec;
  const std::vector<fs::path::string_type> keys = TargetKeys(batch, fs::current_path(ec));
  std::map<fs::path::string_type, size_t> pictureOfTarget;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const auto [found, added] = pictureOfTarget.emplace(keys[i], i);
    if (added) continue;
    return DisplayName(pictures[found->second]) + " and " + DisplayName(pictures[i]) +
           " would both be written to " + DisplayName(TargetOf(batch, pictures[i])) + ": nothing converted";
  }
  return std::nullopt;
}

// The pictures in units of work that are done one after the other, each unit by one worker in
// the order of its pictures. Every text has a file of its own (SharedTarget), but a picture's text
// can still go over the picture itself (a.txt converted beside itself): then the whole batch is one
// unit, as nothing else must read a file while it is replaced.
std::vector<std::vector<size_t>> UnitsOfWork(const Batch& batch) {
  const std::vector<fs::path>& pictures = batch.options.pictures;
  std::vector<std::vector<size_t>> units;
  if (!batch.options.listColors) {
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    std::set<fs::path::string_type> pictureKeys;
    for (const fs::path& picture : pictures) pictureKeys.insert(FileKey(picture, current));
    for (const fs::path::string_type& target : TargetKeys(batch, current)) {
      if (pictureKeys.count(target) != 0) {
        units.assign(1, std::vector<size_t>(pictures.size()));
        for (size_t k = 0; k < pictures.size(); ++k) units[0][k] = k;
        return units;
      }
    }
  }
  for (size_t i = 0; i < pictures.size(); ++i) units.push_back({i});
  return units;
}

// The --unmatched file, written whole once every picture is done: the header, then each picture's
// rows in the order of the pictures, whatever order they were converted in.
bool WriteUnmatched(const fs::path& path, const std::vector<std::string>& rowsOfPictures) {
  std::string bytes = kUnmatchedHeader;
  for (const std::string& rows : rowsOfPictures) bytes += rows;
  return WriteResult(path, bytes);
}

// Converts the pictures with up to `jobs` at the same time: each worker takes the next unit of
// work not yet taken and converts one picture at a time, so no more than `jobs` pictures are in
// memory at once.
bool ProcessAll(const Batch& batch, unsigned jobs) {
  const std::vector<fs::path>& pictures = batch.options.pictures;
  const std::vector<std::vector<size_t>> units =
      pictures.size() > 1 && jobs > 1 ? UnitsOfWork(batch) : std::vector<std::vector<size_t>>();
  ReportsInOrder reports(pictures.size());
  std::vector<std::string> unmatchedRows(pictures.size());  // each written by the worker of its picture
  auto convert = [&](size_t i) {
    PictureReport report;
    try {
      ProcessPicture(batch, pictures[i], report);
    } catch (const std::exception& e) {  // no memory for the text, mostly
      report.Fail(DisplayName(NamedInMessages(pictures[i])) + ": cannot convert: " + e.what());
    }
    unmatchedRows[i] = std::move(report.unmatchedRows);
    reports.Deliver(i, std::move(report));
    CountPictureDone();
  };
  const auto finish = [&] {
    const bool written = !batch.options.unmatched || WriteUnmatched(*batch.options.unmatched, unmatchedRows);
    return reports.AllGood() && written;
  };
  if (units.size() <= 1) {  // one at a time
    for (size_t i = 0; i < pictures.size(); ++i) convert(i);
    return finish();
  }
  std::atomic<size_t> nextUnit{0};
  auto work = [&] {
    for (size_t u; (u = nextUnit.fetch_add(1)) < units.size();) {
      for (const size_t i : units[u]) convert(i);
    }
  };
  std::vector<std::thread> workers;
  const size_t wanted = std::min<size_t>(jobs, units.size());
  for (size_t k = 1; k < wanted; ++k) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the system gives no more threads: the ones there are do the work
    }
  }
  work();
  for (std::thread& worker : workers) worker.join();
  return finish();
}

unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

int ConvertPictures(const Options& options) {
  ConversionSettings settings;
  if (!LoadSettings(options, settings)) return 1;

  std::error_code ec;
  const bool outputIsFolder = options.output && fs::is_directory(*options.output, ec);
  if (!options.listColors && options.pictures.size() > 1 && options.output && !outputIsFolder) {
    return UsageError("with several pictures, -o must name an existing folder");
  }
  if (!options.listColors && options.pictures.size() > 1 && options.outputToStandard) {
    return UsageError("with several pictures, -o - (standard output) cannot take their texts");
  }
  if (!options.listColors && outputIsFolder && IsStandardStream(options.pictures.front())) {
    return UsageError("the picture - (standard input) has no name for a text in a folder: -o names a file");
  }
  const Batch batch{options, settings, outputIsFolder};
  if (const std::optional<std::string> shared = SharedTarget(batch)) return UsageError(*shared);
  if (!options.listColors && RefusedAsMisconfigured(settings, "converted")) return 1;
  StopCleanlyOnInterrupt(options.pictures.size());
  return ProcessAll(batch, options.jobs != 0 ? options.jobs : DefaultJobs()) ? 0 : 1;
}

}  // namespace ty::tool
