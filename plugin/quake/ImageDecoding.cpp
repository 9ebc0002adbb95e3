// Palette expansion and the TGA reader.
#include "plugin/quake/ImageDecoding.h"

#include "editor/sdk/RTexture.h"

#include <cstdlib>
#include <cstring>

namespace {

// Largest pixel block any decoder hands out: the renderer's texture
// partition, so a size above it could never be resident and would only
// exhaust memory.
constexpr uint64_t kMaxBlockBytes = uint64_t(kTexturePartitionSize);

unsigned Le16(const unsigned char* p) { return unsigned(p[0]) | (unsigned(p[1]) << 8); }

struct TgaHeader {
    unsigned idLength, imageType, width, height, bits, descriptor;
};

bool ParseTgaHeader(size_t size, const unsigned char* data, TgaHeader* h)
{
    if (!data || size <= 17)
        return false;
    h->idLength = data[0];
    h->imageType = data[2];
    h->width = Le16(data + 12);
    h->height = Le16(data + 14);
    h->bits = data[16];
    h->descriptor = data[17];
    if (h->imageType != 2 && h->imageType != 10)
        return false;
    return h->bits == 24 || h->bits == 32;
}

// Run-length packets into a zeroed block; pixels the input never reaches stay 0.
void DecodeTgaRle(const unsigned char* in, size_t inSize, unsigned char* out, size_t total, unsigned b)
{
    size_t inPos = 0, outPos = 0;
    while (outPos < total && inPos < inSize) {
        unsigned header = in[inPos++];
        size_t count = (header & 0x7F) + 1;
        size_t left = (total - outPos) / b;
        if (header & 0x80) {
            if (inSize - inPos < b)
                return;
            size_t n = count < left ? count : left;
            for (size_t i = 0; i < n; ++i, outPos += b)
                std::memcpy(out + outPos, in + inPos, b);
            inPos += b;
        } else {
            if ((inSize - inPos) / b < count)
                return;
            size_t n = count < left ? count : left;
            std::memcpy(out + outPos, in + inPos, n * b);
            outPos += n * b;
            inPos += count * b;
        }
    }
}

void SwapRedBlue(unsigned char* pixels, size_t total, unsigned b)
{
    for (size_t i = 0; i + b <= total; i += b) {
        unsigned char t = pixels[i];
        pixels[i] = pixels[i + 2];
        pixels[i + 2] = t;
    }
}

void FlipRows(unsigned char* pixels, size_t rowBytes, size_t rows)
{
    unsigned char* tmp = static_cast<unsigned char*>(std::malloc(rowBytes));
    if (!tmp)
        return;
    for (size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        std::memcpy(tmp, pixels + top * rowBytes, rowBytes);
        std::memcpy(pixels + top * rowBytes, pixels + bottom * rowBytes, rowBytes);
        std::memcpy(pixels + bottom * rowBytes, tmp, rowBytes);
    }
    std::free(tmp);
}

} // namespace

unsigned char* ExpandPalettedToRGB(int width, const unsigned char* palette,
                                   const unsigned char* indices, int height)
{
    if (width <= 0 || height <= 0 || !palette || !indices)
        return nullptr;
    uint64_t count = uint64_t(width) * uint64_t(height);
    if (count * 3 > kMaxBlockBytes)
        return nullptr;
    unsigned char* out = static_cast<unsigned char*>(std::malloc(size_t(count * 3)));
    if (!out)
        return nullptr;
    unsigned char* p = out;
    for (uint64_t i = 0; i < count; ++i, p += 3) {
        const unsigned char* rgb = palette + 3 * unsigned(indices[i]);
        p[0] = rgb[0];
        p[1] = rgb[1];
        p[2] = rgb[2];
    }
    return out;
}

bool TGA_ReadHeader(size_t size, const unsigned char* data, int* width, int* height, int* bytesPerTexel)
{
    TgaHeader h;
    if (!ParseTgaHeader(size, data, &h))
        return false;
    *width = int(h.width);
    *height = int(h.height);
    *bytesPerTexel = int(h.bits / 8);
    return true;
}

bool TGA_Read(size_t size, const unsigned char* data, unsigned char** pixels,
              int* width, int* height, int* bytesPerTexel)
{
    TgaHeader h;
    if (!ParseTgaHeader(size, data, &h) || h.width == 0 || h.height == 0)
        return false;
    const unsigned b = h.bits / 8;
    const size_t start = 18 + h.idLength < size ? 18 + h.idLength : size;
    if (start >= size)
        return false;
    const unsigned char* in = data + start;
    const size_t inSize = size - start;
    const uint64_t total = uint64_t(h.width) * h.height * b;
    if (total > kMaxBlockBytes)
        return false;
    // Raw data must hold every pixel; a run packet expands at most 128 times.
    if (h.imageType == 2 ? inSize < total : total / 128 > inSize)
        return false;

    unsigned char* out = static_cast<unsigned char*>(std::calloc(size_t(total), 1));
    if (!out)
        return false;
    if (h.imageType == 2)
        std::memcpy(out, in, size_t(total));
    else
        DecodeTgaRle(in, inSize, out, size_t(total), b);

    SwapRedBlue(out, size_t(total), b);
    if (!(h.descriptor & 0x20))
        FlipRows(out, size_t(h.width) * b, h.height);

    *pixels = out;
    *width = int(h.width);
    *height = int(h.height);
    *bytesPerTexel = int(b);
    return true;
}

void ImageFreePixels(unsigned char* pixels) { std::free(pixels); }
