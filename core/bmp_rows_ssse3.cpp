// The BMP row steps 16 bytes at a time, for processors with SSSE3.

#include "core/bmp_rows.h"
#include "core/shuffle_steps.h"

#if TY_SHUFFLE_STEPS
#include <immintrin.h>

#include <cstdint>

TY_TARGET_BEGIN("ssse3")
#include "core/bmp_row_step.h"
#include "core/shuffle_lane16.h"

namespace ty::bmp {

const RowSteps kRowSteps16 = RowStepsOf<shuffle::Lane16>();

}  // namespace ty::bmp
TY_TARGET_END
#endif
