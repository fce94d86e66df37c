// ty-convert's large blocks of memory (the file's bytes, the decoded picture, the text, the scan's tables)
// on Linux.
//
// A short process that decodes a picture of some megabytes spends most of its time giving memory
// pages to itself: every first touch of a fresh 4 KiB page of a large block traps into the kernel,
// and on a virtual machine each such page costs microseconds, far more than decoding the pixels
// that go there (a 2048 x 2048 picture: about 5,000 faults, two thirds of the whole run). So
// operator new takes blocks of 256 KiB and more straight from the system, asks for transparent
// huge pages on them (2 MiB each, where the system grants them only on request) and has the kernel
// fill all of them in at once. Smaller blocks come from malloc.
//
// A freed large block is kept for the next one of its size rather than given back: a batch of
// pictures of one size then reuses the same few blocks, and with several threads nothing is
// unmapped (each unmapping interrupts every other processor that runs one of the threads).
//
// Every block carries a 16-byte header in front of it (the alignment operator new promises), which
// tells operator delete where the block came from.

#if defined(__linux__)

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it and fault page by page
#endif

namespace {

constexpr size_t kHeader = 16;
constexpr size_t kLargeBlock = size_t{1} << 18;
constexpr size_t kHugePage = size_t{2} << 20;
constexpr uint64_t kFromMalloc = 0x7479'6d61'6c6c'6f63;  // "tymalloc"
constexpr uint64_t kFromSystem = 0x7479'7379'7374'656d;  // "tysystem"

struct Header {
  uint64_t origin;
  uint64_t mappedBytes;  // kFromSystem: the length of the mapping that starts at the header
};
static_assert(sizeof(Header) == kHeader);

// Freed large blocks, for reuse: a picture needs four or so at a time (file, pixels, text, the
// scan's table), so this is enough for many workers; the bytes kept stay bounded as well.
constexpr size_t kKeptBlocks = 64;
constexpr size_t kKeptBytes = size_t{256} << 20;
std::mutex keptMutex;
Header* kept[kKeptBlocks];
size_t keptCount = 0;
size_t keptBytes = 0;

// The smallest kept block of at least `bytes` (and not more than four times that), taken out.
Header* TakeKept(size_t bytes) {
  const std::lock_guard<std::mutex> lock(keptMutex);
  size_t best = keptCount;
  for (size_t i = 0; i < keptCount; ++i) {
    const size_t have = kept[i]->mappedBytes;
    if (have >= bytes && have / 4 <= bytes && (best == keptCount || have < kept[best]->mappedBytes)) best = i;
  }
  if (best == keptCount) return nullptr;
  Header* block = kept[best];
  kept[best] = kept[--keptCount];
  keptBytes -= block->mappedBytes;
  return block;
}

bool Keep(Header* block) {
  const std::lock_guard<std::mutex> lock(keptMutex);
  if (keptCount == kKeptBlocks || block->mappedBytes > kKeptBytes - keptBytes) return false;
  kept[keptCount++] = block;
  keptBytes += block->mappedBytes;
  return true;
}

void* FromSystem(size_t size) {
  if (size > SIZE_MAX - kHeader - 2 * kHugePage) return nullptr;
  const size_t bytes = (size + kHeader + kHugePage - 1) & ~(kHugePage - 1);
  if (Header* block = TakeKept(bytes)) return reinterpret_cast<char*>(block) + kHeader;
  // One huge page more than needed, so that the block can start on a huge-page boundary.
  void* raw = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  if (const size_t tail = start + kHugePage - aligned; tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  void* block = reinterpret_cast<void*>(aligned);
  madvise(block, bytes, MADV_HUGEPAGE);
  madvise(block, bytes, MADV_POPULATE_WRITE);
  *static_cast<Header*>(block) = Header{kFromSystem, bytes};
  return static_cast<char*>(block) + kHeader;
}

void* FromMalloc(size_t size) {
  if (size > SIZE_MAX - kHeader) return nullptr;
  void* raw = std::malloc(size + kHeader);
  if (!raw) return nullptr;
  *static_cast<Header*>(raw) = Header{kFromMalloc, 0};
  return static_cast<char*>(raw) + kHeader;
}

void* Allocate(size_t size) noexcept {
  if (size >= kLargeBlock) {
    if (void* block = FromSystem(size)) return block;
  }
  return FromMalloc(size);
}

void* AllocateOrThrow(size_t size) {
  for (;;) {
    if (void* block = Allocate(size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void Release(void* block) noexcept {
  if (!block) return;
  Header* header = reinterpret_cast<Header*>(static_cast<char*>(block) - kHeader);
  if (header->origin == kFromSystem) {
    if (!Keep(header)) munmap(header, header->mappedBytes);
  } else {
    std::free(header);
  }
}

}  // namespace

void* operator new(size_t size) { return AllocateOrThrow(size); }
void* operator new[](size_t size) { return AllocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }

#endif  // __linux__
