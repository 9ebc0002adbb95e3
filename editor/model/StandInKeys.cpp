/*
 * Groups entity key names that set the same thing and answers whether an entity's key list already
 * gives a non-empty value under another name from a key's group. Groups are null-terminated arrays
 * of names, held in a null-terminated array of groups. StandInKeyGroups hands that array out as it
 * is.
 */
#include "editor/model/StandInKeys.h"

#include <strings.h>

#include "editor/model/CObjProp.h"

namespace {
// Each group is one setting. Only names some game or tool reads for that
// setting belong together; a name in no group has nothing standing in for it.
const char* const kFacing[] = {"angle", "angles", nullptr};
const char* const kLight[] = {"light", "_light", nullptr};
const char* const kColour[] = {"_color", "color", nullptr};
const char* const kBlockSize[] = {"_blocksize", "blocksize", "chopsize", nullptr};
const char* const kLightmapScale[] = {"_lightmapscale", "lightmapscale", nullptr};
const char* const kAmbient[] = {"_ambient", "ambient", nullptr};
const char* const* const kGroups[] = {kFacing, kLight, kColour, kBlockSize, kLightmapScale, kAmbient, nullptr};

// A null on either side never matches.
bool NameIs(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// Returns the first group holding key, compared without case; a key in no group, or a null key,
// gives null.
const char* const* GroupOf(const char* key)
{
    for (const char* const* const* group = kGroups; *group; ++group)
        for (const char* const* name = *group; *name; ++name)
            if (NameIs(*name, key))
                return *group;
    return nullptr;
}
}  // namespace

bool KeyGivenAnotherWay(CLinkedList<CObjProp>* keys, const char* key)
{
    const char* const* group = GroupOf(key);
    if (!group || !keys)
        return false;
    // Key's own name is skipped, so a list holding only key itself answers false. Example: key
    // "angle" with "ANGLES" set to "90" answers true; with "ANGLES" set to "" it answers false.
    for (const char* const* name = group; *name; ++name) {
        if (NameIs(*name, key))
            continue;
        for (CObjProp* p = keys->head; p; p = static_cast<CObjProp*>(p->next))
            if (NameIs(p->GetName(), *name) && p->GetString() && *p->GetString())
                return true;
    }
    return false;
}

const char* const* const* StandInKeyGroups() { return kGroups; }
