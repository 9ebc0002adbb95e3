// The Quake 2 texture reader on arbitrary bytes: the input is one ".wal"
// file, listed from a PACK archive as the game lists its textures, with its
// header read as face defaults and its pixels decoded.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/FuzzHost.h"
#include "plugin/quake/CQuake2Pak.h"
#include "plugin/quake/CQuake2Tex.h"
#include "plugin/tests/TextureFixtures.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzHost::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fixtures::Bytes wal(data, data + size);
    const fixtures::Bytes pack = fixtures::Pack({{"textures/fuzz/input.wal", wal}});
    const std::string path = FuzzHost::Get().WriteFile("input.pak", pack.data(), pack.size());
    CQuake2Pak pak;
    if (!pak.Open(path.c_str()) || pak.GetCount() != 1)
        return 0;
    std::unique_ptr<CShader> shader(pak.NewTexture(0));
    auto* texture = dynamic_cast<CTexture*>(shader.get());
    int width = 0, height = 0, bytesPerTexel = 0;
    if (!pak.ReadInfo(texture, 0, &width, &height, &bytesPerTexel))
        return 0;
    unsigned char* pixels = nullptr;
    if (pak.ReadPixels(texture, 0, &pixels, &width, &height, &bytesPerTexel))
        pak.FreePixels(texture, pixels);
    return 0;
}
