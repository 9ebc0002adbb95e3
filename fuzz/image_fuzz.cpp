// The image readers of one format (ORVEX_FUZZ_IMAGE: 1 TGA, 2 BMP, 3 GIF,
// 4 JPEG) on arbitrary bytes: the editor's readers into an image record, and
// for TGA and JPEG also the plug-in's decoders of images inside archives.
#include <cstddef>
#include <cstdint>

#include "foundation/ImageRecord.h"
#include "fuzz/FuzzHost.h"
#include "plugin/quake/ImageDecoding.h"

#ifndef ORVEX_FUZZ_IMAGE
#error "ORVEX_FUZZ_IMAGE names the format: 1 TGA, 2 BMP, 3 GIF, 4 JPEG"
#endif

namespace {
bool EditorReader(ImageRecord* image, const uint8_t* data, size_t size)
{
    switch (ORVEX_FUZZ_IMAGE) {
    case 1: return ImageParseTGA(image, data, size);
    case 2: return ImageParseBMP(image, data, size);
    case 3: return ImageParseGIF(image, data, size);
    default: return ImageParseJPEG(image, data, size);
    }
}

void PluginDecoders(const uint8_t* data, size_t size)
{
    int width = 0, height = 0, bytesPerTexel = 0;
    unsigned char* pixels = nullptr;
    if (ORVEX_FUZZ_IMAGE == 1) {
        TGA_ReadHeader(size, data, &width, &height, &bytesPerTexel);
        if (TGA_Read(size, data, &pixels, &width, &height, &bytesPerTexel))
            ImageFreePixels(pixels);
    } else if (ORVEX_FUZZ_IMAGE == 4) {
        JPEG_ReadSize(&width, data, &height, size);
        if (JPEG_DecodeToRGB(&height, &width, &pixels, data, size))
            ImageFreePixels(pixels);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzHost::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageRecord* image = ImageNew();
    if (EditorReader(image, data, size)) {
        // Touch every row the record claims, so a short block shows.
        volatile unsigned char sum = 0;
        const unsigned rowBytes = image->width * (image->BitDepth() / 8);
        for (unsigned y = 0; y < image->height; ++y)
            for (unsigned x = 0; x < rowBytes; ++x)
                sum = sum + image->pixels[size_t(y) * image->rowBytes + x];
    }
    ImageDestroy(image);
    PluginDecoders(data, size);
    return 0;
}
