// Palette expansion, TGA and JPEG decoding.
#include "plugin/quake/ImageDecoding.h"
#include "foundation/ImageRecord.h"
#include "plugin/quake/CQuake3Pak.h"
#include "plugin/quake/QuakeResources.h"
#include "plugin/tests/Pk3Fixtures.h"
#include "plugin/tests/TextureFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using fixtures::Bytes;

namespace {

struct Freer {
    void operator()(unsigned char* p) const { ImageFreePixels(p); }
};
using Block = std::unique_ptr<unsigned char, Freer>;

Bytes RampPalette()
{
    Bytes p(768);
    for (int i = 0; i < 256; ++i) {
        p[size_t(3 * i)] = uint8_t(i);
        p[size_t(3 * i + 1)] = uint8_t(255 - i);
        p[size_t(3 * i + 2)] = uint8_t(i ^ 0x5A);
    }
    return p;
}

} // namespace

TEST(PaletteExpansion, EveryIndexBecomesItsTripleInOrder)
{
    const Bytes palette = RampPalette();
    const Bytes indices = {0, 255, 7, 128, 1, 254}; // 3 wide, 2 high
    Block rgb(ExpandPalettedToRGB(3, palette.data(), indices.data(), 2));
    ASSERT_TRUE(rgb);
    for (size_t i = 0; i < indices.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rgb.get()[3 * i + size_t(c)], palette[3 * indices[i] + size_t(c)]) << "texel " << i;
}

TEST(PaletteExpansion, RefusesSizesThatAreNotPositive)
{
    const Bytes palette = RampPalette();
    const Bytes indices(4, 0);
    const int sizes[][2] = {{0, 4}, {4, 0}, {-2, 2}, {2, -2}, {-65536, -65536}};
    for (auto& s : sizes)
        EXPECT_EQ(ExpandPalettedToRGB(s[0], palette.data(), indices.data(), s[1]), nullptr) << s[0] << "x" << s[1];
}

TEST(PaletteResources, ThePalettesAreEmbeddedUnderTheirNumbers)
{
    const unsigned char* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(Varmel_LoadResource("RT_RCDATA", kResourceQuakePalette, &data, &size));
    EXPECT_EQ(size, 768u);
    EXPECT_EQ(data, Quake_Palette());
    // The Quake palette starts black and its last entry is the fullbright 159 91 83.
    EXPECT_EQ(data[0] | data[1] | data[2], 0);
    EXPECT_EQ(data[765], 159);
    EXPECT_EQ(data[766], 91);
    EXPECT_EQ(data[767], 83);

    ASSERT_TRUE(Varmel_LoadResource("RT_RCDATA", kResourceQuake2Palette, &data, &size));
    EXPECT_EQ(size, 768u);
    EXPECT_EQ(data, Quake2_Palette());
    EXPECT_NE(0, std::memcmp(Quake_Palette(), Quake2_Palette(), 768));

    data = nullptr;
    EXPECT_FALSE(Varmel_LoadResource("RCDATA", kResourceQuakePalette, &data, &size));
    EXPECT_FALSE(Varmel_LoadResource("RT_RCDATA", 1011, &data, &size));
    EXPECT_EQ(data, nullptr);
}

namespace {

// A 2 x 2 image in file order: BGR(A) bytes of stored rows.
Bytes StoredPixels(int bytesPerTexel)
{
    const uint8_t bgr[4][3] = {{10, 20, 30}, {40, 50, 60}, {255, 0, 0}, {70, 80, 90}};
    Bytes b;
    for (int i = 0; i < 4; ++i) {
        b.insert(b.end(), bgr[i], bgr[i] + 3);
        if (bytesPerTexel == 4)
            b.push_back(uint8_t(100 + i));
    }
    return b;
}

struct Decoded {
    bool ok = false;
    Block pixels;
    int w = 0, h = 0, b = 0;
};

Decoded DecodeTga(const Bytes& file)
{
    Decoded d;
    unsigned char* p = nullptr;
    d.ok = TGA_Read(file.size(), file.data(), &p, &d.w, &d.h, &d.b);
    d.pixels.reset(p);
    return d;
}

} // namespace

