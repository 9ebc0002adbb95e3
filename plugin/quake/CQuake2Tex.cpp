/*
 * Holds a Quake 2 texture's header values and reads them lazily through its source. Each getter
 * calls ReadHeader, which asks the source's ReadInfo only until m_headerRead is set.
 * CQuake2Pak::ReadInfo stores the values through KeepHeader or MarkHeaderUnreadable, so every
 * later call only reads fields.
 */
#include "plugin/quake/CQuake2Tex.h"

#include "plugin/quake/CTextureFactory.h"

CQuake2Tex::CQuake2Tex(CTextureFactory* source, int index, const CString& name)
    : CQuakeTex(source, index, name, LastComponent(name))
{
}

CString CQuake2Tex::LastComponent(const CString& path)
{
    int cut = path.ReverseFind('/');
    if (cut < 0)
        cut = path.ReverseFind('\\');
    // Falls back to '\' only when the path has no '/': "a/b\c" gives "b\c".
    return cut < 0 ? path : path.Mid(cut + 1);
}

void CQuake2Tex::ReadHeader()
{
    if (m_headerRead)
        return;
    int width = 0, height = 0, bytesPerTexel = 0;
    // This marks the header too, so a source that fails without marking it still stops a second
    // read.
    if (!m_source->ReadInfo(this, m_index, &width, &height, &bytesPerTexel))
        MarkHeaderUnreadable();
}

void CQuake2Tex::KeepHeader(int width, int height, int flags, int contents, int value)
{
    m_headerWidth = width;
    m_headerHeight = height;
    m_flags = flags;
    m_contents = contents;
    m_value = value;
    m_headerRead = true;
    m_headerValid = true;
}

void CQuake2Tex::MarkHeaderUnreadable()
{
    m_flags = m_contents = m_value = 0;
    m_headerRead = true;
    m_headerValid = false;
}

int CQuake2Tex::GetFlags()
{
    ReadHeader();
    return m_flags;
}

int CQuake2Tex::GetContents()
{
    ReadHeader();
    return m_contents;
}

int CQuake2Tex::GetValue()
{
    ReadHeader();
    return m_value;
}
