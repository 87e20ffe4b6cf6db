// The operators new and delete of a test build of the library. They count the allocations since a test armed them,
// fail the one it names as a machine out of memory would, and count the blocks still held, so that a test can walk a
// failure over every allocation of a call and see what a call leaves behind.
#include <windows.h>

#include <cstdlib>
#include <new>

namespace {

// One thread at a time calls the library, as its hosts do.
long gAllocations = 0;
long gFailing = 0;  // the number of the first allocation that fails; 0 for none
long gFailingCount = 0;
long gHeld = 0;

void* Allocate(size_t size) noexcept {
    if (++gAllocations >= gFailing && gAllocations - gFailing < gFailingCount) return nullptr;
    void* block = std::malloc(size ? size : 1);
    if (block) ++gHeld;
    return block;
}

void Free(void* block) noexcept {
    if (!block) return;
    --gHeld;
    std::free(block);
}

}  // namespace

// Fails `count` allocations from number `first` on, counted from 1 from now; a count of 0 fails none.
extern "C" __declspec(dllexport) void OrnTestFailAllocations(long first, long count) {
    gAllocations = 0;
    gFailing = first;
    gFailingCount = count;
}

extern "C" __declspec(dllexport) long OrnTestAllocations() { return gAllocations; }

extern "C" __declspec(dllexport) long OrnTestHeldBlocks() { return gHeld; }

void* operator new(size_t size) {
    if (void* block = Allocate(size)) return block;
    throw std::bad_alloc();
}

void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, size_t) noexcept { Free(block); }
void operator delete[](void* block, size_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }
