#pragma once
// Small images made in code for the readers: every pixel (x, y) of a
// generated image has the colour Colour(x, y), so decoders can be checked
// pixel by pixel.
#include <string>

struct Rgb {
    unsigned char r, g, b;
};
Rgb FixtureColour(unsigned x, unsigned y);

// TGA of the given type (1 colour-mapped, 2 true colour, 3 grey, +8 for
// run-length) and pixel bits; topDown sets the origin bit.
std::string MakeTGA(unsigned type, unsigned bits, unsigned width, unsigned height, bool topDown);
// Uncompressed BMP with 8 (paletted), 24 or 32 bits; topDown gives a negative height.
std::string MakeBMP(unsigned bits, unsigned width, unsigned height, bool topDown);
// GIF of width x height with a palette of its distinct colours; transparent
// index 0 when asked.
std::string MakeGIF(unsigned width, unsigned height, bool transparent);
// Baseline (or progressive) JPEG, quality 100.
std::string MakeJPEG(unsigned width, unsigned height, bool progressive = false);
// The colour a paletted fixture (TGA type 1, 8-bit BMP, GIF) has at (x, y).
Rgb FixturePaletteColour(unsigned x, unsigned y);
