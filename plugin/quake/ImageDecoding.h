#pragma once
// The plug-in's own image decoders: palette expansion for miptex and WAL
// images, a true-colour TGA reader and a libjpeg reader over memory. Every
// result is a new pixel block (rows top first) allocated with malloc and
// released with ImageFreePixels; sizes in the input are checked against the
// input before anything is allocated.
#include <cstddef>
#include <cstdint>

// Palette of 256 RGB triples (768 bytes). Answers a new block of
// width x height x 3 bytes, or null when the size is not positive or too large.
unsigned char* ExpandPalettedToRGB(int width, const unsigned char* palette,
                                   const unsigned char* indices, int height);

// Reads the 18-byte TGA header of size bytes at data. True for image types 2
// and 10 with 24 or 32 bits per pixel, the only ones TGA_Read decodes.
bool TGA_ReadHeader(size_t size, const unsigned char* data, int* width, int* height, int* bytesPerTexel);

// Decodes a whole TGA of size bytes. False for other types, sizes that the
// data cannot hold, or uncompressed pixel data shorter than the image.
bool TGA_Read(size_t size, const unsigned char* data, unsigned char** pixels,
              int* width, int* height, int* bytesPerTexel);

// Reads the headers of a JPEG held in memory (the first length bytes of it,
// however many the caller has), up to its first scan; the pixels are not
// decoded. On failure width and height are left unchanged, and cutShort, when
// given, tells whether the data ended before the headers did.
void JPEG_ReadSize(int* width, const unsigned char* data, int* height, size_t length, bool* cutShort = nullptr);

// Decodes a JPEG held in memory into width x height x 3 bytes of RGB. Grey
// images are converted to RGB; colour spaces libjpeg cannot turn into RGB
// (CMYK, YCCK) are refused. libjpeg errors end the decode, never the program.
bool JPEG_DecodeToRGB(int* height, int* width, unsigned char** pixels,
                      const unsigned char* data, size_t length);

// Frees a block made by any decoder above.
void ImageFreePixels(unsigned char* pixels);
