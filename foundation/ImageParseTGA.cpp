#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/ImagePixels.h"
#include "foundation/ImageRecord.h"

namespace {

unsigned Word(const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

// How a file pixel (or colour-map entry) of `bits` turns into output bytes.
struct PixelFormat {
    unsigned bits = 0;
    unsigned bytes = 0;
};

bool ReadFormat(unsigned bits, PixelFormat* format)
{
    if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32)
        return false;
    format->bits = bits;
    format->bytes = (bits + 7) / 8;
    return true;
}

// Writes one colour (stored blue first, as TGA keeps it) as RGB or RGBA.
void PutColour(const unsigned char* src, const PixelFormat& format, unsigned char* out, unsigned outBytes)
{
    unsigned char r, g, b, a = 255;
    if (format.bytes == 2) {
        unsigned v = Word(src);
        r = (unsigned char)(((v >> 10) & 31) * 255 / 31);
        g = (unsigned char)(((v >> 5) & 31) * 255 / 31);
        b = (unsigned char)((v & 31) * 255 / 31);
    } else {
        b = src[0];
        g = src[1];
        r = src[2];
        if (format.bytes == 4)
            a = src[3];
    }
    out[0] = r;
    out[1] = g;
    out[2] = b;
    if (outBytes == 4)
        out[3] = a;
}

struct Decoder {
    const unsigned char* data;
    size_t length;
    size_t pos;
    int kind;                 // 1 colour-mapped, 2 true colour, 3 grey
    PixelFormat pixel;        // as stored in the pixel data
    PixelFormat mapEntry;     // colour-map entries
    const unsigned char* map = nullptr;
    unsigned mapFirst = 0;
    unsigned mapLength = 0;
    unsigned outBytes = 3;

    // One stored pixel into out; false for an index outside the colour map.
    bool Convert(const unsigned char* src, unsigned char* out) const
    {
        if (kind == 3) {
            out[0] = src[0];
            return true;
        }
        if (kind == 2) {
            PutColour(src, pixel, out, outBytes);
            return true;
        }
        unsigned index = pixel.bytes == 2 ? Word(src) : src[0];
        if (index < mapFirst || index - mapFirst >= mapLength)
            return false;
        PutColour(map + size_t(index - mapFirst) * mapEntry.bytes, mapEntry, out, outBytes);
        return true;
    }

    bool ReadRaw(unsigned char* out, uint64_t count)
    {
        if (uint64_t(length - pos) / pixel.bytes < count)
            return false;
        for (uint64_t i = 0; i < count; ++i, pos += pixel.bytes, out += outBytes)
            if (!Convert(data + pos, out))
                return false;
        return true;
    }

    // Run-length packets may cross rows; a packet longer than what is left
    // of the image is cut to fit.
    bool ReadPackets(unsigned char* out, uint64_t count)
    {
        uint64_t done = 0;
        while (done < count) {
            if (pos >= length)
                return false;
            unsigned header = data[pos++];
            uint64_t n = (header & 0x7F) + 1;
            if (n > count - done)
                n = count - done;
            if (header & 0x80) {
                if (length - pos < pixel.bytes || !Convert(data + pos, out + done * outBytes))
                    return false;
                pos += pixel.bytes;
                for (uint64_t i = 1; i < n; ++i)
                    std::memcpy(out + (done + i) * outBytes, out + done * outBytes, outBytes);
            } else if (!ReadRaw(out + done * outBytes, n)) {
                return false;
            }
            done += n;
        }
        return true;
    }
};

void FlipRows(ImageRecord* image)
{
    unsigned char* top = image->pixels;
    unsigned char* bottom = image->pixels + size_t(image->height - 1) * image->rowBytes;
    unsigned char* row = static_cast<unsigned char*>(std::malloc(image->rowBytes));
    if (!row)
        return;
    for (; top < bottom; top += image->rowBytes, bottom -= image->rowBytes) {
        std::memcpy(row, top, image->rowBytes);
        std::memcpy(top, bottom, image->rowBytes);
        std::memcpy(bottom, row, image->rowBytes);
    }
    std::free(row);
}

}  // namespace

bool ImageParseTGA(ImageRecord* image, const void* source, size_t length)
{
    const auto* data = static_cast<const unsigned char*>(source);
    if (!image || !data || length < 18)
        return false;
    unsigned type = data[2];
    bool rle = type >= 9;
    Decoder d{data, length, 18, int(rle ? type - 8 : type), {}, {}};
    if (d.kind < 1 || d.kind > 3 || (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11))
        return false;
    if (!ReadFormat(data[16], &d.pixel))
        return false;
    d.pos += data[0];
    if (data[1] == 1) {
        d.mapFirst = Word(data + 3);
        d.mapLength = Word(data + 5);
        if (!ReadFormat(data[7], &d.mapEntry) || d.mapEntry.bytes < 2)
            return false;
        uint64_t mapBytes = uint64_t(d.mapLength) * d.mapEntry.bytes;
        if (d.pos > length || length - d.pos < mapBytes)
            return false;
        d.map = data + d.pos;
        d.pos += size_t(mapBytes);
    } else if (data[1] != 0) {
        return false;
    }
    if (d.pos > length)
        return false;

    ImageType outType;
    if (d.kind == 1) {
        if (!d.map || d.pixel.bytes > 2)
            return false;
        d.outBytes = d.mapEntry.bytes == 4 ? 4 : 3;
    } else if (d.kind == 2) {
        if (d.pixel.bytes < 2)
            return false;
        d.outBytes = d.pixel.bytes == 4 ? 4 : 3;
    } else {
        if (d.pixel.bytes != 1)
            return false;
        d.outBytes = 1;
    }
    outType = d.outBytes == 4 ? IMAGE_RGBA32 : d.outBytes == 3 ? IMAGE_RGB24 : IMAGE_GREY8;

    uint64_t width = Word(data + 12), height = Word(data + 14);
    uint64_t count = width * height;
    // Refuse before allocating what the remaining data cannot describe.
    uint64_t least = rle ? (count + 127) / 128 * (1 + d.pixel.bytes) : count * d.pixel.bytes;
    if (count == 0 || uint64_t(length - d.pos) < least)
        return false;

    ImageRecord out;
    if (!ImageAllocPixels(&out, width, height, outType))
        return false;
    bool ok = rle ? d.ReadPackets(out.pixels, count) : d.ReadRaw(out.pixels, count);
    if (!ok) {
        ImageFreeData(&out);
        return false;
    }
    if (!(data[17] & 0x20))
        FlipRows(&out);
    ImageFreeData(image);
    *image = out;
    return true;
}
