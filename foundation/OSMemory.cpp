/*
 * Wraps malloc, calloc, realloc and free so that a failed or zero-size request ends the program
 * through OS_BreakMsg, reporting the caller's file and line, instead of returning null. The
 * Release forms hand out plain heap blocks. The Debug forms put a TrackHeader before each block
 * and return the address just past it. A Debug block must therefore go back through
 * OS_ResizeAPointer_Debug or OS_DeallocAPointer_Debug, which step back to the header and check its
 * mark.
 */
#include "foundation/OSMemory.h"

#include "foundation/OSAlerts.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The caller's source file by its name without folders ("files",
// "QuakeCompile.cpp"), whatever path the compiler gave it. Nothing is allocated:
// this runs when memory has run out.
struct BareName {
    const char* text;
    int length;
};
// Keeps the text after the last '/' or '\': "src/foundation/OSMemory.cpp" gives "OSMemory.cpp"
// with length 12, and a null file gives an empty name.
BareName BareSourceName(const char* file)
{
    const char* name = file ? file : "";
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return {name, int(std::strlen(name))};
}

[[noreturn]] void BadBlock(const char* file, int line)
{
    const BareName name = BareSourceName(file);
    OS_BreakMsg("Bad memory block released! file: %.*s, line %d", name.length, name.text, line);
}

[[noreturn]] void AllocFailure(const char* file, int line)
{
    const BareName name = BareSourceName(file);
    OS_BreakMsg("Memory Allocation Failure! file: %.*s, line %d", name.length, name.text, line);
}

// Tracked blocks carry a header with a mark and the size, checked on release.
constexpr uint32_t kTrackMark = 0x4f565831; // "OVX1"
struct TrackHeader {
    uint32_t mark;
    uint32_t size;
    uint64_t pad; // keeps the block 16-byte aligned
};

// Undoes the h + 1 of the Debug allocators: the header sits directly before the pointer the caller
// holds.
TrackHeader* HeaderOf(void* block) { return static_cast<TrackHeader*>(block) - 1; }

} // namespace

void* OS_AllocAPointer_Release(unsigned size, const char* file, int line)
{
    void* p = size ? std::malloc(size) : nullptr;
    if (!p) AllocFailure(file, line);
    return p;
}

void* OS_AllocAPointerClear_Release(unsigned size, const char* file, int line)
{
    void* p = size ? std::calloc(1, size) : nullptr;
    if (!p) AllocFailure(file, line);
    return p;
}

void* OS_ResizeAPointer_Release(void* block, unsigned size, const char* file, int line)
{
    // A zero size fails here without reaching realloc, so the old block is neither freed nor
    // resized.
    void* p = size ? std::realloc(block, size) : nullptr;
    if (!p) AllocFailure(file, line);
    return p;
}

void OS_DeallocAPointer_Release(void* block, const char*, int) { std::free(block); }

void* OS_AllocAPointer_Debug(unsigned size, const char* file, int line)
{
    if (!size) AllocFailure(file, line);
    auto* h = static_cast<TrackHeader*>(std::malloc(sizeof(TrackHeader) + size));
    if (!h) AllocFailure(file, line);
    *h = {kTrackMark, size, 0};
    return h + 1;
}

void* OS_AllocAPointerClear_Debug(unsigned size, const char* file, int line)
{
    void* p = OS_AllocAPointer_Debug(size, file, line);
    std::memset(p, 0, size);
    return p;
}

void* OS_ResizeAPointer_Debug(void* block, unsigned size, const char* file, int line)
{
    if (!block) return OS_AllocAPointer_Debug(size, file, line);
    TrackHeader* h = HeaderOf(block);
    if (h->mark != kTrackMark) BadBlock(file, line);
    if (!size) AllocFailure(file, line);
    // Reallocates from the header, so the mark moves with the data and only the stored size needs
    // updating.
    auto* n = static_cast<TrackHeader*>(std::realloc(h, sizeof(TrackHeader) + size));
    if (!n) AllocFailure(file, line);
    n->size = size;
    return n + 1;
}

void OS_DeallocAPointer_Debug(void* block, const char* file, int line)
{
    if (!block) return;
    TrackHeader* h = HeaderOf(block);
    if (h->mark != kTrackMark) BadBlock(file, line);
    h->mark = 0;
    std::free(h);
}
