#pragma once
// --format csv and --format json: a picture's grid of symbols, for other programs to read.

#include <string>

#include "core/conversion.h"
#include "core/picture_source.h"
#include "tools/ty-convert/batch.h"

namespace ty::tool {

// The bytes of the picture's file in the format of the options (not text), the pixels that map to
// no entry found into `unmatched` as the conversion finds them, unless it is null. The source's
// refusal (and no bytes), or kNone.
PictureError ConvertToGrid(const Batch& batch, PictureSource& source, std::string& bytes,
                           UnmatchedPixels* unmatched);

// The same file handed to `sink` a chunk at a time (core/grid_formats.h); `taken` false when the sink
// refused one.
PictureError ConvertToGrid(const Batch& batch, PictureSource& source, TextSink& sink, UnmatchedPixels* unmatched,
                           bool& taken);

}  // namespace ty::tool
