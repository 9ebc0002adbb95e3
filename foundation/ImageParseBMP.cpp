#include <cstdint>
#include <cstring>

#include "foundation/ImagePixels.h"
#include "foundation/ImageRecord.h"

namespace {

uint32_t Word(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Long(const unsigned char* p) { return Word(p) | Word(p + 2) << 16; }

struct BmpInfo {
    uint64_t width = 0;
    uint64_t height = 0;
    bool topDown = false;
    unsigned bits = 0;
    uint64_t paletteOffset = 0;  // from the start of the file
    uint64_t paletteEntries = 0;
    unsigned paletteEntryBytes = 4;
};

// Reads the info header (the 12-byte core form or the 40-byte and longer
// forms); only uncompressed pixel data is accepted.
bool ReadInfo(const unsigned char* data, size_t length, BmpInfo* info)
{
    if (length < 14 + 12)
        return false;
    uint64_t headerSize = Long(data + 14);
    if (headerSize == 12) {
        info->width = Word(data + 18);
        info->height = Word(data + 20);
        info->bits = Word(data + 24);
        info->paletteEntryBytes = 3;
    } else if (headerSize >= 40) {
        if (length < 14 + 40)
            return false;
        int32_t w = int32_t(Long(data + 18));
        int32_t h = int32_t(Long(data + 22));
        if (w <= 0 || h == 0 || h == INT32_MIN)
            return false;
        info->width = uint64_t(w);
        info->topDown = h < 0;
        info->height = uint64_t(h < 0 ? -int64_t(h) : h);
        info->bits = Word(data + 28);
        uint32_t compression = Long(data + 30);
        if (compression != 0)
            return false;
        info->paletteEntries = Long(data + 46);
    } else {
        return false;
    }
    if (info->bits != 1 && info->bits != 4 && info->bits != 8 && info->bits != 16 && info->bits != 24 &&
        info->bits != 32)
        return false;
    if (info->bits <= 8 && (info->paletteEntries == 0 || info->paletteEntries > (1u << info->bits)))
        info->paletteEntries = 1u << info->bits;
    info->paletteOffset = 14 + headerSize;
    return info->width > 0 && info->height > 0;
}

// One pixel of a row as RGB.
void PutPixel(const BmpInfo& info, const unsigned char* row, uint64_t x, const unsigned char* palette,
              unsigned char* out)
{
    if (info.bits <= 8) {
        uint64_t bitPos = x * info.bits;
        unsigned index = (row[bitPos / 8] >> (8 - info.bits - bitPos % 8)) & ((1u << info.bits) - 1);
        if (index >= info.paletteEntries) {
            out[0] = out[1] = out[2] = 0;
            return;
        }
        const unsigned char* entry = palette + size_t(index) * info.paletteEntryBytes;
        out[0] = entry[2];
        out[1] = entry[1];
        out[2] = entry[0];
    } else if (info.bits == 16) {
        uint32_t v = Word(row + x * 2);
        out[0] = (unsigned char)(((v >> 10) & 31) * 255 / 31);
        out[1] = (unsigned char)(((v >> 5) & 31) * 255 / 31);
        out[2] = (unsigned char)((v & 31) * 255 / 31);
    } else {
        const unsigned char* p = row + x * (info.bits / 8);
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
    }
}

}  // namespace

bool ImageParseBMP(ImageRecord* image, const void* source, size_t length)
{
    const auto* data = static_cast<const unsigned char*>(source);
    if (!image || !data || length < 14 || data[0] != 'B' || data[1] != 'M')
        return false;
    BmpInfo info;
    if (!ReadInfo(data, length, &info))
        return false;
    const unsigned char* palette = nullptr;
    if (info.bits <= 8) {
        uint64_t paletteBytes = info.paletteEntries * info.paletteEntryBytes;
        if (info.paletteOffset > length || length - info.paletteOffset < paletteBytes)
            return false;
        palette = data + info.paletteOffset;
    }
    uint64_t pixelOffset = Long(data + 10);
    uint64_t stride = (info.width * info.bits + 31) / 32 * 4;
    if (pixelOffset > length || (length - pixelOffset) / stride < info.height)
        return false;

    ImageRecord out;
    if (!ImageAllocPixels(&out, info.width, info.height, IMAGE_RGB24))
        return false;
    for (uint64_t y = 0; y < info.height; ++y) {
        uint64_t fileRow = info.topDown ? y : info.height - 1 - y;
        const unsigned char* row = data + pixelOffset + fileRow * stride;
        unsigned char* dst = out.pixels + y * out.rowBytes;
        for (uint64_t x = 0; x < info.width; ++x)
            PutPixel(info, row, x, palette, dst + x * 3);
    }
    ImageFreeData(image);
    *image = out;
    return true;
}
