/*
 * Maps resource numbers of type "RT_RCDATA" to the palette tables linked into the module, and
 * hands those tables out directly. Lookup is a linear scan of the two-entry table kResources.
 */
#include "plugin/quake/QuakeResources.h"

#include <cstring>

extern const unsigned char g_varmelQuakePalette[768];
extern const unsigned char g_varmelQuake2Palette[768];

namespace {

struct Resource {
    int id;
    const unsigned char* data;
    size_t size;
};

const Resource kResources[] = {
    {kResourceQuakePalette, g_varmelQuakePalette, sizeof(g_varmelQuakePalette)},
    {kResourceQuake2Palette, g_varmelQuake2Palette, sizeof(g_varmelQuake2Palette)},
};

} // namespace

bool Varmel_LoadResource(const char* type, int id, const unsigned char** data, size_t* size)
{
    // The type must match exactly, case included, and a null type fails.
    if (!type || std::strcmp(type, "RT_RCDATA") != 0)
        return false;
    for (const Resource& r : kResources) {
        // The outputs are written only on a match.
        if (r.id == id) {
            *data = r.data;
            *size = r.size;
            return true;
        }
    }
    return false;
}

const unsigned char* Quake_Palette() { return g_varmelQuakePalette; }
const unsigned char* Quake2_Palette() { return g_varmelQuake2Palette; }
