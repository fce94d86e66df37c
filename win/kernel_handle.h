#pragma once
// The owner of a kernel object's handle (a file, a mapping), for the system services.

#include <windows.h>

#include "core/unique_handle.h"

namespace ty {

struct KernelHandleTraits {
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, most other functions with null.
  static void Close(HANDLE h) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

using KernelHandle = UniqueHandle<HANDLE, KernelHandleTraits>;

}  // namespace ty
