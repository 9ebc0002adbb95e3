#pragma once
// The image record that the image readers fill: rows top first, with grey,
// RGB or RGBA pixels. Paletted sources come out as RGB, so palette stays
// null from these readers; the field is there for callers that make their own.
#include <cstddef>

enum ImageType {
    IMAGE_GREY8 = 8,    // one byte per pixel
    IMAGE_RGB24 = 24,   // red, green, blue
    IMAGE_RGBA32 = 32,  // red, green, blue, alpha
};

struct ImageRecord {
    unsigned char* pixels = nullptr;   // width x height pixels of type
    unsigned char* palette = nullptr;  // 256 RGB triples or null
    unsigned char* alpha = nullptr;    // separate alpha plane or null
    unsigned width = 0;
    unsigned height = 0;
    unsigned rowBytes = 0;             // bytes from one row to the next
    ImageType type = IMAGE_RGB24;

    unsigned BitDepth() const { return unsigned(type); }
};

// A new empty record (never null: lack of memory ends the program).
ImageRecord* ImageNew();
// Releases the record's blocks, then the record (null does nothing).
void ImageDestroy(ImageRecord* image);
// Releases the record's blocks and empties it.
void ImageFreeData(ImageRecord* image);

// The readers: true with the record filled, false (record left empty) when
// the data is not a whole image they can read.
bool ImageParseTGA(ImageRecord* image, const void* data, std::size_t length);
bool ImageParseBMP(ImageRecord* image, const void* data, std::size_t length);
bool ImageParseGIF(ImageRecord* image, const void* data, std::size_t length);
bool ImageParseJPEG(ImageRecord* image, const void* data, std::size_t length);
