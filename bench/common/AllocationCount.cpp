/*
 * Counts requests for heap memory across the whole program that links it. Each form of new ends in
 * Take or TakeAligned, which add one to a shared counter, and each delete goes straight to free
 * without lowering it. The count therefore only tells how many requests were made, and callers
 * subtract two readings to measure a stretch of code.
 */
#include "AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Every form of the global operator new and delete is replaced, so that memory taken by one
// form and given back by another (a library's nothrow new freed by a plain delete) always
// meets malloc and free: the sanitizers see matching pairs.
namespace {

// Initialised at compile time, so allocations made by static constructors in other files are
// counted too.
std::atomic<long> allocations{0};

void* Take(size_t n) noexcept {
    // Relaxed is enough because no other data is published through the counter.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the throwing forms would take for a lack of memory.
    return std::malloc(n ? n : 1);
}

void* TakeAligned(size_t n, std::align_val_t a) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const size_t align = size_t(a);
    // The size is rounded up to a multiple of the alignment: 100 bytes at 64 become 128, and 0
    // becomes 64.
    return std::aligned_alloc(align, (n + align - 1) / align * align + (n ? 0 : align));
}

}  // namespace

long AllocationCount() {
    return allocations.load();
}

void* operator new(size_t n) {
    if (void* p = Take(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    // Forwards instead of calling Take as well, so an array counts once.
    return operator new(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    return Take(n);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return Take(n);
}
void* operator new(size_t n, std::align_val_t a) {
    if (void* p = TakeAligned(n, a)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) {
    return operator new(n, a);
}
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return TakeAligned(n, a);
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return TakeAligned(n, a);
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
// Memory from aligned_alloc is also given back with free, so the alignment is not needed.
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
