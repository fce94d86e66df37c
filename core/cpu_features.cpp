#include "core/cpu_features.h"

namespace ty {

const CpuFeatures& ProcessorFeatures() {
  static const CpuFeatures features = [] {
    CpuFeatures f;
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    // The compiler's run-time support also reads the system's register state (XGETBV) for the AVX
    // features, which a processor may have while the system does not save their registers.
    __builtin_cpu_init();
    f.ssse3 = __builtin_cpu_supports("ssse3");
    f.popcnt = __builtin_cpu_supports("popcnt");
    f.avx2 = __builtin_cpu_supports("avx2");
    f.avx512bw = __builtin_cpu_supports("avx512bw");
    f.avx512vbmi2 = __builtin_cpu_supports("avx512vbmi2");
#endif
    return f;
  }();
  return features;
}

}  // namespace ty
