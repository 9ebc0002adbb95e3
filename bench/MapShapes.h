#pragma once
// The map shapes whose size lies in one place that a lookup could walk for
// every item: brushes owned by many entities (Quake 2), one group of all the
// brushes, and a world of many keys. Shared by the import and the native
// file benchmarks, which run each at two sizes and compare.
#include <malloc.h>

#include <string>

#include "bench/MapText.h"

namespace bench {

// Called before every measured round: gives the memory freed so far back to
// the system, so that every round at every size writes into fresh pages.
// Otherwise a small map's buffers land in memory its last round left mapped
// while a big map's, above the allocator's limit for reusing freed blocks
// (32 MB), always come fresh, and the ratio of two sizes measures that.
inline void StartRoundCold() { malloc_trim(0); }

enum class Shape { kOwnedBrushes, kOneGroup, kWorldKeys };

struct ShapeInfo {
    Shape shape;
    const char* game;  // "Quake" or "Quake2"
    int gameIndex;     // 0 Quake, 1 Quake 2
    const char* what;  // what the size counts
};

inline const ShapeInfo kShapes[] = {
    {Shape::kOwnedBrushes, "Quake2", 1, "Quake 2 brushes owned by func_wall entities of 20 each"},
    {Shape::kOneGroup, "Quake", 0, "Quake brushes in one func_group"},
    {Shape::kWorldKeys, "Quake", 0, "worldspawn keys (and one brush)"},
};

inline void GridBox(std::string& out, int i, const char* texture)
{
    const int x = (i % 200) * 160, y = (i / 200 % 200) * 160, z = (i / 40000) * 160;
    Box(out, x, y, z, x + 128, y + 96, z + 64, texture);
}

inline std::string ShapeMap(Shape shape, int size)
{
    std::string out;
    out.reserve(size_t(size) * 400 + 4096);
    out += "{\n\"classname\" \"worldspawn\"\n";
    switch (shape) {
    case Shape::kOwnedBrushes: {
        GridBox(out, 0, "e1u1/floor1_1");
        out += "}\n";
        constexpr int kPerEntity = 20;
        for (int i = 0; i < size; i += kPerEntity) {
            out += "{\n\"classname\" \"func_wall\"\n";
            for (int b = i; b < i + kPerEntity && b < size; ++b)
                GridBox(out, b + 1, "e1u1/floor1_1");
            out += "}\n";
        }
        break;
    }
    case Shape::kOneGroup:
        GridBox(out, 0, "BASE_FLOOR");
        out += "}\n{\n\"classname\" \"func_group\"\n";
        for (int b = 0; b < size; ++b)
            GridBox(out, b + 1, "BASE_FLOOR");
        out += "}\n";
        break;
    case Shape::kWorldKeys:
        for (int k = 0; k < size; ++k)
            out += "\"key_" + std::to_string(k) + "\" \"value " + std::to_string(k) + "\"\n";
        GridBox(out, 0, "BASE_FLOOR");
        out += "}\n";
        break;
    }
    return out;
}

}  // namespace bench
