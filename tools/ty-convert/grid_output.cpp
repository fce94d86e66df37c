/*
 * Both overloads hand the batch's settings, the match rule taken from its options and its chosen
 * format to the core ty::ConvertToGrid: one collects the whole grid file into `bytes`, the other
 * streams it chunk by chunk to `sink`.
 */
#include "tools/ty-convert/grid_output.h"

#include "core/grid_formats.h"
#include "tools/ty-convert/picture_job.h"

namespace ty::tool {

PictureError ConvertToGrid(const Batch& batch, PictureSource& source, std::string& bytes,
                           UnmatchedPixels* unmatched) {
  return ty::ConvertToGrid(batch.settings, MatchRuleOf(batch.options), source, batch.options.format, bytes,
                           unmatched);
}

PictureError ConvertToGrid(const Batch& batch, PictureSource& source, TextSink& sink, UnmatchedPixels* unmatched,
                           bool& taken) {
  // `taken` is passed straight through, so only the core call sets it.
  return ty::ConvertToGrid(batch.settings, MatchRuleOf(batch.options), source, batch.options.format, sink,
                           unmatched, taken);
}

}  // namespace ty::tool