TEST(TgaRead, RowOrderFollowsTheDescriptorAndBlueRedSwap)
{
    // Stored rows: row 0 = texels 0,1; row 1 = texels 2 (blue 255), 3.
    struct Case {
        int type, bits, descriptor, idLength;
        // expected first texel and the first texel of the second row, RGB
        uint8_t first[3], second[3];
    } cases[] = {
        {2, 24, 0x00, 0, {0, 0, 255}, {30, 20, 10}},  // bottom-up: last stored row comes first
        {2, 24, 0x20, 0, {30, 20, 10}, {0, 0, 255}},  // top-down keeps its order
        {10, 24, 0x00, 3, {0, 0, 255}, {30, 20, 10}}, // runs, with an id field to skip
        {2, 32, 0x20, 5, {30, 20, 10}, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        const int b = c.bits / 8;
        Decoded d = DecodeTga(fixtures::Tga(c.type, c.bits, c.descriptor, 2, 2, StoredPixels(b), c.idLength));
        SCOPED_TRACE(testing::Message() << "type " << c.type << " bits " << c.bits << " desc " << c.descriptor);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.w, 2);
        EXPECT_EQ(d.h, 2);
        EXPECT_EQ(d.b, b);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(d.pixels.get()[k], c.first[k]);
            EXPECT_EQ(d.pixels.get()[2 * b + k], c.second[k]);
        }
        if (b == 4) {
            EXPECT_EQ(d.pixels.get()[3], 100); // alpha stays fourth
        }
    }
}

TEST(TgaRead, RunLengthImageEqualsItsUncompressedForm)
{
    const int w = 37, h = 5;
    Bytes stored;
    for (int i = 0; i < w * h; ++i) {
        // Long runs broken by single texels.
        uint8_t v = uint8_t(i % 11 == 0 ? i : i / 40);
        stored.insert(stored.end(), {v, uint8_t(v + 1), uint8_t(v * 3), uint8_t(200)});
    }
    for (int descriptor : {0x00, 0x20}) {
        Bytes rle = fixtures::Tga(10, 32, descriptor, w, h, stored);
        Bytes raw = fixtures::Tga(2, 32, descriptor, w, h, stored);
        ASSERT_LT(rle.size(), raw.size());
        Decoded a = DecodeTga(rle), b = DecodeTga(raw);
        ASSERT_TRUE(a.ok && b.ok);
        EXPECT_EQ(0, std::memcmp(a.pixels.get(), b.pixels.get(), size_t(w * h * 4)));
    }
}

TEST(TgaRead, RunPastTheEndAndInputEndingEarly)
{
    // A 3 x 1 image: one run packet of 128 blue texels fills only the 3 there are.
    Bytes runTooLong = fixtures::Tga(2, 24, 0x20, 3, 1, {});
    runTooLong[2] = 10;
    runTooLong.insert(runTooLong.end(), {0xFF, 255, 0, 0});
    Decoded d = DecodeTga(runTooLong);
    ASSERT_TRUE(d.ok);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d.pixels.get()[3 * i + 2], 255) << i;

    // A raw packet that claims 4 texels with only 1 there ends decoding; the rest stays 0.
    Bytes cut = fixtures::Tga(2, 24, 0x20, 4, 1, {});
    cut[2] = 10;
    cut.insert(cut.end(), {0x80, 1, 2, 3, 0x03, 9, 9, 9});
    d = DecodeTga(cut);
    ASSERT_TRUE(d.ok);
    const uint8_t expected[12] = {3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(d.pixels.get(), expected, 12));
}

