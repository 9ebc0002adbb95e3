#include <gif_lib.h>

#include <cstdint>
#include <cstring>

#include "foundation/ImagePixels.h"
#include "foundation/ImageRecord.h"

namespace {

struct MemoryReader {
    const unsigned char* data;
    size_t length;
    size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int wanted)
{
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    if (wanted <= 0)
        return 0;
    size_t n = reader->length - reader->pos;
    if (n > size_t(wanted))
        n = size_t(wanted);
    std::memcpy(out, reader->data + reader->pos, n);
    reader->pos += n;
    return int(n);
}

struct GifCloser {
    GifFileType* gif;
    ~GifCloser()
    {
        int error = 0;
        if (gif)
            DGifCloseFile(gif, &error);
    }
};

// The transparent colour index of the first frame, or -1.
int TransparentIndex(GifFileType* gif)
{
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK)
        return gcb.TransparentColor;
    return -1;
}

}  // namespace

// The first frame, its palette applied: RGB, or RGBA when it has a
// transparent colour.
bool ImageParseGIF(ImageRecord* image, const void* source, size_t length)
{
    if (!image || !source || length < 6)
        return false;
    MemoryReader reader{static_cast<const unsigned char*>(source), length, 0};
    int error = 0;
    GifCloser file{DGifOpen(&reader, ReadFromMemory, &error)};
    GifFileType* gif = file.gif;
    if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1)
        return false;
    const SavedImage& frame = gif->SavedImages[0];
    const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    uint64_t width = uint64_t(frame.ImageDesc.Width > 0 ? frame.ImageDesc.Width : 0);
    uint64_t height = uint64_t(frame.ImageDesc.Height > 0 ? frame.ImageDesc.Height : 0);
    if (!map || !map->Colors || !frame.RasterBits)
        return false;
    int transparent = TransparentIndex(gif);
    ImageType type = transparent >= 0 ? IMAGE_RGBA32 : IMAGE_RGB24;
    unsigned bytes = unsigned(type) / 8;

    ImageRecord out;
    if (!ImageAllocPixels(&out, width, height, type))
        return false;
    for (uint64_t i = 0; i < width * height; ++i) {
        int index = frame.RasterBits[i];
        unsigned char* dst = out.pixels + i * bytes;
        if (index < map->ColorCount) {
            dst[0] = map->Colors[index].Red;
            dst[1] = map->Colors[index].Green;
            dst[2] = map->Colors[index].Blue;
        } else {
            dst[0] = dst[1] = dst[2] = 0;
        }
        if (bytes == 4)
            dst[3] = index == transparent ? 0 : 255;
    }
    ImageFreeData(image);
    *image = out;
    return true;
}
