/*
 * Builds small image files in memory for the reader tests. TGA and BMP are assembled byte by byte
 * in little-endian order, GIF through giflib writing into a string, and JPEG through libjpeg's
 * memory destination. True-colour pixels take FixtureColour(x, y), and paletted pixels take an
 * index from IndexOf into a 16-entry palette, so a test can compute every pixel it expects with
 * FixtureColour or FixturePaletteColour.
 */
#include "foundation/tests/ImageFixtures.h"

#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace {

// Writes 16 bits low byte first; PutLong writes the low word first, giving a little-endian 32-bit
// value.
void PutWord(std::string& s, unsigned v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}

void PutLong(std::string& s, unsigned v)
{
    PutWord(s, v & 0xFFFF);
    PutWord(s, v >> 16);
}

// Palette index of a pixel in the paletted fixtures: at most 16 colours.
unsigned IndexOf(unsigned x, unsigned y) { return (x / 2 + 3 * y) % 16; }
// For i up to 15 every channel fits a byte (at most 240, at least 135, at most 75). The BMP
// palette repeats these with i % 16.
Rgb PaletteColour(unsigned i) { return Rgb{(unsigned char)(i * 16), (unsigned char)(255 - i * 8), (unsigned char)(i * 5)}; }

}  // namespace

// Pixels come in equal pairs along a row, so run-length coding has runs.
Rgb FixtureColour(unsigned x, unsigned y)
{
    // Halving x makes pixels 0 and 1 of a row equal, and so on. For example, (2, 1) gives px 1, so
    // r 45, g 37 and b 101.
    unsigned px = x / 2;
    return Rgb{(unsigned char)(px * 40 + 5), (unsigned char)(y * 30 + 7), (unsigned char)(px * y + 100)};
}

std::string MakeTGA(unsigned type, unsigned bits, unsigned width, unsigned height, bool topDown)
{
    // Types above 8 are the run-length forms, so 9, 10 and 11 map to kinds 1, 2 and 3.
    unsigned kind = type > 8 ? type - 8 : type;
    std::string s;
    // The id length of 3 matches the "id!" written after the header.
    s += char(3);  // an image id, which readers skip
    s += char(kind == 1 ? 1 : 0);
    s += char(type);
    PutWord(s, 0);
    // A colour map exists only for kind 1: it starts at index 0 and has 16 entries of 24 bits
    // each.
    PutWord(s, kind == 1 ? 16 : 0);
    s += char(kind == 1 ? 24 : 0);
    PutWord(s, 0);
    PutWord(s, 0);
    PutWord(s, width);
    PutWord(s, height);
    s += char(bits);
    // 0x20 is the descriptor bit for a top-left origin.
    s += char(topDown ? 0x20 : 0);
    s += "id!";
    if (kind == 1)
        for (unsigned i = 0; i < 16; ++i) {
            Rgb c = PaletteColour(i);
            s += char(c.b);
            s += char(c.g);
            s += char(c.r);
        }
    // Each pixel becomes a string so that equal pixels can be compared when forming runs. Kind 3
    // stores the red channel as grey, and 32 bits add an alpha of x / 2 + 1.
    auto pixel = [&](unsigned x, unsigned y) {
        std::string p;
        Rgb c = FixtureColour(x, y);
        if (kind == 1)
            p += char(IndexOf(x, y));
        else if (kind == 3)
            p += char(c.r);
        else {
            p += char(c.b);
            p += char(c.g);
            p += char(c.r);
            if (bits == 32)
                p += char(x / 2 + 1);
        }
        return p;
    };
    std::vector<std::string> stream;
    for (unsigned row = 0; row < height; ++row) {
        // Bottom-up files store the last row first.
        unsigned y = topDown ? row : height - 1 - row;
        for (unsigned x = 0; x < width; ++x)
            stream.push_back(pixel(x, y));
    }
    for (size_t i = 0; i < stream.size();) {
        if (type <= 8) {
            s += stream[i++];
            continue;
        }
        size_t run = 1;
        // A run is at most 128 pixels. Its header is 0x80 | (run - 1), so a run of 2 writes 0x81,
        // and a single pixel goes out as a raw packet with count byte 0.
        while (i + run < stream.size() && run < 128 && stream[i + run] == stream[i])
            ++run;
        if (run >= 2) {
            s += char(0x80 | (run - 1));
            s += stream[i];
        } else {
            s += char(0);
            s += stream[i];
        }
        i += run;
    }
    return s;
}