TEST(TgaRead, RefusesWhatItCannotDecode)
{
    const Bytes px24 = StoredPixels(3);
    Bytes truncated = fixtures::Tga(2, 24, 0, 2, 2, px24);
    truncated.pop_back();
    Bytes idPastEnd = fixtures::Tga(2, 24, 0, 2, 2, {});
    idPastEnd[0] = 200;
    // 65535 x 65535 claimed by a few bytes of runs.
    Bytes huge = fixtures::Tga(10, 32, 0, 65535, 65535, {});
    huge.insert(huge.end(), {0xFF, 1, 2, 3, 4});
    Bytes zeroWide = fixtures::Tga(2, 24, 0, 0, 2, px24);
    // 10000 x 10000 in whole runs: data for every texel, but a block larger
    // than the renderer's texture partition could ever hold.
    Bytes tooLarge = fixtures::Tga(10, 32, 0x20, 10000, 10000, {});
    for (int run = 0; run < 10000 * 10000 / 128; ++run)
        tooLarge.insert(tooLarge.end(), {0xFF, 1, 2, 3, 4});
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"colour-mapped", fixtures::Tga(1, 24, 0, 2, 2, px24)},
        {"grey", fixtures::Tga(3, 24, 0, 2, 2, px24)},
        {"16 bits", fixtures::Tga(2, 16, 0, 2, 2, px24)},
        {"header only", Bytes(fixtures::Tga(2, 24, 0, 2, 2, {}))},
        {"17 bytes", Bytes(17, 0)},
        {"short pixel data", truncated},
        {"id field past the end", idPastEnd},
        {"size the data cannot hold", huge},
        {"no texels", zeroWide},
        {"larger than the texture partition", tooLarge},
    };
    for (const Case& c : cases) {
        Decoded d = DecodeTga(c.file);
        EXPECT_FALSE(d.ok) << c.what;
        EXPECT_FALSE(d.pixels) << c.what;
    }
    int w = -1, h = -1, b = -1;
    EXPECT_FALSE(TGA_ReadHeader(17, cases[0].file.data(), &w, &h, &b));
    EXPECT_FALSE(TGA_ReadHeader(cases[2].file.size(), cases[2].file.data(), &w, &h, &b));
    ASSERT_TRUE(TGA_ReadHeader(18, truncated.data(), &w, &h, &b));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(b, 3);
}

namespace {

// Flat quarters, so lossy coding keeps each value close.
Bytes Quarters(int w, int h, int components)
{
    const uint8_t colours[4][4] = {{250, 10, 10, 0}, {10, 250, 10, 60}, {10, 10, 250, 120}, {128, 128, 128, 250}};
    Bytes b;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* c = colours[(y >= h / 2) * 2 + (x >= w / 2)];
            if (components == 1)
                b.push_back(c[0]);
            else
                b.insert(b.end(), c, c + components);
        }
    return b;
}

} // namespace

TEST(JpegDecode, GreyAndColourBecomeRgbOfTheirSize)
{
    const int w = 32, h = 16;
    for (int components : {3, 1}) {
        SCOPED_TRACE(testing::Message() << components << " components");
        const Bytes source = Quarters(w, h, components);
        const Bytes file = fixtures::Jpeg(w, h, components, source);
        int sw = 0, sh = 0;
        JPEG_ReadSize(&sw, file.data(), &sh, file.size());
        EXPECT_EQ(sw, w);
        EXPECT_EQ(sh, h);

        unsigned char* p = nullptr;
        int dw = 0, dh = 0;
        ASSERT_TRUE(JPEG_DecodeToRGB(&dh, &dw, &p, file.data(), file.size()));
        Block rgb(p);
        ASSERT_EQ(dw, w);
        ASSERT_EQ(dh, h);
        // The centre of each quarter.
        for (int q = 0; q < 4; ++q) {
            const int x = (q % 2) * w / 2 + w / 4, y = (q / 2) * h / 2 + h / 4;
            const unsigned char* got = rgb.get() + 3 * size_t(y * w + x);
            const unsigned char* want = source.data() + size_t(components) * size_t(y * w + x);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], want[components == 1 ? 0 : c], 12) << "quarter " << q << " channel " << c;
        }
    }
}

