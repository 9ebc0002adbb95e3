#include "plugin/brush/Quake2TextureDefaults.h"

#include "plugin/quake/CQuake2Tex.h"

bool Quake2TextureDefaultsOf(CShader* shader, Quake2TextureDefaults* out)
{
    auto* texture = dynamic_cast<CQuake2Tex*>(shader);
    if (!texture || !out)
        return false;
    out->surfaceFlags = texture->GetFlags();
    out->contents = texture->GetContents();
    out->value = texture->GetValue();
    return true;
}
