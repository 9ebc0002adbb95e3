#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <vector>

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

// An LZW code of b bits stands for at most 2^b pixels, and codes are at
// most 12 bits wide, so image data holds at most 4096 pixels per 12 bits.
constexpr uint64_t kMaxPixelsPerByte = 2731;

// Reads records up to the first image's descriptor, keeping the transparent
// colour of the graphics control block before it (-1 without one).
bool FindFirstImage(GifFileType* gif, int* transparent)
{
    *transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK)
            return false;
        if (type == IMAGE_DESC_RECORD_TYPE)
            return DGifGetImageDesc(gif) == GIF_OK;
        if (type != EXTENSION_RECORD_TYPE)
            return false;  // the end, before any image
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) != GIF_OK)
            return false;
        GraphicsControlBlock gcb;
        if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
            *transparent = gcb.TransparentColor;
        while (block)
            if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                return false;
    }
}

}  // namespace

// The first frame, its palette applied: RGB, or RGBA when it has a
// transparent colour. Only that frame is read, and its size is checked
// against the data left before its pixels are allocated.
bool ImageParseGIF(ImageRecord* image, const void* source, size_t length)
{
    if (!image || !source || length < 6)
        return false;
    MemoryReader reader{static_cast<const unsigned char*>(source), length, 0};
    int error = 0;
    GifCloser file{DGifOpen(&reader, ReadFromMemory, &error)};
    GifFileType* gif = file.gif;
    int transparent = -1;
    if (!gif || !FindFirstImage(gif, &transparent))
        return false;
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || desc.Width <= 0 || desc.Height <= 0)
        return false;
    const uint64_t width = uint64_t(desc.Width), height = uint64_t(desc.Height);
    const ImageType type = transparent >= 0 ? IMAGE_RGBA32 : IMAGE_RGB24;
    const unsigned bytes = unsigned(type) / 8;
    if (width * height / kMaxPixelsPerByte > length - reader.pos || width * height * bytes > kImageMaxBytes)
        return false;
    std::vector<GifPixelType> raster(size_t(width * height));
    for (uint64_t y = 0; y < height; ++y)
        if (DGifGetLine(gif, raster.data() + y * width, int(width)) != GIF_OK)
            return false;

    ImageRecord out;
    if (!ImageAllocPixels(&out, width, height, type))
        return false;
    for (uint64_t i = 0; i < width * height; ++i) {
        int index = raster[size_t(i)];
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
