#include "platform/persistence/sqlite_memory.h"

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace engine {

namespace {

// Size classes of 16 bytes up to 4 KiB plus a page (SQLite's page cache asks for a page and
// its header); larger blocks go straight to malloc. A block carries its size in front, which
// SQLite asks for (xSize). At most kMaxCachedBytes wait in the lists: what the store's two
// connections use in play is far less.
constexpr size_t kGranule = 16;
constexpr size_t kHeader = 16;  // keeps the caller's block 16-aligned
constexpr size_t kClasses = (4096 + 512) / kGranule + 1;
constexpr size_t kMaxCachedBytes = 4u << 20;

struct FreeBlock {
    FreeBlock* next;
};

struct Cache {
    std::mutex lock;  // the background checkpoint thread allocates too
    FreeBlock* lists[kClasses] = {};
    size_t cachedBytes = 0;
};
Cache& TheCache() {
    static Cache* cache = new Cache;  // never destroyed: SQLite may free during exit
    return *cache;
}
std::atomic<long long> g_Mallocs{0};

size_t ClassOf(size_t n) {
    return (n + kGranule - 1) / kGranule;
}

void* Malloc(int bytes) {
    if (bytes <= 0) return nullptr;
    const size_t n = static_cast<size_t>(bytes);
    const size_t cls = ClassOf(n);
    if (cls < kClasses) {
        Cache& c = TheCache();
        std::lock_guard<std::mutex> hold(c.lock);
        if (FreeBlock* b = c.lists[cls]) {
            c.lists[cls] = b->next;
            c.cachedBytes -= cls * kGranule;
            return b;
        }
    }
    const size_t size = cls < kClasses ? cls * kGranule : n;
    g_Mallocs.fetch_add(1, std::memory_order_relaxed);
    auto* raw = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!raw) return nullptr;
    std::memcpy(raw, &size, sizeof size);
    return raw + kHeader;
}

size_t SizeOf(void* p) {
    size_t size = 0;
    std::memcpy(&size, static_cast<unsigned char*>(p) - kHeader, sizeof size);
    return size;
}

void Free(void* p) {
    if (!p) return;
    const size_t size = SizeOf(p);
    const size_t cls = ClassOf(size);
    if (cls < kClasses && cls * kGranule == size) {
        Cache& c = TheCache();
        std::lock_guard<std::mutex> hold(c.lock);
        if (c.cachedBytes + size <= kMaxCachedBytes) {
            auto* b = static_cast<FreeBlock*>(p);
            b->next = c.lists[cls];
            c.lists[cls] = b;
            c.cachedBytes += size;
            return;
        }
    }
    std::free(static_cast<unsigned char*>(p) - kHeader);
}

void* Realloc(void* p, int bytes) {
    if (!p) return Malloc(bytes);
    if (bytes <= 0) {
        Free(p);
        return nullptr;
    }
    const size_t have = SizeOf(p);
    if (static_cast<size_t>(bytes) <= have) return p;
    void* q = Malloc(bytes);
    if (!q) return nullptr;
    std::memcpy(q, p, have);
    Free(p);
    return q;
}

int Size(void* p) {
    return p ? static_cast<int>(SizeOf(p)) : 0;
}

int Roundup(int n) {
    const size_t cls = ClassOf(static_cast<size_t>(n));
    return cls < kClasses ? static_cast<int>(cls * kGranule) : n;
}

int Init(void*) {
    return SQLITE_OK;
}
void Shutdown(void*) {}

}  // namespace

bool InstallSqliteMemory() {
    static const bool installed = [] {
        static const sqlite3_mem_methods methods{Malloc, Free,  Realloc, Size,
                                                 Roundup, Init, Shutdown, nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    }();
    return installed;
}

long long SqliteMemoryMallocs() {
    return g_Mallocs.load(std::memory_order_relaxed);
}

}  // namespace engine
