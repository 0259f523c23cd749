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
// While set, every counted allocation also writes its size and call stack to stderr (raw
// addresses; `addr2line -f -C -e PROGRAM` names them), to find what still allocates once warm.
inline std::atomic<bool> g_TraceMallocs{false};
inline long long Mallocs() { return g_Mallocs.load(std::memory_order_relaxed); }
inline bool MallocCountingWorks() { return MERGETD_MALLOC_COUNTER != 0; }
}  // namespace bench

#if MERGETD_MALLOC_COUNTER
#include <execinfo.h>
#include <unistd.h>

#include <cstdio>

namespace bench {
namespace detail {
inline thread_local bool t_InTrace = false;
inline void Trace(size_t n) {
    if (t_InTrace) return;  // backtrace() itself may allocate on its first call
    t_InTrace = true;
    void* frames[40];
    const int k = backtrace(frames, 40);
    char line[64];
    const int len = std::snprintf(line, sizeof line, "malloc %zu\n", n);
    if (len > 0) (void)!write(2, line, static_cast<size_t>(len));
    backtrace_symbols_fd(frames, k, 2);
    (void)!write(2, "--\n", 3);
    t_InTrace = false;
}
}  // namespace detail
inline void TraceMallocs(bool on) {
    if (on) {
        void* warm[2];
        detail::t_InTrace = true;
        backtrace(warm, 2);
        detail::t_InTrace = false;
    }
    g_TraceMallocs.store(on, std::memory_order_relaxed);
}
}  // namespace bench

#define MERGETD_TRACE_MALLOC(n) \
    if (bench::g_TraceMallocs.load(std::memory_order_relaxed)) bench::detail::Trace(n)

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    bench::g_Mallocs.fetch_add(1, std::memory_order_relaxed);
    MERGETD_TRACE_MALLOC(n);
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t size) {
    bench::g_Mallocs.fetch_add(1, std::memory_order_relaxed);
    MERGETD_TRACE_MALLOC(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t n) {
    bench::g_Mallocs.fetch_add(1, std::memory_order_relaxed);
    MERGETD_TRACE_MALLOC(n);
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t alignment, size_t n) {
    bench::g_Mallocs.fetch_add(1, std::memory_order_relaxed);
    MERGETD_TRACE_MALLOC(n);
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    bench::g_Mallocs.fetch_add(1, std::memory_order_relaxed);
    MERGETD_TRACE_MALLOC(n);
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    bench::g_Mallocs.fetch_add(1, std::memory_order_relaxed);
    MERGETD_TRACE_MALLOC(n);
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#else
namespace bench {
inline void TraceMallocs(bool) {}
}  // namespace bench
#endif
