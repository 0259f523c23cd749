#pragma once
// Counts every heap allocation of the process at the C allocator: the program's own malloc,
// calloc, realloc and the aligned forms stand in front of the C library's, so what SQLite,
// Bullet, Detour and operator new allocate is all seen. Include in exactly one translation unit
// of a benchmark program, and not together with alloc_counter.h (operator new ends up here).
// Under AddressSanitizer the sanitizer owns the allocator: nothing is replaced and
// bench::MallocCountingWorks() is false.
#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define MERGETD_MALLOC_COUNTER 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MERGETD_MALLOC_COUNTER 0
#endif
#endif
#ifndef MERGETD_MALLOC_COUNTER
#define MERGETD_MALLOC_COUNTER 1
#endif

namespace bench {
inline std::atomic<long long> g_Mallocs{0};
inline long long Mallocs() { return g_Mallocs.load(std::memory_order_relaxed); }
inline bool MallocCountingWorks() { return MERGETD_MALLOC_COUNTER != 0; }
}  // namespace bench

#if MERGETD_MALLOC_COUNTER
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    bench::g_Mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t size) {
    bench::g_Mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t n) {
    bench::g_Mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t alignment, size_t n) {
    bench::g_Mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    bench::g_Mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    bench::g_Mallocs.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif
