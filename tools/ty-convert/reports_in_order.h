#pragma once
// Puts the reports out in the order of the pictures, whatever order they are finished in: each
// output and each error line with one call under one lock, so lines of different pictures never
// mix. A report of error lines only waits in memory for the ones before it; a worker with a
// listing waits for its turn instead, so that no more than one listing per worker is held.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "tools/ty-convert/messages.h"

namespace ty::tool {

class ReportsInOrder {
 public:
  explicit ReportsInOrder(size_t count) : waiting_(count) {}

  void Deliver(size_t index, PictureReport report);
  bool AllGood();

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  std::vector<std::optional<PictureReport>> waiting_;
  size_t next_ = 0;
  bool allGood_ = true;
};

}  // namespace ty::tool
