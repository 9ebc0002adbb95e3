#include "plugin/quake/CQuake3ShaderTex.h"

CQuake3ShaderTex::CQuake3ShaderTex(Q3ShaderRecord* record, const CString& name, const CString& displayName,
                                   CShader* image)
    : m_record(record), m_name(name), m_displayName(displayName), m_image(image)
{
}

RTex_s* CQuake3ShaderTex::GetGLTexture() { return m_image ? m_image->GetGLTexture() : nullptr; }

void CQuake3ShaderTex::ReleaseGLTexture()
{
    if (m_image)
        m_image->ReleaseGLTexture();
}

bool CQuake3ShaderTex::IsDisplayable() { return m_image && m_image->IsDisplayable(); }

void CQuake3ShaderTex::GetSize(int* width, int* height)
{
    *width = *height = 0;
    if (m_image)
        m_image->GetSize(width, height);
}

int CQuake3ShaderTex::GetNumBytes() { return m_image ? m_image->GetNumBytes() : 0; }