std::string MakeBMP(unsigned bits, unsigned width, unsigned height, bool topDown)
{
    // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes, 9 of
    // data and 3 of padding.
    unsigned stride = (width * bits + 31) / 32 * 4;
    unsigned paletteBytes = bits == 8 ? 256 * 4 : 0;
    // The 14-byte file header and the 40-byte info header come before the palette, which 8-bit
    // files carry as 256 four-byte entries.
    unsigned offset = 14 + 40 + paletteBytes;
    std::string s = "BM";
    PutLong(s, offset + stride * height);
    PutLong(s, 0);
    PutLong(s, offset);
    PutLong(s, 40);
    PutLong(s, width);
    // A negative height, stored in two's complement, marks a top-down BMP.
    PutLong(s, topDown ? unsigned(-int(height)) : height);
    PutWord(s, 1);
    PutWord(s, bits);
    PutLong(s, 0);
    PutLong(s, stride * height);
    PutLong(s, 2835);
    PutLong(s, 2835);
    PutLong(s, bits == 8 ? 16 : 0);
    PutLong(s, 0);
    if (bits == 8)
        for (unsigned i = 0; i < 256; ++i) {
            Rgb c = PaletteColour(i % 16);
            s += char(c.b);
            s += char(c.g);
            s += char(c.r);
            s += char(0);
        }
    for (unsigned row = 0; row < height; ++row) {
        unsigned y = topDown ? row : height - 1 - row;
        std::string line;
        for (unsigned x = 0; x < width; ++x) {
            Rgb c = FixtureColour(x, y);
            if (bits == 8) {
                line += char(IndexOf(x, y));
            } else {
                line += char(c.b);
                line += char(c.g);
                line += char(c.r);
                if (bits == 32)
                    line += char(0);
            }
        }
        // Zero-pads each row out to the stride.
        line.resize(stride, '\0');
        s += line;
    }
    return s;
}

namespace {

// giflib's output callback appends the bytes to the string passed as user data. Returning the full
// length reports every byte as written.
int WriteToString(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size_t(length));
    return length;
}

}  // namespace

std::string MakeGIF(unsigned width, unsigned height, bool transparent)
{
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToString, &error);
    std::vector<GifColorType> colours(16);
    for (unsigned i = 0; i < 16; ++i) {
        Rgb c = PaletteColour(i);
        colours[i] = GifColorType{c.r, c.g, c.b};
    }
    ColorMapObject* map = GifMakeMapObject(16, colours.data());
    // True selects GIF89, which the graphics control extension needs.
    EGifSetGifVersion(gif, transparent);
    // The screen uses colour resolution 4 and background index 0, with the 16-colour map as the
    // global table.
    EGifPutScreenDesc(gif, int(width), int(height), 4, 0, map);
    if (transparent) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = 0;
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        GifByteType ext[4];
        // The graphics control block marks palette index 0 as transparent.
        size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
    }
    // Not interlaced and without a local map, so the global map applies.
    EGifPutImageDesc(gif, 0, 0, int(width), int(height), false, nullptr);
    std::vector<GifPixelType> line(width);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x)
            line[x] = GifPixelType(IndexOf(x, y));
        EGifPutLine(gif, line.data(), int(width));
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

std::string MakeJPEG(unsigned width, unsigned height, bool progressive)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the buffer and sets the size when compression finishes; the bytes
    // are copied out and the buffer freed with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality 100 with baseline-compatible tables forced.
    jpeg_set_quality(&info, 100, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(width * 3);
    while (info.next_scanline < height) {
        for (unsigned x = 0; x < width; ++x) {
            // Flat colour, so that the lossy coding keeps it close.
            row[x * 3] = 200;
            row[x * 3 + 1] = 40;
            row[x * 3 + 2] = 90;
        }
        // One scanline is written at a time, and next_scanline advances after each, which ends the
        // loop.
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

// The expected colour of a paletted fixture's pixel.
Rgb FixturePaletteColour(unsigned x, unsigned y) { return PaletteColour(IndexOf(x, y)); }
