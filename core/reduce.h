#pragma once
// Shrinking the loaded picture to its working size the way the screen's stretching transfer does
// by default (BLACKONWHITE): every destination pixel is the bitwise AND of all source pixels that
// fall onto it, so a uniform area keeps its colour exactly and mixed areas darken.

#include <cstdint>
#include <vector>

#include "core/image.h"
#include "core/settings_model.h"

namespace ty {

// Source column t lands on destination column ceil((2t + 1) * width / (2 * source.width)) - 1,
// i.e. where its centre lies (a centre exactly on a border goes to the left); rows likewise. For
// a source size that is an exact multiple f of the destination's, column i receives the source
// columns i*f ... i*f + f - 1.
//
// A width or height of 0 (a picture narrower or lower than its factor) gives an Image with that
// many columns or rows and no pixels: the program converts it like any other picture, to empty
// rows or to an empty text, instead of refusing the run. Sizes are clamped to 0 ... the source's
// size: the program only ever shrinks.
Image Reduce(const Image& source, int32_t width, int32_t height);

// The pieces of Reduce, for shrinking rows as they come (core/working_rows.h):
// the destination index source index t lands on, for 0 < size <= sourceSize;
int32_t SpanTarget(int32_t t, int32_t sourceSize, int32_t size);
// starts[i], the first source index that lands on destination index i, and starts[size] = sourceSize;
std::vector<int32_t> SpanStarts(int32_t sourceSize, int32_t size);
// a row of `width` destination pixels from a source row, each the AND of the source pixels
// colStarts[i] ... colStarts[i + 1] - 1.
void AndColumns(const uint32_t* merged, const std::vector<int32_t>& colStarts, int32_t width, uint32_t* out);

struct PictureSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The size of the picture that is scanned: each side divided (truncating) by its factor when
// compression and that direction are on. Either side can come out 0 for a picture narrower or
// lower than its factor.
PictureSize WorkingSize(const Compression& compression, int32_t width, int32_t height);

// The picture a conversion scans: the loaded picture itself with compression off, otherwise its
// reduction to the working size, made in `reduced`.
const Image& WorkingPicture(const Image& loaded, const Compression& compression, Image& reduced);

}  // namespace ty
