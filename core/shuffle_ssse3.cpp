// The shuffle step 16 pixels at a time, for processors with SSSE3.

#include "core/shuffle_steps.h"

#if TY_SHUFFLE_STEPS
#include <immintrin.h>

#include <cstdint>

TY_TARGET_BEGIN("ssse3")
#include "core/shuffle_lane16.h"
#include "core/shuffle_step.h"

namespace ty::shuffle {

const Steps kSteps16 = StepsOf<Lane16>();

}  // namespace ty::shuffle
TY_TARGET_END
#endif
