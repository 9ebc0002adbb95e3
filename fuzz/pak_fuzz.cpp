// The Quake texture archive reader on arbitrary bytes: PACK archives (the
// miptex lumps of their maps) and WAD2 texture files, told apart by their
// identifier as the game's archive list does. Every listed texture has its
// size and pixels read.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzHost.h"
#include "plugin/quake/CQuakePak.h"

namespace {
// Enough to reach every kind of entry without spending a run on one archive.
constexpr int kMaxTexturesRead = 64;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzHost::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzHost::Get().WriteFile("input.pak", data, size);
    CQuakePak pak;
    if (!pak.Open(path.c_str()))
        return 0;
    for (int i = 0; i < pak.GetCount() && i < kMaxTexturesRead; ++i) {
        int width = 0, height = 0, bytesPerTexel = 0;
        pak.ReadInfo(nullptr, i, &width, &height, &bytesPerTexel);
        unsigned char* pixels = nullptr;
        if (pak.ReadPixels(nullptr, i, &pixels, &width, &height, &bytesPerTexel))
            pak.FreePixels(nullptr, pixels);
    }
    return 0;
}
