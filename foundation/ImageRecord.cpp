#include "foundation/ImageRecord.h"

#include <cstdlib>
#include <new>

#include "foundation/OSAlerts.h"

ImageRecord* ImageNew()
{
    ImageRecord* image = new (std::nothrow) ImageRecord;
    if (!image)
        OS_BreakMsg("Memory Allocation Failure! file: %s, line %d", "files", __LINE__);
    return image;
}

void ImageFreeData(ImageRecord* image)
{
    if (!image)
        return;
    std::free(image->pixels);
    std::free(image->palette);
    std::free(image->alpha);
    *image = ImageRecord();
}

void ImageDestroy(ImageRecord* image)
{
    ImageFreeData(image);
    delete image;
}

#include "foundation/ImagePixels.h"

bool ImageAllocPixels(ImageRecord* image, uint64_t width, uint64_t height, ImageType type)
{
    uint64_t bytesPerPixel = uint64_t(type) / 8;
    if (width == 0 || height == 0 || width > 0xFFFFFFu || height > 0xFFFFFFu)
        return false;
    uint64_t rowBytes = width * bytesPerPixel;
    uint64_t total = rowBytes * height;
    if (total > kImageMaxBytes || rowBytes > 0xFFFFFFFFu)
        return false;
    auto* pixels = static_cast<unsigned char*>(std::malloc(size_t(total)));
    if (!pixels)
        return false;
    image->pixels = pixels;
    image->width = unsigned(width);
    image->height = unsigned(height);
    image->rowBytes = unsigned(rowBytes);
    image->type = type;
    return true;
}

bool ImageJPEGSizeFits(uint64_t width, uint64_t height, std::size_t length)
{
    if (width == 0 || height == 0 || width > 0xFFFFFFu || height > 0xFFFFFFu)
        return false;
    const uint64_t pixels = width * height;
    return pixels / kJPEGMaxPixelsPerByte <= uint64_t(length) && pixels * 3 <= kImageMaxBytes;
}
