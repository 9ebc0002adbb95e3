#include "plugin/quake/CQuake3Pak.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

#include "editor/model/COrvexDoc.h"
#include "editor/sdk/SysServices.h"
#include "foundation/C_Tokenizer.h"
#include "foundation/OSPaths.h"
#include "plugin/quake/CBuffReader.h"
#include "plugin/quake/CQuake3ShaderTex.h"
#include "plugin/quake/ImageDecoding.h"
#include "plugin/quake/QuakeSafeFiles.h"

namespace {
constexpr size_t kTgaHeaderBytes = 18;

std::string KeyOf(const char* name)
{
    std::string key = name ? name : "";
    for (char& c : key) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return key;
}

bool IsTga(const std::vector<unsigned char>& data)
{
    return data.size() >= kTgaHeaderBytes && (data[2] == 2 || data[2] == 10);
}

// The name with its extension (after the last '.' of the last component)
// replaced by ext, or ext appended when it has none.
CString WithExtension(const CString& name, const char* ext)
{
    const int dot = name.ReverseFind('.');
    const int slash = name.ReverseFind('/');
    return (dot > slash ? name.Left(dot) : name) + ext;
}

// The file name without folders and extension.
CString BareName(const CString& path)
{
    CString name = path;
    name.Replace('\\', '/');
    const int slash = name.ReverseFind('/');
    if (slash >= 0)
        name = name.Mid(slash + 1);
    const int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Left(dot) : name;
}

std::vector<CQuake3Pak*> Pk3Sources(const std::vector<CTextureFactory*>& sources)
{
    std::vector<CQuake3Pak*> out;
    for (CTextureFactory* s : sources)
        if (auto* pk3 = dynamic_cast<CQuake3Pak*>(s))
            out.push_back(pk3);
    return out;
}

CShader* FindInAny(const std::vector<CQuake3Pak*>& sources, const CString& name)
{
    for (CQuake3Pak* s : sources)
        if (CShader* found = s->FindTexture(name))
            return found;
    return nullptr;
}
}  // namespace

// ---- images ----

CQuake3Pak::CQuake3PakTex::CQuake3PakTex(CQuake3Pak* source, int index, const CString& key)
    : CQuake3Tex(source, index, key, key)
{
}

int CQuake3Pak::CQuake3PakTex::GetEntrySize() { return m_source->GetEntrySize(m_index); }

CQuake3Pak::CQuake3Pak() = default;

CQuake3Pak::~CQuake3Pak()
{
    m_images.clear();
    if (m_zip)
        unzClose(static_cast<unzFile>(m_zip));
}

// ---- opening ----

bool CQuake3Pak::Open(const char* path)
{
    // Archives copied from other systems often differ in letter case from
    // the names the settings give.
    m_path = OS_ResolveNativeCase(path ? path : "");
    unzFile zip = unzOpen64(m_path.c_str());
    if (!zip)
        return false;
    m_zip = zip;
    int entries = 0;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // Names longer than the buffer come back cut; they are not archive
        // names any game uses.
        if (info.size_filename >= sizeof name)
            continue;
        unz64_file_pos position;
        if (unzGetFilePos64(zip, &position) != UNZ_OK)
            break;
        ++entries;
        const std::string key = KeyOf(name);
        m_entries[key] = EntryPosition{position.pos_in_zip_directory, position.num_of_file, info.uncompressed_size};
        if (key.find(".shader") != std::string::npos) {
            std::vector<unsigned char> text;
            if (ReadEntry(key, &text))
                AddScript(name, text);
            // ReadEntry moved the cursor; the walk goes on from this entry.
            unzGoToFilePos64(zip, &position);
        } else if (key.find("textures/") != std::string::npos &&
                   (key.find(".tga") != std::string::npos || key.find(".jpg") != std::string::npos)) {
            auto image = std::make_unique<CQuake3PakTex>(this, int(m_images.size()), CString(key));
            m_imageMap[key] = image.get();
            m_imageKeys.push_back(key);
            m_images.push_back(std::move(image));
        }
    }
    return entries > 0;
}

