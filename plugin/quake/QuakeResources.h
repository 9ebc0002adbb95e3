#pragma once
// The plug-in's data resources of the named type "RT_RCDATA": the game
// palettes, carried inside the module and looked up by their numbers.
#include <cstddef>

enum {
    kResourceQuakePalette = 1005,  // 256 RGB triples
    kResourceQuake2Palette = 1006, // 256 RGB triples
};

// False (and nothing set) for an unknown type or number.
bool Varmel_LoadResource(const char* type, int id, const unsigned char** data, size_t* size);

// The Quake and Quake 2 palettes, 768 bytes each.
const unsigned char* Quake_Palette();
const unsigned char* Quake2_Palette();
