#pragma once
// The surface flags, contents and value a Quake 2 texture carries in its own
// file, which a face takes as its defaults when it is painted with it.
class CShader;

struct Quake2TextureDefaults {
    int contents = 0;
    int surfaceFlags = 0;
    int value = 0;
};

// False when the shader is not a Quake 2 texture (or is null).
bool Quake2TextureDefaultsOf(CShader* shader, Quake2TextureDefaults* out);
