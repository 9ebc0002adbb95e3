// The Quake 3 archive reader on arbitrary bytes: the input is one pk3 (zip)
// archive, opened with its shader scripts parsed, its shaders bound to their
// editor images, and the size and pixels of its first images read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzHost.h"
#include "plugin/quake/CQuake3Pak.h"

namespace {
// Enough to reach every kind of image without spending a run on one archive.
constexpr int kMaxTexturesRead = 16;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzHost::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzHost::Get().WriteFile("input.pk3", data, size);
    CQuake3Pak pak;
    if (!pak.Open(path.c_str()))
        return 0;
    std::vector<CTextureFactory*> sources = {&pak};
    pak.Resolve(sources);
    for (int i = 0; i < pak.GetCount() && i < kMaxTexturesRead; ++i) {
        std::unique_ptr<CShader> shader(pak.NewTexture(i));
        (void)shader;
    }
    for (int i = 0; i < pak.GetImageCount() && i < kMaxTexturesRead; ++i) {
        int width = 0, height = 0, bytesPerTexel = 0;
        pak.ReadInfo(nullptr, i, &width, &height, &bytesPerTexel);
        unsigned char* pixels = nullptr;
        if (pak.ReadPixels(nullptr, i, &pixels, &width, &height, &bytesPerTexel))
            pak.FreePixels(nullptr, pixels);
    }
    return 0;
}
