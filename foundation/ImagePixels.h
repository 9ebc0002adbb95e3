#pragma once
// Shared by the image readers: a checked pixel block for the record.
#include <cstddef>
#include <cstdint>

#include "foundation/ImageRecord.h"

// The largest pixel block a reader hands out: the renderer's texture
// partition, so no larger image could ever be shown, and a header claiming
// more is refused before anything is allocated.
constexpr uint64_t kImageMaxBytes = uint64_t(1) << 28;

// Whether JPEG data of length bytes may hold an image of width x height:
// every 8x8 block takes at least one bit, so whole data holds at most 512
// pixels a byte, and the RGB block stays within kImageMaxBytes. A header
// claiming more belongs to a damaged or cut file; every JPEG reader refuses it
// before decoding, so a few bytes never become a huge image.
constexpr uint64_t kJPEGMaxPixelsPerByte = 512;
bool ImageJPEGSizeFits(uint64_t width, uint64_t height, std::size_t length);

// Allocates width x height pixels of type into the record; false (record
// untouched) when the size is zero, above kImageMaxBytes or memory is lacking.
bool ImageAllocPixels(ImageRecord* image, uint64_t width, uint64_t height, ImageType type);