TEST(JpegDecode, FailuresReturnInsteadOfEndingTheProgram)
{
    const int w = 16, h = 16;
    const Bytes colour = fixtures::Jpeg(w, h, 3, Quarters(w, h, 3));
    const Bytes cmyk = fixtures::Jpeg(w, h, 4, Quarters(w, h, 4));
    Bytes garbage(600, 0x55);
    Bytes headerOnly(colour.begin(), colour.begin() + 20);
    // A frame header claiming 65500 x 65500 in a few hundred bytes.
    Bytes lying = colour;
    for (size_t i = 0; i + 9 < lying.size(); ++i)
        if (lying[i] == 0xFF && lying[i + 1] == 0xC0) {
            lying[i + 5] = lying[i + 7] = 0xFF;
            lying[i + 6] = lying[i + 8] = 0xDC;
            break;
        }
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"four components", cmyk},
        {"not a JPEG", garbage},
        {"cut inside its header", headerOnly},
        {"size the data cannot hold", lying},
    };
    for (const Case& c : cases) {
        unsigned char* p = nullptr;
        int dw = -7, dh = -7;
        EXPECT_FALSE(JPEG_DecodeToRGB(&dh, &dw, &p, c.file.data(), c.file.size())) << c.what;
        EXPECT_EQ(p, nullptr) << c.what;
    }
    int sw = -7, sh = -7;
    JPEG_ReadSize(&sw, garbage.data(), &sh, garbage.size());
    EXPECT_EQ(sw, -7);
    EXPECT_EQ(sh, -7);
}

TEST(JpegDecode, ImageCutAfterItsHeaderStillDecodesWithinItsData)
{
    const int w = 64, h = 64;
    Bytes pixels(size_t(w * h * 3));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i * 7919) >> 3); // noisy, so the scan is long
    const Bytes file = fixtures::Jpeg(w, h, 3, pixels);
    // Keep the headers and the first part of the scan, in a block of its own
    // so a read past it would be caught by a memory checker.
    size_t sos = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) {
            sos = i;
            break;
        }
    ASSERT_GT(sos, 0u);
    const size_t keep = sos + 40;
    std::unique_ptr<unsigned char[]> cut(new unsigned char[keep]);
    std::memcpy(cut.get(), file.data(), keep);
    unsigned char* p = nullptr;
    int dw = 0, dh = 0;
    ASSERT_TRUE(JPEG_DecodeToRGB(&dh, &dw, &p, cut.get(), keep));
    Block rgb(p);
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
}

namespace {

// The file with application segments of the given sizes (data bytes each)
// inserted straight after its start-of-image marker, as cameras and image
// editors write EXIF, ICC and Photoshop data before the frame header.
Bytes WithMetadata(const Bytes& jpeg, const std::vector<size_t>& segments)
{
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    uint8_t marker = 0xE1;
    for (size_t size : segments) {
        const size_t length = size + 2;
        out.insert(out.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length & 0xFF)});
        for (size_t i = 0; i < size; ++i)
            out.push_back(uint8_t(i * 31 + 7));
        marker = marker == 0xEE ? 0xE1 : uint8_t(marker + 1);
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

size_t FrameHeaderAt(const Bytes& jpeg)
{
    for (size_t i = 2; i + 9 < jpeg.size();) {
        if (jpeg[i] != 0xFF)
            return 0;
        if (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)
            return i;
        i += 2 + (size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]);
    }
    return 0;
}

} // namespace

