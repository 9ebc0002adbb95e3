/*
 * Checks the TGA, BMP, GIF and JPEG readers, which fill an ImageRecord from a byte buffer. Fixture
 * encoders build each file. A table of cases pairs each reader with the pixel type the record must
 * report and a function giving the colour expected at (x, y), so one loop can compare every
 * decoded pixel. Other tests cut files short or patch header bytes to claim sizes or types the
 * data cannot back. They expect the reader to return false and leave pixels null. Successful
 * decodes are released with ImageFreeData.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/ImageRecord.h"
#include "foundation/tests/ImageFixtures.h"

namespace {

// Shared shape of the four readers: record to fill, file bytes, byte count, and true on success.
typedef bool (*Reader)(ImageRecord*, const void*, size_t);
// Gives the colour expected at pixel (x, y), so a case needs no stored image.
typedef Rgb (*ColourOf)(unsigned, unsigned);

// Grey cases expect the fixture colour's red channel. Only r is compared, because a GREY8 pixel is
// a single byte.
Rgb GreyOf(unsigned x, unsigned y)
{
    unsigned char v = FixtureColour(x, y).r;
    return Rgb{v, v, v};
}

// The type is what the decoded record must report, not the file's own format: paletted files are
// expected to come out as RGB24.
struct ReaderCase {
    const char* name;
    Reader reader;
    std::string bytes;
    ImageType type;
    ColourOf colour;
    int alphaKind;  // 0 none, 1 TGA's x/2+1, 2 GIF's transparent index 0
};

// An odd width gives rows of 15 bytes at 24 bits, so any padding left in the output rows fails the
// rowBytes check.
const unsigned kWidth = 5, kHeight = 3;

// The case names pair TGA type codes 1, 2 and 3 with their run-length forms 9, 10 and 11, and the
// trailing flag with top-down row order.
std::vector<ReaderCase> Cases()
{
    return {
        {"tga 24 bottom-up", ImageParseTGA, MakeTGA(2, 24, kWidth, kHeight, false), IMAGE_RGB24, FixtureColour, 0},
        {"tga 24 top-down", ImageParseTGA, MakeTGA(2, 24, kWidth, kHeight, true), IMAGE_RGB24, FixtureColour, 0},
        {"tga 32", ImageParseTGA, MakeTGA(2, 32, kWidth, kHeight, true), IMAGE_RGBA32, FixtureColour, 1},
        {"tga rle 24", ImageParseTGA, MakeTGA(10, 24, kWidth, kHeight, false), IMAGE_RGB24, FixtureColour, 0},
        {"tga rle 32", ImageParseTGA, MakeTGA(10, 32, kWidth, kHeight, true), IMAGE_RGBA32, FixtureColour, 1},
        {"tga mapped", ImageParseTGA, MakeTGA(1, 8, kWidth, kHeight, true), IMAGE_RGB24, FixturePaletteColour, 0},
        {"tga rle mapped", ImageParseTGA, MakeTGA(9, 8, kWidth, kHeight, false), IMAGE_RGB24, FixturePaletteColour, 0},
        {"tga grey", ImageParseTGA, MakeTGA(3, 8, kWidth, kHeight, false), IMAGE_GREY8, GreyOf, 0},
        {"tga rle grey", ImageParseTGA, MakeTGA(11, 8, kWidth, kHeight, true), IMAGE_GREY8, GreyOf, 0},
        {"bmp 24 bottom-up", ImageParseBMP, MakeBMP(24, kWidth, kHeight, false), IMAGE_RGB24, FixtureColour, 0},
        {"bmp 24 top-down", ImageParseBMP, MakeBMP(24, kWidth, kHeight, true), IMAGE_RGB24, FixtureColour, 0},
        {"bmp 32", ImageParseBMP, MakeBMP(32, kWidth, kHeight, false), IMAGE_RGB24, FixtureColour, 0},
        {"bmp 8 paletted", ImageParseBMP, MakeBMP(8, kWidth, kHeight, false), IMAGE_RGB24, FixturePaletteColour, 0},
        {"gif", ImageParseGIF, MakeGIF(kWidth, kHeight, false), IMAGE_RGB24, FixturePaletteColour, 0},
        {"gif transparent", ImageParseGIF, MakeGIF(kWidth, kHeight, true), IMAGE_RGBA32, FixturePaletteColour, 2},
    };
}

// Whatever the row order in the file, output row 0 must be the top row, since pixel (x, y) is read
// at y * rowBytes.
TEST(ImageReaders, EachFormatDecodesEveryPixelTopRowFirst)
{
    for (const ReaderCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ImageRecord image;
        // ASSERT ends the whole test at the first case that fails to parse, because the checks
        // after it would read a null buffer.
        ASSERT_TRUE(c.reader(&image, c.bytes.data(), c.bytes.size()));
        ASSERT_EQ(kWidth, image.width);
        ASSERT_EQ(kHeight, image.height);
        ASSERT_EQ(c.type, image.type);
        EXPECT_EQ(nullptr, image.palette);  // paletted images come out as colours
        // BitDepth is 24, 32 or 8 here, which gives 3, 4 or 1 bytes per pixel.
        unsigned bytes = image.BitDepth() / 8;
        EXPECT_EQ(kWidth * bytes, image.rowBytes);
        for (unsigned y = 0; y < kHeight; ++y)
            for (unsigned x = 0; x < kWidth; ++x) {
                const unsigned char* p = image.pixels + y * image.rowBytes + x * bytes;
                Rgb want = c.colour(x, y);
                EXPECT_EQ(want.r, p[0]) << x << "," << y;
                // A grey pixel has one byte, which was already compared as r.
                if (bytes >= 3) {
                    EXPECT_EQ(want.g, p[1]) << x << "," << y;
                    EXPECT_EQ(want.b, p[2]) << x << "," << y;
                }
                // TGA 32 fixtures carry alpha x / 2 + 1, so x = 0..4 expects 1, 1, 2, 2, 3.
                if (c.alphaKind == 1) {
                    EXPECT_EQ(x / 2 + 1, p[3]);
                } else if (c.alphaKind == 2) {
                    // Only pixels where (x / 2 + 3 * y) % 16 is zero are transparent. On a 5 x 3
                    // image the largest value is 2 + 6 = 8, so only (0, 0) and (1, 0) expect alpha
                    // 0.
                    EXPECT_EQ((x / 2 + 3 * y) % 16 == 0 ? 0 : 255, p[3]) << x << "," << y;
                }
            }
        ImageFreeData(&image);
    }
}

// JPEG is lossy, so the flat colour is matched within 3 of (200, 40, 90) across all 128 three-byte
// pixels.
TEST(ImageReaders, JpegDecodesToRgb)
{
    std::string jpeg = MakeJPEG(16, 8);
    ImageRecord image;
    ASSERT_TRUE(ImageParseJPEG(&image, jpeg.data(), jpeg.size()));
    EXPECT_EQ(16u, image.width);
    EXPECT_EQ(8u, image.height);
    EXPECT_EQ(IMAGE_RGB24, image.type);
    for (unsigned i = 0; i < 16 * 8; ++i) {
        EXPECT_NEAR(200, image.pixels[i * 3], 3);
        EXPECT_NEAR(40, image.pixels[i * 3 + 1], 3);
        EXPECT_NEAR(90, image.pixels[i * 3 + 2], 3);
    }
    ImageFreeData(&image);
}

// Every reader refuses a file cut short, leaving the record empty.
TEST(ImageReaders, TruncatedFilesFailCleanly)
{
    // JPEG joins only this test. Its colour function is null because no pixels are compared here.
    std::vector<ReaderCase> cases = Cases();
    cases.push_back({"jpeg", ImageParseJPEG, MakeJPEG(32, 32), IMAGE_RGB24, nullptr, 0});
    for (const ReaderCase& c : cases) {
        // 17 is one byte short of the 18-byte TGA header. Half and all-but-one cut into the pixel
        // data.
        size_t lengths[] = {0, 1, 10, 17, c.bytes.size() / 2, c.bytes.size() - 1};
        for (size_t length : lengths) {
            // A GIF or JPEG cut in its last byte may still be whole image data.
            if (length == c.bytes.size() - 1 && (c.reader == ImageParseGIF || c.reader == ImageParseJPEG))
                continue;
            ImageRecord image;
            EXPECT_FALSE(c.reader(&image, c.bytes.data(), length)) << c.name << " cut to " << length;
            // A failed read must leave the record as constructed, with no buffer and no size.
            EXPECT_EQ(nullptr, image.pixels) << c.name;
            EXPECT_EQ(0u, image.width) << c.name;
        }
    }
}

// A JPEG whose frame claims width x height but whose scan ends at once in
// the end-of-image marker: libjpeg would fill the whole frame with grey.
std::string JpegWithoutScanData(unsigned width, unsigned height)
{
    // Overwrites the big-endian height and width that follow the frame marker's two length bytes
    // and one precision byte.
    std::string jpeg = MakeJPEG(16, 8);
    const size_t frame = jpeg.find("\xFF\xC0");
    const size_t scan = jpeg.find("\xFF\xDA");
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width);
    // The two bytes after the scan marker give the scan header's length, which counts those two
    // bytes. Adding 2 for the marker keeps the whole header and drops all coded data.
    const size_t scanHeader = 2 + (size_t(uint8_t(jpeg[scan + 2])) << 8 | uint8_t(jpeg[scan + 3]));
    return jpeg.substr(0, scan + scanHeader) + "\xFF\xD9";
}

TEST(ImageReaders, HeadersClaimingMoreThanTheDataHoldsAreRefused)
{
    std::string tga = MakeTGA(10, 24, 4, 4, false);
    // Bytes 12-15 of the TGA header hold the width and height, little-endian.
    tga[12] = tga[13] = tga[14] = tga[15] = char(0xFF);  // 65535 x 65535
    std::string bmp = MakeBMP(24, 4, 4, false);
    // Bytes 18-21 are the BMP width, little-endian. With 0x0F on top it reads 0x0FFFFFFF, which is
    // 268435455 pixels per row.
    bmp[18] = bmp[19] = bmp[20] = char(0xFF);
    bmp[21] = 0x0F;
    std::string badType = MakeTGA(2, 24, 4, 4, false);
    // Byte 2 is the TGA image type. The reader is expected to reject 5.
    badType[2] = 5;
    std::string mappedOutside = MakeTGA(1, 8, 4, 4, true);
    // Indices start after the 18-byte header and a map of 16 three-byte entries, so offset 18 + 48
    // + 3 is the fourth pixel's index.
    mappedOutside[18 + 3 + 16 * 3] = char(200);  // index past the 16 colours
    std::string notBmp = MakeBMP(24, 4, 4, false);
    notBmp[0] = 'X';
    const struct {
        const char* name;
        Reader reader;
        std::string bytes;
    } cases[] = {
        {"huge rle tga", ImageParseTGA, tga},
        {"huge bmp", ImageParseBMP, bmp},
        {"tga type 5", ImageParseTGA, badType},
        {"tga index outside map", ImageParseTGA, mappedOutside},
        {"no bmp mark", ImageParseBMP, notBmp},
        {"text as gif", ImageParseGIF, std::string("GIF89a but not really an image")},
        {"text as jpeg", ImageParseJPEG, std::string("\xFF\xD8 not a jpeg at all")},
        // A few hundred bytes cannot hold 16 million pixels.
        {"jpeg frame without data", ImageParseJPEG, JpegWithoutScanData(4096, 4096)},
    };
    for (const auto& c : cases) {
        ImageRecord image;
        EXPECT_FALSE(c.reader(&image, c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_EQ(nullptr, image.pixels) << c.name;
    }
}

// A small file whose header claims a huge image is refused before the
// pixels (or libjpeg's whole-image buffers) are allocated. The sanitizer pass
// caps single allocations, so an allocation made first fails there.
std::string ClaimJpegSize(std::string jpeg, unsigned width, unsigned height)
{
    // Starts past the start-of-image marker and stops at the first baseline or progressive frame
    // marker. The check i + 9 < size keeps offsets up to i + 8 in range.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == char(0xFF) && (jpeg[i + 1] == char(0xC0) || jpeg[i + 1] == char(0xC2))) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width);
            return jpeg;
        }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

std::string ClaimGifSize(std::string gif, unsigned width, unsigned height)
{
    // Searching from past the 13-byte header and the 16-colour global table skips table bytes that
    // might equal 0x2C.
    const size_t at = gif.find(char(0x2C), 13 + 16 * 3);  // the first image descriptor
    // The four size bytes sit at at + 5 through at + 8, so at + 9 must not pass the end.
    if (at == std::string::npos || at + 9 > gif.size()) {
        ADD_FAILURE() << "no image descriptor";
        return gif;
    }
    // GIF sizes are little-endian, unlike JPEG's.
    gif[at + 5] = char(width);
    gif[at + 6] = char(width >> 8);
    gif[at + 7] = char(height);
    gif[at + 8] = char(height >> 8);
    return gif;
}

TEST(ImageReaders, SmallFilesClaimingHugeImagesAreRefusedBeforeAllocating)
{
    const struct {
        const char* name;
        Reader reader;
        std::string bytes;
    } cases[] = {
        {"baseline jpeg 35000 x 35000", ImageParseJPEG, ClaimJpegSize(MakeJPEG(16, 16), 35000, 35000)},
        {"progressive jpeg 35000 x 35000", ImageParseJPEG, ClaimJpegSize(MakeJPEG(16, 16, true), 35000, 35000)},
        {"jpeg 65535 x 65535", ImageParseJPEG, ClaimJpegSize(MakeJPEG(16, 16), 65535, 65535)},
        {"gif 40000 x 40000", ImageParseGIF, ClaimGifSize(MakeGIF(4, 4, false), 40000, 40000)},
        {"gif 65535 x 65535", ImageParseGIF, ClaimGifSize(MakeGIF(4, 4, true), 65535, 65535)},
    };
    for (const auto& c : cases) {
        // Files under 1000 bytes against claims such as 35000 x 35000 x 3 = 3,675,000,000 bytes of
        // RGB24.
        ASSERT_LT(c.bytes.size(), 1000u) << c.name;
        ImageRecord image;
        EXPECT_FALSE(c.reader(&image, c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_EQ(nullptr, image.pixels) << c.name;
    }
}

TEST(ImageReaders, RunLongerThanTheImageIsCutToFit)
{
    // 2 x 1 true-colour image whose only packet repeats one pixel 128 times.
    std::string tga(18, '\0');
    // Type 10 is run-length true colour. Width 2 is at byte 12, height 1 at byte 14 and 24 bits
    // per pixel at byte 16. The 0x20 in byte 17 marks top-down rows.
    tga[2] = 10;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 24;
    tga[17] = 0x20;
    // Packet header 0xFF: the high bit marks a run, and the low seven bits plus one give 128
    // copies of the next pixel.
    tga += char(0xFF);
    // The pixel is stored blue, green, red, so it must come out as 03 02 01 in RGB order.
    tga += std::string("\x01\x02\x03", 3);
    ImageRecord image;
    // The reader must succeed and keep only the two copies the image holds.
    ASSERT_TRUE(ImageParseTGA(&image, tga.data(), tga.size()));
    EXPECT_EQ(std::string("\x03\x02\x01\x03\x02\x01", 6), std::string(reinterpret_cast<char*>(image.pixels), 6));
    ImageFreeData(&image);
}

}  // namespace
