#pragma once
// Shared by the image readers: a checked pixel block for the record.
#include <cstddef>
#include <cstdint>

#include "foundation/ImageRecord.h"

// The largest pixel block a reader hands out: the renderer's texture
// partition, so no larger image could ever be shown, and a header claiming
// more is refused before anything is allocated.
constexpr uint64_t kImageMaxBytes = uint64_t(1) << 28;

// Allocates width x height pixels of type into the record; false (record
// untouched) when the size is zero, above kImageMaxBytes or memory is lacking.
bool ImageAllocPixels(ImageRecord* image, uint64_t width, uint64_t height, ImageType type);
