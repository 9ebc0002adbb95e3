#include "plugin/brush/Quake2TextureDefaults.h"

// The plug-in has no Quake 2 texture class yet, so no shader carries Quake 2
// defaults and faces keep their own numbers.
bool Quake2TextureDefaultsOf(CShader*, Quake2TextureDefaults*) { return false; }
