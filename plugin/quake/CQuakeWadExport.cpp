#include "plugin/quake/CQuakeWadExport.h"

#include "foundation/CPromptService.h"
#include "foundation/ReplaceFile.h"
#include "plugin/quake/CQuakeTex.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstring>

namespace {

// Whether the file could be saved: its folder exists and the name is, or
// would be, a regular file.
bool CanBeWritten(const CString& path)
{
    const std::string target = OS_SaveTarget(path.c_str());
    if (target.empty())
        return false;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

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
    m_file = CMemFile();
    m_open = false;
    m_writeFailed = false;
    if (m_compileWindow)
        m_compileWindow(CStringFormat("exporting '%s'...\n", m_wadPath.c_str()).c_str());
    // The file itself is written whole at the end; a place where it could
    // never be made fails now, before the textures are gathered.
    if (!CanBeWritten(m_wadPath)) {
        if (m_compileWindow)
            m_compileWindow("error opening wad file!\n");
        return false;
    }
    // Refused as File > Export refuses a read-only map.
    if (OS_IsReadOnlyFile(m_wadPath.c_str())) {
        const CString text = CStringFormat("Export file: '%s' is read only!\n", m_wadPath.c_str());
        OS_Prompt("Error", text.c_str(), PromptButtons::Ok, PromptIcon::Warning);
        if (m_compileWindow)
            m_compileWindow(text.c_str());
        return false;
    }
    m_open = true;
    unsigned char header[12] = {'W', 'A', 'D', '2', 0, 0, 0, 0, 0, 0, 0, 0};
    m_writeFailed = !m_file.Write(header, sizeof header);
    return true;
}

void CQuakeWadExport::AddFace(const char* textureName, CShader* shader)
{
    if (!m_open || !textureName)
        return;
    const CString name(textureName);
    AddLump(name, shader);
    // Frames of an animation: "+" then a digit or a letter a to j.
    if (name.GetLength() < 3 || name[0] != '+')
        return;
    const char frame = char(std::tolower((unsigned char)name[1]));
    if (!((frame >= '0' && frame <= '9') || (frame >= 'a' && frame <= 'j')))
        return;
    CString rest = name.Mid(2);
    rest.MakeLower();
    for (const char* frames : {"0123456789", "abcdefghij"})
        for (const char* f = frames; *f; ++f)
            AddLump(CString("+") + CString(std::string(1, *f)) + rest, nullptr);
}

void CQuakeWadExport::AddLump(const CString& name, CShader* shader)
{
    CString key = name;
    key.MakeLower();
    if (!m_seenNames.insert(key.str()).second)
        return;
    CQuakeTex* texture = dynamic_cast<CQuakeTex*>(shader);
    std::vector<unsigned char> stored;
    if (!texture && !(m_stored && m_stored(key, &stored)))
        return;
    const uint64_t position = m_file.GetPosition();
    if (texture ? !texture->WriteRaw(&m_file) : !m_file.Write(stored.data(), unsigned(stored.size()))) {
        // A source that cannot be read leaves no lump; a failed write fails the export.
        m_writeFailed = m_writeFailed || m_file.HasFailed();
        return;
    }
    const uint64_t end = m_file.GetPosition();
    if (end > INT32_MAX) {
        m_writeFailed = true;
        return;
    }
    m_lumps.push_back({uint32_t(position), uint32_t(end - position), name.Left(16)});
}

bool CQuakeWadExport::Finish()
{
    if (!m_open)
        return false;
    m_open = false;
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
    // Written whole beside the old WAD and renamed over it: a full disk
    // leaves the old one as it was.
    std::string why;
    if (ok && !OS_ReplaceFile(m_wadPath.c_str(), m_file.Data().data(), m_file.Data().size(), &why)) {
        ok = false;
        if (m_compileWindow)
            m_compileWindow(CStringFormat("error writing wad file! %s\n", why.c_str()).c_str());
    } else if (!ok && m_compileWindow) {
        m_compileWindow("error writing wad file!");
    }
    m_seenNames.clear();
    m_file = CMemFile();
    return ok;
}
