/*
 * Replaces the global operator new and delete: each new adds to one atomic counter, prints its
 * call stack while a trace budget lasts, then takes memory from the C heap, to which each delete
 * returns it with free. The counter is never reset, so a caller measures a stretch of work by
 * subtracting two readings.
 */
#include "bench/common/CountingAllocator.h"

#ifndef __EMSCRIPTEN__
#include <execinfo.h>
#endif
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> gAllocations{0};
std::atomic<int> gTrace{0};
// Set while this thread prints a stack, so that an allocation made by the unwinder is counted but
// does not trace itself recursively.
thread_local bool tTracing = false;

void Trace() {
    // Threads that pass this test together can take the budget below zero, which still reads as
    // off.
    if (gTrace.load(std::memory_order_relaxed) <= 0 || tTracing) return;
    tTracing = true;
    gTrace.fetch_sub(1);
    static const char kLine[] = "---- allocation\n";
    (void)!write(2, kLine, sizeof kLine - 1);
#ifndef __EMSCRIPTEN__  // the browser build counts, but has no stacks to print
    void* frames[24];
    const int n = backtrace(frames, 24);
    // Writes straight to the descriptor; backtrace_symbols would malloc its result.
    backtrace_symbols_fd(frames, n, 2);
#endif
    tTracing = false;
}

void* Allocate(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    Trace();
    // malloc(0) may return null, which would look like exhaustion here.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* AllocateAligned(std::size_t size, std::align_val_t align) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    Trace();
    const std::size_t a = static_cast<std::size_t>(align);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 100 bytes
    // at 64 become 163 / 64 * 64 = 128.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Does not call Allocate, whose bad_alloc would terminate the program on leaving a noexcept
    // function; failure returns null.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    Trace();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    Trace();
    return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
// Memory from aligned_alloc is released by plain free, so the alignment is not needed.
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace bench {
long long AllocationCount() {
    return gAllocations.load();
}

void TraceAllocations(int count) {
#ifndef __EMSCRIPTEN__
    void* warm[2];
    backtrace(warm, 2);  // loads the unwinder now, not inside a traced allocation
#endif
    // Replaces what is left of an earlier budget, so 0 stops a trace.
    gTrace.store(count);
}
}  // namespace bench
