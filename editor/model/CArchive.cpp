#include "editor/model/CArchive.h"

#include "foundation/CFile.h"

CArchive::CArchive(CFile* file, Mode mode, const char* path, CDiskFile* disk)
    : m_file(file), m_mode(mode), m_path(path ? path : ""), m_disk(disk)
{
}

void CArchive::CloseFile()
{
    if (m_closed)
        return;
    if (m_disk)
        m_disk->Close();
    m_closed = true;
    m_handedOver = true;
}

bool CArchive::ReopenFile()
{
    if (!m_closed)
        return true;
    m_closed = false;
    // A save's bytes are never written over what the other party wrote.
    return !m_disk || m_disk->Open(m_path.c_str(), CFile::modeRead);
}
