#include "tools/ty-convert/reports_in_order.h"

#include <algorithm>
#include <cstdio>

namespace ty::tool {
namespace {

void PutOut(const PictureReport& report) {
  if (!report.out.empty()) {
    std::fwrite(report.out.data(), 1, report.out.size(), stdout);
    std::fflush(stdout);
  }
  for (size_t start = 0; start < report.err.size();) {
    const size_t end = std::min(report.err.find('\n', start), report.err.size() - 1) + 1;
    std::fwrite(report.err.data() + start, 1, end - start, stderr);
    start = end;
  }
}

}  // namespace

void ReportsInOrder::Deliver(size_t index, PictureReport report) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!report.out.empty()) turn_.wait(lock, [&] { return next_ == index; });
  if (!report.ok) allGood_ = false;
  waiting_[index] = std::move(report);
  const size_t before = next_;
  for (; next_ < waiting_.size() && waiting_[next_]; ++next_) {
    PutOut(*waiting_[next_]);
    waiting_[next_].reset();
  }
  if (next_ != before) turn_.notify_all();
}

bool ReportsInOrder::AllGood() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return allGood_;
}

}  // namespace ty::tool
