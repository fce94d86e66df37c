#pragma once
// The text of a scan (core/scan.h) as the scan writes it. Defined here whole, so that the scan's
// loops have its few lines inlined.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/scan.h"

namespace ty {

// The scan's text as it is made: held whole in a string, or given to a sink a chunk at a time from
// a string that holds no more than about a chunk. The writing asks for room, writes there and says
// how much it wrote.
class ScanText {
 public:
  // How far the text is grown (and zero-filled) ahead of the writing: little enough to stay in the
  // cache until the bytes are written, enough to make the growing itself rare.
  static constexpr size_t kFillAhead = size_t{1} << 14;
  // A scan into a sink gives it the text once this much is made: large enough that each chunk is one
  // cheap write, small enough to stay in the caches.
  static constexpr size_t kSinkChunk = size_t{1} << 20;

  ScanText(std::string& text, TextSink* sink) : text_(text), sink_(sink) {}

  // Empties the text for a picture of width x height pixels. One byte a pixel at most is the common
  // case, and then the whole text is reserved at once. Longer symbols start from the same guess and
  // grow the text as they go, so that a long symbol that few pixels match does not reserve a multiple
  // of the picture.
  void Start(int32_t width, int32_t height) {
    text_.clear();
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t lineBreaks = height > 0 ? 2 * static_cast<uint64_t>(height - 1) : 0;
    const uint64_t guess = std::min<uint64_t>(pixels + lineBreaks, text_.max_size());
    text_.reserve(static_cast<size_t>(sink_ != nullptr ? std::min<uint64_t>(guess, 2 * kSinkChunk) : guess));
  }

  // Makes room for `bytes` more bytes and returns where they go. The text grows ahead in large steps
  // within what is reserved: each growth fills the new part, and many small ones would cost more than
  // the writing itself.
  // A scan into a sink first gives it the text made so far once that is a chunk, and then writes
  // from the start again.
  char* Room(uint64_t bytes) {
    if (sink_ != nullptr && pos_ >= kSinkChunk) {
      if (!sink_->Take(std::string_view(text_.data(), pos_))) sinkFailed_ = true;
      pos_ = 0;
    }
    if (bytes > text_.max_size() - pos_) throw std::length_error("converted text too long");
    const size_t end = pos_ + static_cast<size_t>(bytes);
    if (end > text_.size()) {
      const size_t ahead = std::min(text_.capacity(), text_.size() + std::min(text_.size(), kFillAhead));
      text_.resize(std::max(end, ahead));
    }
    return &text_[0] + pos_;
  }

  // The first `bytes` of the room last made are the text's.
  void Wrote(size_t bytes) { pos_ += bytes; }

  void Append(const char* bytes, size_t size) {
    std::memcpy(Room(size), bytes, size);
    pos_ += size;
  }

  // The sink has refused a chunk: the text cannot go on.
  bool SinkFailed() const { return sinkFailed_; }

  // The text is whole: a held text is cut to its length, a sink gets what it has not had. False when
  // the sink refuses that.
  bool Finish() {
    if (sink_ == nullptr) {
      text_.resize(pos_);
      return true;
    }
    if (pos_ > 0 && !sink_->Take(std::string_view(text_.data(), pos_))) return false;
    text_.clear();
    return true;
  }

  // The text of a stopped scan: none.
  void Discard() { text_.clear(); }

 private:
  std::string& text_;
  TextSink* const sink_;  // where the text goes, when it is not held whole in text_
  bool sinkFailed_ = false;
  size_t pos_ = 0;  // length of the text so far; text_ may be longer while the scan runs
};

}  // namespace ty
