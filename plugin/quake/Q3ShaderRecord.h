#pragma once
// One Quake 3 shader as a pk3 source keeps it: from a shader script, or made
// plain from an image that no script names.
#include <vector>

#include "foundation/CString.h"

class CShader;

struct Q3ShaderRecord {
    // As written in the script (textures/base_wall/foo), or the image's
    // entry name for a plain shader.
    CString name;
    // "* " + the stripped name for script shaders, the stripped name for plain ones.
    CString displayName;
    // The script file's name without folders and extension (plain: the image
    // name without extension).
    CString scriptName;
    // The script's entry name in the archive as stored.
    CString scriptPath;
    // The image shown in the editor.
    CString editorImage;
    bool plain = false;
    // The images of the shader's "map" lines (the editor image for plain shaders).
    std::vector<CString> stageImages;
    // Bound by Resolve; owned by its pk3 source.
    CShader* image = nullptr;
};
