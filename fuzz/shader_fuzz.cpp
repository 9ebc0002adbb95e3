// The Quake 3 shader-script reader on arbitrary text: every shader with an
// editor image is listed, with its stage images.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzHost.h"
#include "plugin/quake/CQuake3Pak.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzHost::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto shaders = CQuake3Pak::ParseShaderScript(reinterpret_cast<const char*>(data), size);
    for (const CQuake3Pak::ParsedShader& shader : shaders)
        if (shader.editorImage.IsEmpty())
            __builtin_trap();  // a shader without an image is never listed
    return 0;
}
