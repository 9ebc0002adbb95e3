#include "plugin/quake/CQuakeTex.h"

#include "editor/sdk/SysServices.h"
#include "editor/sdk/RTexture.h"
#include "plugin/quake/CTexFile.h"
#include "plugin/quake/CTextureFactory.h"

#include <GL/gl.h>
#include <vector>

namespace {
// Wrap, linear filtering and generated mipmaps.
constexpr int kUploadFlags = 7;
} // namespace

CQuakeTex::CQuakeTex(CTextureFactory* source, int index, const CString& name, const CString& displayName)
    : m_index(index), m_name(name), m_displayName(displayName), m_source(source)
{
}

CQuakeTex::~CQuakeTex()
{
    if (m_texture)
        R_glDeleteTexture(m_texture);
}

RTex_s* CQuakeTex::GetGLTexture()
{
    if (m_texture)
        return m_texture;
    int bytesPerTexel = 0;
    // A size that cannot be read gives no texture now; the next call asks again.
    if (!m_source->ReadInfo(this, m_index, &m_width, &m_height, &bytesPerTexel)) {
        ReportUnreadable();
        return nullptr;
    }
    m_texture = R_glCreateTexture(m_name.c_str(), m_width, m_height, 1, bytesPerTexel, UploadPixels, nullptr, nullptr);
    if (m_texture)
        m_texture->owner = this;
    return m_texture;
}

void CQuakeTex::ReleaseGLTexture()
{
    if (m_texture)
        R_glDeleteTexture(m_texture);
    m_texture = nullptr;
}

void CQuakeTex::GetSize(int* width, int* height)
{
    if (m_width == 0 || m_height == 0) {
        int bytesPerTexel = 0, w = 0, h = 0;
        if (m_source->ReadInfo(this, m_index, &w, &h, &bytesPerTexel)) {
            m_width = w;
            m_height = h;
        }
    }
    *width = m_width;
    *height = m_height;
}

int CQuakeTex::GetNumBytes() { return GetBytesPerPixel() * m_width * m_height; }

bool CQuakeTex::WriteRaw(CFile* file)
{
    const int size = m_source->GetEntrySize(m_index);
    CTexFile* reader = m_source->OpenEntry(m_index);
    if (!reader || size <= 0) {
        if (reader)
            m_source->CloseEntry(reader);
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    const bool read = reader->ReadExact(bytes.data(), unsigned(size));
    m_source->CloseEntry(reader);
    // Nothing is written unless the whole entry was read.
    return read && file->Write(bytes.data(), unsigned(size));
}

void CQuakeTex::ReportUnreadable()
{
    if (m_reportedUnreadable)
        return;
    m_reportedUnreadable = true;
    Sys_printf("Texture '%s' cannot be read.\n", m_name.c_str());
}

bool CQuakeTex::UploadPixels(RTex_s* texture)
{
    CQuakeTex* self = static_cast<CQuakeTex*>(texture->owner);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, bytesPerTexel = 0;
    if (!self->m_source->ReadPixels(self, self->m_index, &pixels, &width, &height, &bytesPerTexel)) {
        self->ReportUnreadable();
        return false;
    }
    R_glUploadTexture(texture, width, height, 1, GL_UNSIGNED_BYTE, bytesPerTexel == 3 ? GL_RGB : GL_RGBA,
                      kUploadFlags, pixels, nullptr);
    self->m_source->FreePixels(self, pixels);
    return true;
}
