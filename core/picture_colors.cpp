/*
 * Counts a picture's distinct colours and resolves colours to palette entries, both with
 * open-addressing tables of 32-bit keys. The tables have a power of two slots, are kept at most
 * half full and use linear probing. The hash keeps the top bits of a multiplicative product, so
 * each doubling first lowers shift_ by one and then has GrowColorTable reinsert every key.
 * ColorCounter counts runs of equal pixels. ResolvedPalette gives each new colour an index and
 * keeps its Find result.
 */
#include "core/picture_colors.h"

#include <algorithm>
#include <vector>

namespace ty {

namespace {

constexpr uint32_t kColorMask = 0x00FFFFFF;
// 4096 slots at first, so shift_ starts at 20.
constexpr int kFirstSlotBits = 12;

// Doubles an open-addressing table of colours (`empty` in a free slot) with the values beside them,
// and puts every colour in again where hash(colour), already for twice the slots, puts it.
template <class Value, class Hash>
void GrowColorTable(std::vector<uint32_t>& keys, std::vector<Value>& values, uint32_t empty, Hash hash) {
  // Despite the names, the doubled vectors are swapped into `keys` and `values`, and the old
  // contents end up in oldKeys and oldValues. The hash must already be the one for the new size.
  std::vector<uint32_t> oldKeys(keys.size() * 2, empty);
  std::vector<Value> oldValues(oldKeys.size());
  keys.swap(oldKeys);
  values.swap(oldValues);
  const size_t mask = keys.size() - 1;
  for (size_t old = 0; old < oldKeys.size(); ++old) {
    if (oldKeys[old] == empty) continue;
    size_t at = hash(oldKeys[old]);
    while (keys[at] != empty) at = (at + 1) & mask;
    keys[at] = oldKeys[old];
    values[at] = oldValues[old];
  }
}

}  // namespace

// A linear scan comparing the whole 32-bit value.
int MatchingEntry(uint32_t color, const ConversionSettings& settings) {
  const int count = ColorCount(settings);
  for (int i = 0; i < count; ++i) {
    if (settings.palette[static_cast<size_t>(i)].Color == color) return i;
  }
  return -1;
}

std::vector<ColorUse> CountColors(const Image& picture) {
  ColorCounter counter;
  counter.Add(picture.pixels.data(), picture.pixels.size());
  return counter.Uses();
}

ColorCounter::ColorCounter() : keys_(size_t{1} << kFirstSlotBits, kEmpty), counts_(keys_.size()) {
  shift_ = 32 - kFirstSlotBits;
}

void ColorCounter::AddRun(uint32_t color, uint64_t pixels) {
  // 0xFFFFFFFF marks a free slot, so that colour cannot be a key and is counted on its own.
  if (color == kEmpty) {
    emptyValuePixels_ += pixels;
    return;
  }
  const size_t mask = keys_.size() - 1;
  for (size_t slot = Hash(color);; slot = (slot + 1) & mask) {
    if (keys_[slot] == color) {
      counts_[slot] += pixels;
      return;
    }
    if (keys_[slot] != kEmpty) continue;
    keys_[slot] = color;
    counts_[slot] = pixels;
    // With 4096 slots the 2049th colour doubles the table to 8192, and shift_ becomes 19.
    if (++used_ * 2 <= keys_.size()) return;
    // At most half full: twice the slots, every colour put in again.
    --shift_;
    GrowColorTable(keys_, counts_, kEmpty, [this](uint32_t key) { return Hash(key); });
    return;
  }
}

std::vector<ColorUse> ColorCounter::Uses() const {
  std::vector<ColorUse> uses;
  // One extra place for the colour counted apart.
  uses.reserve(used_ + 1);
  for (size_t slot = 0; slot < keys_.size(); ++slot) {
    if (keys_[slot] != kEmpty) uses.push_back(ColorUse{keys_[slot], counts_[slot]});
  }
  if (emptyValuePixels_ > 0) uses.push_back(ColorUse{kEmpty, emptyValuePixels_});
  // Most frequent first, equal counts in ascending colour order.
  std::sort(uses.begin(), uses.end(), [](const ColorUse& a, const ColorUse& b) {
    return a.pixels != b.pixels ? a.pixels > b.pixels : a.color < b.color;
  });
  return uses;
}

ResolvedPalette::ResolvedPalette(const ConversionSettings& settings, const ColorMatchRule& rule)
    : settings_(settings), rule_(rule) {
  const int count = ColorCount(settings);
  for (int i = 0; i < count; ++i) {
    const uint32_t color = settings.palette[static_cast<size_t>(i)].Color;
    // Entries with the top byte set are left out; the others have their point in the metric
    // computed once, for the nearest search.
    if ((color & ~kColorMask) != 0) continue;
    candidates_.push_back(Candidate{i, color, ColorPointOf(rule.metric, RgbOrder(color))});
  }
  keys_.assign(size_t{1} << kFirstSlotBits, kEmpty);
  values_.resize(keys_.size());
  mask_ = keys_.size() - 1;
  shift_ = 32 - kFirstSlotBits;
}

ResolvedColor ResolvedPalette::Find(uint32_t color) const {
  ResolvedColor found;
  for (const Candidate& candidate : candidates_) {
    if (candidate.color != color) continue;
    found.entry = found.nearest = candidate.entry;
    return found;
  }
  // With no candidate, entry and nearest both stay -1.
  if (candidates_.empty()) return found;
  const ColorPoint point = ColorPointOf(rule_.metric, RgbOrder(color));
  for (const Candidate& candidate : candidates_) {
    const double distance = ColorDistance(rule_.metric, point, candidate.point);
    // The strict comparison keeps the earlier of equal distances.
    if (found.nearest < 0 || distance < found.distance) {
      found.nearest = candidate.entry;
      found.distance = distance;
    }
  }
  // The nearest entry is used only under the nearest rule and within maxDistance, inclusive;
  // otherwise entry stays -1 while nearest and distance are still reported.
  if (rule_.nearest && (!rule_.maxDistance || found.distance <= *rule_.maxDistance))
    found.entry = found.nearest;
  return found;
}

uint32_t ResolvedPalette::Add(size_t slot, uint32_t color) {
  const uint32_t index = static_cast<uint32_t>(colors_.size());
  const ResolvedColor resolved = Find(color);
  colors_.push_back(resolved);
  colorOf_.push_back(color);
  mapped_.push_back(resolved.entry >= 0 ? settings_.palette[static_cast<size_t>(resolved.entry)].Color
                                        : color);
  // `slot` is the free slot Index probed to; it is filled before any growth, since growth moves
  // every key. All three vectors grow together, so an index is valid in each of them.
  keys_[slot] = color;
  values_[slot] = index;
  if (colors_.size() * 2 > keys_.size()) {
    // Twice the slots, every colour put in again: the probes stay short.
    --shift_;
    GrowColorTable(keys_, values_, kEmpty, [this](uint32_t key) { return Hash(key); });
    // Index probes with mask_, so it must follow the new size.
    mask_ = keys_.size() - 1;
  }
  return index;
}

}  // namespace ty
