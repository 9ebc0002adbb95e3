#pragma once
// What the Quake 3 texture list holds: a shader, shown through its editor
// image. The image belongs to its pk3 source, which outlives the list entry.
#include "editor/model/CShader.h"
#include "foundation/CString.h"

struct Q3ShaderRecord;

class CQuake3ShaderTex : public CShader {
public:
    CQuake3ShaderTex(Q3ShaderRecord* record, const CString& name, const CString& displayName, CShader* image);

    RTex_s* GetGLTexture() override;
    void ReleaseGLTexture() override;
    bool IsDisplayable() override;
    const char* GetName() override { return m_name.c_str(); }
    const char* GetDisplayName() override { return m_displayName.c_str(); }
    void GetSize(int* width, int* height) override;
    int GetNumBytes() override;
    // The image texture.
    void* Root() override { return m_image; }

    Q3ShaderRecord* GetRecord() const { return m_record; }
    CShader* GetImage() const { return m_image; }

private:
    Q3ShaderRecord* m_record;
    CString m_name;
    CString m_displayName;
    CShader* m_image;
};
