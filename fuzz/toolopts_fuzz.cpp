// The tool-options file reader on arbitrary text: a tool's options and
// default mask, then the switches the compiler would give it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/OSMemory.h"
#include "fuzz/FuzzHost.h"
#include "plugin/quake/CQuakeTool.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzHost::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loader gives no block for an empty file.
    if (size == 0 || size > 0x7fffffff)
        return 0;
    // Every tool name of the three games, each reading the whole file. The
    // reader takes a block as the editor's loader makes it (exactly the
    // file's bytes, no terminator) and releases it.
    for (const char* name : {"QBsp", "QVis", "QLight", "QRad", "Bots"}) {
        CQuakeTool tool(name);
        void* block = OS_AllocAPointer_Release(unsigned(size), __FILE__, __LINE__);
        std::memcpy(block, data, size);
        CQuakeTool::ParseToolOpts(&tool, block, unsigned(size));
        tool.BuildCmdLine();
    }
    return 0;
}
