#pragma once
// Shared by the image readers: a checked pixel block for the record.
#include <cstddef>
#include <cstdint>

#include "foundation/ImageRecord.h"

// Allocates width x height pixels of type into the record; false (record
// untouched) when the size is zero, overflows or memory is lacking.
bool ImageAllocPixels(ImageRecord* image, uint64_t width, uint64_t height, ImageType type);