bool CQuake3Pak::ReadAt(const EntryPosition& at, std::vector<unsigned char>* bytes, uint64_t limit)
{
    auto* zip = static_cast<unzFile>(m_zip);
    // Sizes come from the archive: a claim past the cap is not believed.
    if (!zip || at.size > kMaxEntryBytes)
        return false;
    unz64_file_pos position{at.directoryOffset, at.fileNumber};
    if (unzGoToFilePos64(zip, &position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    const bool whole = at.size <= limit;
    bytes->resize(size_t(whole ? at.size : limit));
    size_t done = 0;
    bool ok = true;
    while (done < bytes->size()) {
        const unsigned chunk = unsigned(std::min<size_t>(bytes->size() - done, 1u << 20));
        const int n = unzReadCurrentFile(zip, bytes->data() + done, chunk);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    // An entry longer than it claims is as damaged as a shorter one; only a
    // whole entry can be checked against its checksum.
    unsigned char extra;
    if (ok && whole && unzReadCurrentFile(zip, &extra, 1) != 0)
        ok = false;
    if (unzCloseCurrentFile(zip) != UNZ_OK && whole)
        ok = false;
    if (!ok)
        bytes->clear();
    return ok;
}

bool CQuake3Pak::ReadEntry(const std::string& key, std::vector<unsigned char>* bytes)
{
    const auto found = m_entries.find(key);
    return found != m_entries.end() && ReadAt(found->second, bytes);
}

// ---- shader scripts ----

std::vector<CQuake3Pak::ParsedShader> CQuake3Pak::ParseShaderScript(const char* text, size_t length)
{
    std::vector<ParsedShader> shaders;
    C_Tokenizer tokens;
    if (!text || length > size_t(kMaxEntryBytes) || !tokens.InitParsing(text, int(length)))
        return shaders;
    CString token;
    while (tokens.GetToken(token)) {
        ParsedShader shader;
        shader.name = token;
        int depth = 0;
        bool opened = false, closed = false;
        while (!closed && tokens.GetToken(token)) {
            if (token == "{") {
                ++depth;
                opened = true;
            } else if (token == "}") {
                --depth;
                closed = opened && depth <= 0;
            } else if (token == "map") {
                if (!tokens.GetToken(token))
                    break;
                if (token != "$lightmap") {
                    shader.stageImages.push_back(token);
                    if (shader.editorImage.IsEmpty())
                        shader.editorImage = token;
                }
            } else if (token == "qer_editorimage") {
                // The last line of a cut-off script ends the reading.
                if (!tokens.GetToken(token))
                    return shaders;
                shader.editorImage = token;
            }
        }
        if (!closed)
            break;
        // A shader with no image to show is passed over; the ones after it
        // are still read.
        if (!shader.editorImage.IsEmpty())
            shaders.push_back(std::move(shader));
    }
    return shaders;
}

Q3ShaderRecord* CQuake3Pak::AddRecord(std::unique_ptr<Q3ShaderRecord> record)
{
    const std::string name = record->name.str();
    auto found = m_shaders.find(name);
    if (found == m_shaders.end())
        found = m_shaders.emplace(name, std::move(record)).first;
    m_list.push_back(found->second.get());
    return found->second.get();
}

void CQuake3Pak::AddScript(const CString& storedName, const std::vector<unsigned char>& text)
{
    for (ParsedShader& parsed :
         ParseShaderScript(reinterpret_cast<const char*>(text.data()), text.size())) {
        auto record = std::make_unique<Q3ShaderRecord>();
        record->name = parsed.name;
        record->editorImage = parsed.editorImage;
        record->stageImages = std::move(parsed.stageImages);
        record->scriptName = BareName(storedName);
        record->scriptPath = storedName;
        AddRecord(std::move(record));
    }
}

CString CQuake3Pak::StrippedName(const CString& name)
{
    CString stripped = name.GetLength() > 9 ? name.Mid(9) : CString();
    const int n = stripped.GetLength();
    if (n >= 4 && stripped[n - 4] == '.')
        stripped = stripped.Left(n - 4);
    return stripped;
}

// ---- binding ----

bool CQuake3Pak::Resolve(const std::vector<CTextureFactory*>& all)
{
    const std::vector<CQuake3Pak*> sources = Pk3Sources(all);
    std::vector<Q3ShaderRecord*> kept;
    kept.reserve(m_list.size());
    int missing = 0;
    CString firstMissing;
    for (Q3ShaderRecord* record : m_list) {
        record->displayName = "* " + StrippedName(record->name);
        const CString jpg = WithExtension(record->editorImage, ".jpg");
        record->image = FindInAny(sources, jpg);
        if (!record->image) {
            const CString tga = WithExtension(record->editorImage, ".tga");
            record->image = FindInAny(sources, tga);
            if (record->image) {
                record->editorImage = tga;
                for (CString& stage : record->stageImages) {
                    const CString stageJpg = WithExtension(stage, ".jpg"), stageTga = WithExtension(stage, ".tga");
                    if (FindInAny(sources, stageJpg))
                        stage = stageJpg;
                    else if (FindInAny(sources, stageTga))
                        stage = stageTga;
                }
            }
        }
        if (!record->image) {
            if (missing++ == 0)
                firstMissing = record->editorImage;
            continue;
        }
        kept.push_back(record);
    }
    m_list = std::move(kept);
    // One line for the archive: a pack of thousands of such shaders would
    // bury the console under one line each.
    if (missing > 0)
        Sys_printf("q3 missing: the images (tga/jpg) of %d shader(s) in %s, the first %s; they are left out.\n",
                   missing, m_path.c_str(), firstMissing.c_str());
    for (size_t i = 0; i < m_images.size(); ++i) {
        const CString key = m_imageKeys[i];
        const CString stem = WithExtension(key, "");
        bool named = false;
        for (CQuake3Pak* s : sources)
            named = named || s->HasShader(stem);
        if (named)
            continue;
        auto record = std::make_unique<Q3ShaderRecord>();
        record->name = key;
        record->displayName = StrippedName(key);
        record->scriptName = stem;
        record->editorImage = key;
        record->plain = true;
        record->stageImages.push_back(key);
        record->image = m_images[i].get();
        AddRecord(std::move(record));
    }
    return true;
}

CShader* CQuake3Pak::NewTexture(int i)
{
    if (i < 0 || i >= int(m_list.size()))
        return nullptr;
    Q3ShaderRecord* record = m_list[size_t(i)];
    return new CQuake3ShaderTex(record, StrippedName(record->name), record->displayName, record->image);
}

CShader* CQuake3Pak::FindTexture(const char* name)
{
    const auto found = m_imageMap.find(name ? name : "");
    return found == m_imageMap.end() ? nullptr : found->second;
}

bool CQuake3Pak::HasShader(const char* name) { return m_shaders.count(name ? name : "") > 0; }

// ---- image data ----

CTexFile* CQuake3Pak::OpenEntry(int i)
{
    if (i < 0 || i >= int(m_imageKeys.size()))
        return nullptr;
    std::vector<unsigned char> bytes;
    if (!ReadEntry(m_imageKeys[size_t(i)], &bytes))
        return nullptr;
    return new CBuffReader(std::move(bytes));
}

int CQuake3Pak::GetEntrySize(int i)
{
    if (i < 0 || i >= int(m_imageKeys.size()))
        return 0;
    const auto found = m_entries.find(m_imageKeys[size_t(i)]);
    return found == m_entries.end() || found->second.size > kMaxEntryBytes ? 0 : int(found->second.size);
}

void CQuake3Pak::CloseEntry(CTexFile* reader) { delete reader; }

bool CQuake3Pak::ReadInfo(CTexture* texture, int i, int* width, int* height, int* bytesPerTexel)
{
    auto* image = dynamic_cast<CQuake3Tex*>(texture);
    if (image && image->HeaderRead()) {
        *width = image->HeaderWidth();
        *height = image->HeaderHeight();
        *bytesPerTexel = image->GetBytesPerPixel();
        return image->HeaderValid();
    }
    // The size is in the first bytes; the rest is not inflated for it. A
    // JPEG's frame header may follow large metadata (EXIF, ICC profiles):
    // while the headers run past the bytes read, four times as many are read.
    std::vector<unsigned char> data;
    int w = 0, h = 0, b = 0;
    bool ok = false;
    const auto found = i >= 0 && i < int(m_imageKeys.size()) ? m_entries.find(m_imageKeys[size_t(i)]) : m_entries.end();
    for (uint64_t probe = kSizeProbeBytes; found != m_entries.end() && ReadAt(found->second, &data, probe);
         probe *= 4) {
        if (IsTga(data)) {
            ok = TGA_ReadHeader(data.size(), data.data(), &w, &h, &b);
            break;
        }
        bool cutShort = false;
        JPEG_ReadSize(&w, data.data(), &h, data.size(), &cutShort);
        b = 3;
        // An image whose size cannot be read is no image, not a 0 x 0 one.
        ok = w > 0 && h > 0;
        if (ok || !cutShort || data.size() >= found->second.size)
            break;
    }
    if (image)
        image->KeepHeader(w, h, b, ok);
    if (!ok)
        return false;
    *width = w;
    *height = h;
    *bytesPerTexel = b;
    return true;
}

bool CQuake3Pak::ReadPixels(CTexture*, int i, unsigned char** pixels, int* width, int* height, int* bytesPerTexel)
{
    CTexFile* reader = OpenEntry(i);
    if (!reader)
        return false;
    const auto& data = static_cast<CBuffReader*>(reader)->Data();
    bool ok;
    if (IsTga(data)) {
        ok = TGA_Read(data.size(), data.data(), pixels, width, height, bytesPerTexel);
    } else {
        ok = JPEG_DecodeToRGB(height, width, pixels, data.data(), data.size());
        *bytesPerTexel = 3;
    }
    CloseEntry(reader);
    return ok;
}

void CQuake3Pak::FreePixels(CTexture*, unsigned char* pixels) { ImageFreePixels(pixels); }

// ---- extraction ----

bool CQuake3Pak::ExtractFile(COrvexDoc* doc, const char* dir, const char* name)
{
    if (!dir || !name)
        return false;
    // The folder is the game's as the user chose it; the name comes from
    // the archive's scripts, where '\' separates folders.
    const std::string folder = dir;
    std::string file = name;
    std::replace(file.begin(), file.end(), '\\', '/');
    std::string target;
    // Names come from archives and scripts: they never leave the folder.
    if (!QuakeSafeTarget(folder, file, &target))
        return false;
    if (QuakePathExists(target)) {
        if (doc)
            doc->WriteToCompileWindow(CStringFormat("(exists, skipping) %s\n", name));
        return true;
    }
    // Entries are kept by lower-cased name, so they are looked up that way.
    const auto found = m_entries.find(KeyOf(file.c_str()));
    if (found == m_entries.end())
        return false;
    std::vector<unsigned char> bytes;
    if (ReadAt(found->second, &bytes) && QuakeWriteNewFile(target, bytes) && doc)
        doc->WriteToCompileWindow(CStringFormat("%s\n", name));
    return true;
}
