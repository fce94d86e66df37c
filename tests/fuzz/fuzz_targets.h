#pragma once
// The fuzz targets of the program's untrusted inputs. Each aborts when a property fails; the
// sanitizers catch memory and undefined-behaviour faults. The fuzzers call them through
// LLVMFuzzerTestOneInput; the ordinary tests replay the stored inputs through them.

#include <cstddef>
#include <cstdint>

namespace ty::fuzz {

int FuzzBmpReader(const uint8_t* data, size_t size);  // a picture file
int FuzzConvert(const uint8_t* data, size_t size);    // a picture file + 16 bytes of settings
int FuzzSettings(const uint8_t* data, size_t size);   // a TY.ini

}  // namespace ty::fuzz
