// A ".ovx" file that reads must save, read back and save again to the very
// same bytes: a save that loses or changes anything of what was read shows
// up here as a difference, reported as a crash with both lengths.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "editor/model/OrvexMap.h"
#include "foundation/CFile.h"
#include "fuzz/FuzzHost.h"

namespace {
bool SaveOf(const uint8_t* data, size_t size, CMemFile* out, CString* error)
{
    COrvexDoc doc;
    CMemFile in(data, size);
    if (!ReadOrvexMap(&in, &doc, error))
        return false;
    return WriteOrvexMap(out, &doc);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzHost::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemFile first;
    CString error;
    if (!SaveOf(data, size, &first, &error))
        return 0;
    CMemFile second;
    if (!SaveOf(first.Data().data(), first.Data().size(), &second, &error)) {
        std::fprintf(stderr, "a saved map does not read back: %s\n", error.c_str());
        std::abort();
    }
    if (first.Data() != second.Data()) {
        const std::vector<uint8_t>& a = first.Data();
        const std::vector<uint8_t>& b = second.Data();
        size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at])
            ++at;
        std::fprintf(stderr, "save, load and save differ: %zu and %zu bytes, first at byte %zu\n", a.size(), b.size(),
                     at);
        std::abort();
    }
    return 0;
}
