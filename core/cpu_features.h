#pragma once
// What the processor can do beyond what every build of the program assumes. The vector code asks here
// before it runs a step compiled for a wider instruction set.

namespace ty {

struct CpuFeatures {
  bool ssse3 = false;
  bool popcnt = false;
  bool avx2 = false;
  bool avx512bw = false;
  bool avx512vbmi2 = false;
};

// This processor's features, asked once. A feature counts only when the system also keeps its
// registers across thread switches; everything is false where the build cannot ask (other than x86
// with GCC or Clang).
const CpuFeatures& ProcessorFeatures();

}  // namespace ty
