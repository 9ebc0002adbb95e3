#pragma once
// A Quake texture as the editor sees it: a shader whose image is a miptex in
// a PACK or WAD2 source, read and decoded only when the renderer needs it.
#include "editor/model/CShader.h"
#include "foundation/CFile.h"
#include "foundation/CString.h"
#include "plugin/quake/CTexture.h"

class CTextureFactory;
struct RTex_s;

class CQuakeTex : public CShader, public CTexture {
public:
    CQuakeTex(CTextureFactory* source, int index, const CString& name, const CString& displayName);
    ~CQuakeTex() override;
    CQuakeTex(const CQuakeTex&) = delete;
    CQuakeTex& operator=(const CQuakeTex&) = delete;

    RTex_s* GetGLTexture() override;
    void ReleaseGLTexture() override;
    bool IsDisplayable() override { return true; }
    const char* GetName() override { return m_name.c_str(); }
    const char* GetDisplayName() override { return m_displayName.c_str(); }
    // The texture list names a texture whose display name one listed before
    // it has by its whole name, so that the browser tells them apart.
    void SetDisplayName(const CString& name) { m_displayName = name; }
    void GetSize(int* width, int* height) override;
    int GetNumBytes() override;

    // Copies the texture's stored bytes unchanged to file; false when the
    // entry cannot be read whole or the file cannot be written.
    virtual bool WriteRaw(CFile* file);
    virtual int GetBytesPerPixel() { return 3; }

    int GetIndex() const { return m_index; }
    CTextureFactory* GetSource() const { return m_source; }

protected:
    // Upload callback of the renderer texture: decodes and uploads the pixels.
    static bool UploadPixels(RTex_s* texture);
    // One console line per texture whose image cannot be read, however often it is asked for.
    void ReportUnreadable();

    int m_index;
    int m_width = 0;
    int m_height = 0;
    RTex_s* m_texture = nullptr;
    CString m_name;
    CString m_displayName;
    CTextureFactory* m_source;
    bool m_reportedUnreadable = false;
};
