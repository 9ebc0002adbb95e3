#include "plugin/quake/CQuakeWadExport.h"

#include "plugin/quake/CQuakeTex.h"

#include <climits>
#include <cstring>

namespace {

void PutLe32(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace

CQuakeWadExport::CQuakeWadExport(CompileWindow compileWindow) : m_compileWindow(std::move(compileWindow)) {}

CString CQuakeWadExport::WadPathForMap(const char* mapPath)
{
    CString path(mapPath);
    const int slash = path.ReverseFind('/');
    const int dot = path.ReverseFind('.');
    if (dot > slash)
        path = path.Left(dot);
    return path + ".wad";
}

bool CQuakeWadExport::Begin(const char* mapPath)
{
    m_wadPath = WadPathForMap(mapPath);
    m_lumps.clear();
    m_seenNames.clear();
    m_writeFailed = false;
    if (m_compileWindow)
        m_compileWindow(CStringFormat("exporting '%s'...\n", m_wadPath.c_str()).c_str());
    if (!m_file.Open(m_wadPath.c_str(), CFile::modeWrite | CFile::modeCreate)) {
        if (m_compileWindow)
            m_compileWindow("error opening wad file!");
        return false;
    }
    unsigned char header[12] = {'W', 'A', 'D', '2', 0, 0, 0, 0, 0, 0, 0, 0};
    m_writeFailed = !m_file.Write(header, sizeof header);
    return true;
}

void CQuakeWadExport::AddFace(const char* textureName, CShader* shader)
{
    if (!m_file.IsOpen() || !textureName || !m_seenNames.insert(textureName).second)
        return;
    CQuakeTex* texture = dynamic_cast<CQuakeTex*>(shader);
    if (!texture)
        return;
    const uint64_t position = m_file.GetPosition();
    if (!texture->WriteRaw(&m_file)) {
        // A source that cannot be read leaves no lump; a failed write fails the export.
        m_writeFailed = m_writeFailed || m_file.HasFailed();
        return;
    }
    const uint64_t end = m_file.GetPosition();
    if (end > INT32_MAX) {
        m_writeFailed = true;
        return;
    }
    m_lumps.push_back({uint32_t(position), uint32_t(end - position), CString(textureName).Left(16)});
}

bool CQuakeWadExport::Finish()
{
    if (!m_file.IsOpen())
        return false;
    bool ok = !m_writeFailed;
    if (ok && !m_lumps.empty()) {
        const uint64_t directory = m_file.GetPosition();
        std::vector<unsigned char> entries(m_lumps.size() * 32, 0);
        for (size_t i = 0; i < m_lumps.size(); ++i) {
            unsigned char* e = entries.data() + 32 * i;
            PutLe32(e, m_lumps[i].position);
            PutLe32(e + 4, m_lumps[i].size);
            PutLe32(e + 8, m_lumps[i].size);
            e[12] = 'D';
            std::memcpy(e + 16, m_lumps[i].name.c_str(), size_t(m_lumps[i].name.GetLength()));
        }
        unsigned char header[8];
        PutLe32(header, uint32_t(m_lumps.size()));
        PutLe32(header + 4, uint32_t(directory));
        ok = directory <= INT32_MAX && m_file.Write(entries.data(), unsigned(entries.size()))
             && m_file.Seek(4) && m_file.Write(header, sizeof header);
    }
    ok = m_file.Close() && ok;
    m_seenNames.clear();
    if (!ok && m_compileWindow)
        m_compileWindow("error writing wad file!");
    return ok;
}