TEST(JpegDecode, TheSizeIsReadWhereverTheFrameHeaderLiesInAQuake3Archive)
{
    const int w = 48, h = 24;
    const Bytes plain = fixtures::Jpeg(w, h, 3, Quarters(w, h, 3));
    struct Case {
        const char* what;
        std::vector<size_t> segments;
    } cases[] = {
        {"no metadata", {}},
        {"20 KiB of EXIF, ICC and Photoshop data", {8000, 7000, 5480}},
        {"one segment reaching past the first bytes read", {16000}},
        {"200 KiB of metadata", {60000, 60000, 60000, 24800}},
    };
    fixtures::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = WithMetadata(plain, c.segments);
        size_t metadata = 0;
        for (size_t size : c.segments)
            metadata += size + 4;
        ASSERT_EQ(FrameHeaderAt(file), FrameHeaderAt(plain) + metadata);
        int sw = 0, sh = 0;
        JPEG_ReadSize(&sw, file.data(), &sh, file.size());
        EXPECT_EQ(sw, w);
        EXPECT_EQ(sh, h);

        const std::string path = dir.Path() + "/pak0.pk3";
        ASSERT_TRUE(fixtures::WritePk3(path, {{"textures/base/meta.jpg", std::string(file.begin(), file.end())}}));
        CQuake3Pak pak;
        ASSERT_TRUE(pak.Open(path.c_str()));
        int iw = 0, ih = 0, ib = 0;
        ASSERT_TRUE(pak.ReadInfo(nullptr, 0, &iw, &ih, &ib));
        EXPECT_EQ(iw, w);
        EXPECT_EQ(ih, h);
        EXPECT_EQ(ib, 3);
        unsigned char* p = nullptr;
        int dw = 0, dh = 0, db = 0;
        ASSERT_TRUE(pak.ReadPixels(nullptr, 0, &p, &dw, &dh, &db));
        pak.FreePixels(nullptr, p);
        EXPECT_EQ(dw, w);
        EXPECT_EQ(dh, h);
    }
    // Metadata that never reaches a frame header is no image.
    Bytes headless = WithMetadata(plain, {30000});
    headless.resize(20000);
    const std::string path = dir.Path() + "/pak1.pk3";
    ASSERT_TRUE(fixtures::WritePk3(path, {{"textures/base/cut.jpg", std::string(headless.begin(), headless.end())}}));
    CQuake3Pak pak;
    ASSERT_TRUE(pak.Open(path.c_str()));
    int iw = -7, ih = -7, ib = -7;
    EXPECT_FALSE(pak.ReadInfo(nullptr, 0, &iw, &ih, &ib));
}

TEST(JpegDecode, BothReadersRefuseASizeTheDataCannotHold)
{
    // A cut file whose frame header claims 9000 x 9000: more pixels than
    // its 100,000 bytes could hold even whole. Neither the plug-in's decoder
    // nor the editor's reader makes a 243 MB image of it.
    const int w = 256, h = 256;
    Bytes noise(size_t(w * h * 3));
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t((i * 7919 + (i >> 5) * 104729) >> 2);
    const Bytes file = fixtures::Jpeg(w, h, 3, noise, 100);
    ASSERT_GT(file.size(), 100000u);
    const size_t frame = FrameHeaderAt(file);
    ASSERT_GT(frame, 0u);
    Bytes lying(file.begin(), file.begin() + 100000);
    lying[frame + 5] = lying[frame + 7] = 9000 >> 8;
    lying[frame + 6] = lying[frame + 8] = 9000 & 0xFF;
    int sw = 0, sh = 0;
    JPEG_ReadSize(&sw, lying.data(), &sh, lying.size());
    ASSERT_EQ(sw, 9000);
    ASSERT_EQ(sh, 9000);

    unsigned char* p = nullptr;
    int dw = -7, dh = -7;
    EXPECT_FALSE(JPEG_DecodeToRGB(&dh, &dw, &p, lying.data(), lying.size()));
    EXPECT_EQ(p, nullptr);
    ImageRecord image;
    EXPECT_FALSE(ImageParseJPEG(&image, lying.data(), lying.size()));
    EXPECT_EQ(image.pixels, nullptr);

    // The whole file, and the same file cut, are read by the plug-in at its
    // own size.
    EXPECT_TRUE(ImageParseJPEG(&image, file.data(), file.size()));
    ImageFreeData(&image);
    for (size_t length : {file.size(), size_t(100000)}) {
        ASSERT_TRUE(JPEG_DecodeToRGB(&dh, &dw, &p, file.data(), length)) << length;
        ImageFreePixels(p);
        EXPECT_EQ(dw, w);
        EXPECT_EQ(dh, h);
    }
}

