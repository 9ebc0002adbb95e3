#pragma once
// Immediate drawing helpers shared by the views, the entities and the
// plug-in: bitmap-font text at a raster position and a box of quads.
#include "foundation/Math.h"

// List bases of the three fonts made at start-up.
enum : int { R_FONT_BROWSER = 1, R_FONT_OVERLAY = 256, R_FONT_NAMES = 512 };

// Nothing for null or empty text; otherwise the text's bytes as glyph lists
// of the font at listBase, from the raster position.
void R_DrawStringXYZ(const vec3& pos, int listBase, const char* text);
void R_DrawStringXYZ(float x, float y, float z, int listBase, const char* text);
void R_DrawStringXY(float x, float y, int listBase, const char* text);

// The box's six faces as quads, wound outward, in the current colour and
// polygon mode.
void R_DrawBox(const vec3& mins, const vec3& maxs);
