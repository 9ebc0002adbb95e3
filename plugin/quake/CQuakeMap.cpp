#include "plugin/quake/CQuakeMap.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "editor/app/CPluginGame.h"
#include "editor/app/SysServices.h"
#include "editor/model/CEntKey.h"
#include "editor/model/CEntity.h"
#include "editor/model/CObjProp.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CShader.h"
#include "foundation/C_Tokenizer.h"
#include "foundation/OSAlerts.h"
#include "foundation/OSFiles.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushPlane.h"
#include "plugin/brush/CQBrushWeld.h"
#include "plugin/brush/Quake2TextureDefaults.h"
#include "plugin/quake/CQuakeGame.h"
#include "plugin/quake/CQuakeUserData.h"
#include "plugin/quake/CQuakeWadExport.h"
#include "plugin/quake/QuakeText.h"

namespace {
constexpr const char* kImportCaption = "Error Importing";
constexpr const char* kExportCaption = "Error Exporting";
// The weld distance for brushes read from map text.
constexpr float kImportWeldEpsilon = 0.9f;

bool IsNamed(const char* a, const char* b) { return CString(a ? a : "").CompareNoCase(b) == 0; }

bool IsUnheldBlockName(const CString& token)
{
    return IsNamed(token, "patchDef2") || IsNamed(token, "patchDef3") || IsNamed(token, "brushDef") ||
           IsNamed(token, "brushDef3");
}

// A coordinate or shift written as a whole number in the "C" form.
void AppendWhole(std::string& out, double v)
{
    if (std::isfinite(v) && std::fabs(v) < 9.0e18) {
        QuakeAppendInt(out, (long long)v);
        return;
    }
    QuakeAppendFloat(out, float(v));
}

CMapObject* NextObject(CMapObject* o) { return static_cast<CMapObject*>(o->next); }
}  // namespace

CQuakeMap::~CQuakeMap() = default;

void CQuakeMap::Release() { delete this; }

// --- export

bool CQuakeMap::Export(const char* path, bool forCompile, COrvexDoc* doc)
{
    if (!path || !doc)
        return false;
    const CString folder = QuakeFolderOf(path);
    if (!folder.IsEmpty())
        OS_MakeDirectory(folder);
    if (forCompile && !ExportWad(path, doc))
        return false;
    // Opened before anything is written, so a path that cannot be created
    // fails at once.
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        OS_OkAlertMessage(kExportCaption, CStringFormat("Unable to create the map file '%s': %s", path,
                                                        std::strerror(errno)));
        return false;
    }
    doc->WriteToCompileWindow(CStringFormat("exporting '%s'...\n", path));
    m_out.clear();
    // One walk over the objects counts them, tables their UIDs and sizes
    // the text.
    const size_t faces = BuildUIDTable(doc);
    m_out.reserve(faces * 96 + m_uidTable.size() * 32 + 4096);
    Sys_SetStatusBarRange(0, int(m_uidTable.size()));
    Sys_SetStatusBarPos(0);
    const CString wadKey = "id1/maps/" + QuakeReplaceExtension(QuakeFileName(path), "wad");
    WriteWorldspawn(wadKey, doc->GetObjectList(), doc->GetSelectedObjectList(), doc);
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CMapObject* o = list->head; o; o = NextObject(o))
            if (CEntity* entity = dynamic_cast<CEntity*>(o)) {
                WriteEntity(entity, doc);
                Sys_StepStatusBar();
            }
    m_uidTable.clear();

    const bool written = std::fwrite(m_out.data(), 1, m_out.size(), file) == m_out.size();
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        OS_OkAlertMessage(kExportCaption, CStringFormat("Unable to write the map file '%s': %s", path,
                                                        std::strerror(written ? errno : writeError)));
        return false;
    }
    return true;
}

bool CQuakeMap::ExportWad(const char* mapPath, COrvexDoc* doc)
{
    CQuakeWadExport wad([doc](const char* text) { doc->WriteToCompileWindow(text); });
    if (!wad.Begin(mapPath))
        return false;
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CMapObject* o = list->head; o; o = NextObject(o))
            if (CQBrush* brush = dynamic_cast<CQBrush*>(o))
                for (int f = 0; f < brush->m_faceCount; ++f)
                    wad.AddFace(brush->m_faces[size_t(f)].m_textureName, brush->m_faces[size_t(f)].m_shader);
    return wad.Finish();
}

size_t CQuakeMap::BuildUIDTable(COrvexDoc* doc)
{
    // Owned brushes are found by UID in this table instead of by a walk of
    // the whole map for every owned UID. Objects come mostly in UID order,
    // so the sort has little to do.
    m_uidTable.clear();
    size_t faces = 0;
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CMapObject* o = list->head; o; o = NextObject(o)) {
            m_uidTable.push_back({o->GetUID(), o});
            if (CQBrush* brush = dynamic_cast<CQBrush*>(o))
                faces += size_t(brush->m_faceCount);
        }
    const auto byUID = [](const UIDEntry& a, const UIDEntry& b) { return a.uid < b.uid; };
    if (!std::is_sorted(m_uidTable.begin(), m_uidTable.end(), byUID))
        std::stable_sort(m_uidTable.begin(), m_uidTable.end(), byUID);
    return faces;
}

CMapObject* CQuakeMap::ObjectForUID(int uid) const
{
    const auto found = std::lower_bound(m_uidTable.begin(), m_uidTable.end(), uid,
                                        [](const UIDEntry& e, int value) { return e.uid < value; });
    return found == m_uidTable.end() || found->uid != uid ? nullptr : found->object;
}

void CQuakeMap::WriteKeyLine(const char* key, const char* value)
{
    m_out += '"';
    m_out += key ? key : "";
    m_out += "\" \"";
    m_out += value ? value : "";
    m_out += "\"\n";
}

void CQuakeMap::WriteWorldspawn(const char* wadKey, CLinkedList<CMapObject>* objects,
                                CLinkedList<CMapObject>* selected, COrvexDoc* doc)
{
    m_out += "{\n";
    WriteKeyLine("classname", "worldspawn");
    CQuakeGame* game = dynamic_cast<CQuakeGame*>(doc->GamePlugin());
    const int gameIndex = game ? game->GetGameIndex() : GetFormatGameIndex();
    if (gameIndex == 0)
        WriteKeyLine("wad", wadKey);
    if (CPluginGame* plugin = doc->GamePlugin())
        if (CLinkedList<CObjProp>* props = plugin->GetWorldspawnProps(doc))
            for (CObjProp* p = props->head; p; p = static_cast<CObjProp*>(p->next)) {
                const char* value = p->GetString();
                if (!value || !value[0])
                    continue;
                // Quake's texture file is the one the export writes.
                if (gameIndex == 0 && IsNamed(p->GetName(), "wad"))
                    continue;
                // A double-quote character would end the value early and
                // break the file for every reader.
                CString text = value;
                text.Replace('"', '\'');
                WriteKeyLine(p->GetName(), text);
            }
    for (CLinkedList<CMapObject>* list : {objects, selected})
        for (CMapObject* o = list ? list->head : nullptr; o; o = NextObject(o))
            if (o->GetOwnerUID() == -1)
                if (CQBrush* brush = dynamic_cast<CQBrush*>(o)) {
                    WriteBrush(brush, doc);
                    Sys_StepStatusBar();
                }
    m_out += "}\n";
}

void CQuakeMap::WriteEntity(CEntity* entity, COrvexDoc* doc)
{
    m_out += "{\n";
    WriteKeyLine("classname", entity->GetClassname());
    for (CObjProp* p = entity->GetKeys()->head; p; p = static_cast<CObjProp*>(p->next)) {
        const char* value = p->GetString();
        if (!value || !value[0])
            continue;
        CString text = value;
        text.Replace('"', '\'');
        WriteKeyLine(p->GetName(), text);
    }
    int count = 0;
    const int* uids = entity->GetOwnedObjectUIDs(&count);
    if (count == 0 || !uids) {
        const vec3 origin = entity->GetObjectWorldPos();
        std::string text;
        QuakeAppendFloat(text, origin.x);
        text += ' ';
        QuakeAppendFloat(text, origin.y);
        text += ' ';
        QuakeAppendFloat(text, origin.z);
        WriteKeyLine("origin", text.c_str());
    } else {
        for (int i = 0; i < count; ++i) {
            if (CQBrush* brush = dynamic_cast<CQBrush*>(ObjectForUID(uids[i])))
                WriteBrush(brush, doc);
            Sys_StepStatusBar();
        }
    }
    m_out += "}\n";
}

void CQuakeMap::WriteBrush(CQBrush* brush, COrvexDoc*) { WriteBrushFaces(brush, false); }

void CQuakeMap::WriteBrushFaces(CQBrush* brush, bool quake2Syntax)
{
    m_out += "{\n";
    for (int f = 0; f < brush->m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = brush->m_faces[size_t(f)];
        // A face without a plane's worth of corners ends the brush.
        if (face.m_pointCount < 3)
            break;
        for (int c = 0; c < 3; ++c) {
            const int index = face.m_points[size_t(c)].m_vertex;
            const vec3 v = index >= 0 && index < brush->m_vertexCount ? brush->m_vertices[size_t(index)] : vec3();
            m_out += "( ";
            for (float coord : {v.x, v.y, v.z}) {
                AppendWhole(m_out, std::floor(double(coord) + 0.5));
                m_out += ' ';
            }
            m_out += ") ";
        }
        CString name = face.m_textureName;
        if (quake2Syntax)
            name.MakeLower();
        else
            name.MakeUpper();
        m_out += name.str();
        for (float whole : {face.m_xShift, face.m_yShift, face.m_rotation}) {
            m_out += ' ';
            AppendWhole(m_out, std::trunc(double(whole)));
        }
        for (float scale : {face.m_xScale, face.m_yScale}) {
            m_out += ' ';
            QuakeAppendFloat(m_out, scale);
        }
        if (quake2Syntax) {
            // Solid alone is what the tools assume when nothing is written.
            for (int number : {face.m_contents == 1 ? 0 : face.m_contents, face.m_surfaceFlags, face.m_value}) {
                m_out += ' ';
                QuakeAppendInt(m_out, number);
            }
        }
        m_out += '\n';
    }
    m_out += "}\n";
}

// --- import

bool CQuakeMap::ReadAll(const char* path, std::unique_ptr<char[]>* text, size_t* length)
{
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        OS_OkAlertMessage(kImportCaption, "Error importing map!");
        return false;
    }
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long long size = ok ? (long long)std::ftell(file) : -1;
    // The tokenizer counts bytes in an int.
    ok = ok && size >= 0 && size <= 0x7ffffffeLL && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        // One more byte for the terminator the block count reads up to.
        text->reset(new (std::nothrow) char[size_t(size) + 1]);
        ok = *text && (size == 0 || std::fread(text->get(), 1, size_t(size), file) == size_t(size));
        if (ok)
            (*text)[size_t(size)] = '\0';
        *length = size_t(size);
    }
    std::fclose(file);
    if (!ok) {
        OS_OkAlertMessage(kImportCaption, "Error importing map!");
        return false;
    }
    return true;
}

bool CQuakeMap::Import(const char* path, COrvexDoc* doc)
{
    std::unique_ptr<char[]> text;
    size_t length = 0;
    if (!doc || !ReadAll(path, &text, &length))
        return false;
    if (length == 0)
        return false;
    C_Tokenizer tokens;
    if (!tokens.InitParsing(text.get(), int(length))) {
        OS_OkAlertMessage(kImportCaption, "Error importing map!");
        return false;
    }
    // Counted on the text itself: a second full tokenizing pass would cost
    // as much as reading the map.
    const int blocks = CountBlocks(text.get());
    text.reset();
    if (blocks == 0)
        return false;
    Sys_SetStatusBarRange(0, blocks);
    Sys_SetStatusBarPos(0);
    m_skippedBlocks = 0;
    m_shaderCache.clear();
    m_gameIndexForRead = BrushGameIndex(doc);

    bool result = true;
    tokens.RestartParsing();
    CString token;
    if (tokens.GetToken(token)) {
        for (;;) {
            if (!ReadEntity(tokens, doc)) {
                OS_OkAlertMessage(kImportCaption, "Error parsing entity!");
                result = false;
                break;
            }
            Sys_StepStatusBar();
            if (!tokens.GetToken(token))
                break;
        }
    }
    m_shaderCache.clear();
    if (m_skippedBlocks > 0)
        Sys_printf("Skipped %d patch and brush-primitive blocks, which the editor cannot hold.\n", m_skippedBlocks);
    return result;
}

int CQuakeMap::CountBlocks(C_Tokenizer& tokens)
{
    tokens.RestartParsing();
    int count = 0;
    CString token;
    while (tokens.GetToken(token))
        if (token == "}")
            ++count;
    return count;
}

namespace {
bool IsTokenSeparator(char c) { return c != 0 && static_cast<signed char>(c) <= 0x20; }
}  // namespace

int CQuakeMap::CountBlocks(const char* text)
{
    int count = 0;
    const char* p = text ? text : "";
    for (;;) {
        while (IsTokenSeparator(*p))
            ++p;
        if (!*p)
            return count;
        if (p[0] == '/' && p[1] == '*') {
            // The search starts at the opening '/', so "/*/" closes itself.
            const char* q = p + 1;
            while (*q && !(q[0] == '*' && q[1] == '/'))
                ++q;
            if (!*q)
                return count;
            p = q + 2;
            continue;
        }
        if (p[0] == '/' && p[1] == '/') {
            const char* newline = std::strchr(p, '\n');
            if (!newline)
                return count;
            p = newline + 1;
            continue;
        }
        if (*p == '"') {
            // A quoted token: escaped quotes and backslashes give one
            // character, line ends are left out.
            ++p;
            int kept = 0;
            char first = 0;
            while (*p && *p != '"') {
                if (*p == '\\' && (p[1] == '"' || p[1] == '\\')) {
                    first = kept++ == 0 ? p[1] : first;
                    p += 2;
                    continue;
                }
                if (*p != '\n')
                    first = kept++ == 0 ? *p : first;
                ++p;
            }
            if (*p == '"')
                ++p;
            count += kept == 1 && first == '}';
            continue;
        }
        const char* start = p;
        while (*p && !IsTokenSeparator(*p))
            ++p;
        count += p - start == 1 && *start == '}';
    }
}

int CQuakeMap::BrushGameIndex(COrvexDoc* doc) const
{
    if (CQuakeGame* game = dynamic_cast<CQuakeGame*>(doc->GamePlugin()))
        return game->GetGameIndex();
    return GetFormatGameIndex();
}

bool CQuakeMap::SkipBlock(C_Tokenizer& tokens)
{
    // The block's opening "{" has been read; nested blocks end with theirs.
    int depth = 1;
    CString token;
    while (depth > 0) {
        if (!tokens.GetToken(token))
            return false;
        if (token == "{")
            ++depth;
        else if (token == "}")
            --depth;
    }
    return true;
}

bool CQuakeMap::ReadEntity(C_Tokenizer& tokens, COrvexDoc* doc)
{
    CLinkedList<CEntKey> keys(true);
    CLinkedList<CMapObject> brushes(true);
    CString token;
    for (;;) {
        if (!tokens.GetToken(token))
            return false;
        if (token == "}")
            break;
        if (token == "{") {
            if (SkipsUnheldBlocks()) {
                CString next;
                if (!tokens.GetToken(next))
                    return false;
                if (IsUnheldBlockName(next)) {
                    if (!SkipBlock(tokens))
                        return false;
                    ++m_skippedBlocks;
                    continue;
                }
                tokens.UngetToken();
            }
            if (CQBrush* brush = ReadBrush(tokens, doc))
                brushes.AddItem(brush);
            continue;
        }
        CString value;
        if (!tokens.GetToken(value))
            return false;
        CEntKey* key = new CEntKey();
        key->SetName(token);
        key->SetDisplayName(token);
        key->SetKeyValue(value);
        keys.AddItem(key);
    }
    FinishEntity(&keys, &brushes, doc);
    return true;
}

void CQuakeMap::TakeWorldspawnKeys(CLinkedList<CEntKey>* keys, COrvexDoc* doc)
{
    // Every key of the world survives: the ones the game type defines fill
    // their properties, the others are kept as text after them.
    CQuakeGame* game = dynamic_cast<CQuakeGame*>(doc->GamePlugin());
    CLinkedList<CObjProp>* props = game ? game->WorldspawnPropertyList(doc) : nullptr;
    if (!props)
        return;
    for (CEntKey* key = keys->head; key; key = static_cast<CEntKey*>(key->next))
        if (!IsNamed(key->GetName(), "classname"))
            CQuakeUserData::SetWorldspawnKey(props, key->GetName(), key->StringForKey());
}

void CQuakeMap::FinishEntity(CLinkedList<CEntKey>* keys, CLinkedList<CMapObject>* brushes, COrvexDoc* doc)
{
    doc->ClearSelection();
    for (CMapObject* b = brushes->head; b; b = NextObject(b)) {
        doc->AssignUID(b);
        b->SetName(doc->MakeUniqueObjectName(b));
    }
    CEntKey* classKey = CEntity::FindKey(keys, "classname");
    const char* className = classKey ? classKey->StringForKey() : nullptr;
    if (!classKey) {
        // Keys without a class name make nothing; the brushes stay free.
    } else if (IsNamed(className, "worldspawn")) {
        TakeWorldspawnKeys(keys, doc);
    } else if (IsNamed(className, "func_group")) {
        CObjectGroup* group = new CObjectGroup();
        doc->AssignUID(group);
        group->SetName(doc->MakeUniqueGroupName(group));
        group->MakeList(brushes);
        doc->GetObjectGroupList()->AddItem(group);
        for (CMapObject* b = brushes->head; b; b = NextObject(b))
            b->SetGroupUID(group->GetUID());
    } else if (CMapObject* made = CEntity::MakeFromKeyList(doc, keys)) {
        doc->AssignUID(made);
        made->SetName(doc->MakeUniqueObjectName(made));
        doc->AddObjectToMap(made);
        if (CEntity* entity = dynamic_cast<CEntity*>(made))
            entity->OwnObjectList(doc, brushes);
    }
    while (CMapObject* b = brushes->head) {
        brushes->RemoveItem(b);
        doc->AddObjectToMap(b);
        b->UpdateOwnerContents(doc);
    }
}

CShader* CQuakeMap::CachedShader(const CString& key, COrvexDoc* doc, bool byDisplayName)
{
    // One lookup per distinct name, not one walk of the texture list per face.
    const auto found = m_shaderCache.find(key.str());
    if (found != m_shaderCache.end())
        return found->second;
    CShader* shader = byDisplayName ? doc->ShaderForDisplayName(key) : doc->ShaderForName(key);
    m_shaderCache.emplace(key.str(), shader);
    return shader;
}

CShader* CQuakeMap::LookupShader(const CString& lowerName, COrvexDoc* doc)
{
    return CachedShader(lowerName, doc, false);
}

void CQuakeMap::ReadFaceNumbers(C_Tokenizer& tokens, CShader* shader, int* contents, int* flags, int* value)
{
    *contents = *flags = *value = 0;
    CString token;
    bool present = false;
    if (tokens.GetToken(token)) {
        if (token != "}" && token != "(") {
            present = true;
            CString a, b;
            *contents = QuakeParseInt(token);
            if (tokens.GetToken(a))
                *flags = QuakeParseInt(a);
            if (tokens.GetToken(b))
                *value = QuakeParseInt(b);
            CString next;
            if (tokens.GetToken(next)) {
                if (next == "}" || next == "(")
                    tokens.UngetToken();
                else
                    tokens.Skip(2);
            }
        } else {
            tokens.UngetToken();
        }
    }
    if (GetFormatGameIndex() != 1) {
        // Quake 3 faces take their contents and flags from their shaders.
        *contents = *flags = *value = 0;
        return;
    }
    if (!present) {
        Quake2TextureDefaults defaults;
        if (Quake2TextureDefaultsOf(shader, &defaults)) {
            *contents = defaults.contents;
            *flags = defaults.surfaceFlags;
            *value = defaults.value;
        }
    }
    if (*contents == 0)
        *contents = 1;
}

CQBrush* CQuakeMap::ReadBrush(C_Tokenizer& tokens, COrvexDoc* doc)
{
    std::vector<CQBrush::BrushPlane_t> records;
    records.reserve(24);
    bool tooMany = false;
    CString token;
    for (;;) {
        if (!tokens.GetToken(token))
            return nullptr;
        if (token == "}")
            break;
        tokens.UngetToken();
        vec3 p[3];
        for (vec3& point : p) {
            float xyz[3];
            if (!tokens.GetToken(token))  // "("
                return nullptr;
            for (float& v : xyz) {
                if (!tokens.GetToken(token))
                    return nullptr;
                v = QuakeParseFloat(token);
            }
            if (!tokens.GetToken(token))  // ")"
                return nullptr;
            point = vec3(xyz[0], xyz[1], xyz[2]);
        }
        CString name;
        if (!tokens.GetToken(name))
            return nullptr;
        name.MakeLower();
        CShader* shader = LookupShader(name, doc);
        float numbers[5];
        for (float& v : numbers) {
            if (!tokens.GetToken(token))
                return nullptr;
            v = QuakeParseFloat(token);
        }
        int contents = 0, flags = 0, value = 0;
        if (ReadsFaceNumbers())
            ReadFaceNumbers(tokens, shader, &contents, &flags, &value);
        // Past the builder's limit the face lines are still read, so the text
        // stays in step, but the brush is refused.
        if (int(records.size()) >= kMaxFaceLines) {
            tooMany = true;
            continue;
        }
        CQBrush::BrushPlane_t record;
        record.m_plane = plane3(p[2], p[0], p[1]);
        record.m_textureName = name;
        record.m_shader = shader;
        record.m_surfaceFlags = flags;
        record.m_contents = contents;
        record.m_value = value;
        record.m_xShift = numbers[0];
        record.m_yShift = numbers[1];
        record.m_rotation = numbers[2];
        record.m_xScale = numbers[3];
        record.m_yScale = numbers[4];
        records.push_back(std::move(record));
    }
    if (tooMany || int(records.size()) < CQBrush::kMinFaces)
        return nullptr;
    CQBrush* brush = CQBrush::BrushFromPlanes(records.data(), m_gameIndexForRead, int(records.size()));
    if (!brush)
        return nullptr;
    CQBrushWeld::WeldVerts(*brush, doc, kImportWeldEpsilon, false);
    brush->BuildRenderMesh();
    brush->ComputeFacePlanes();
    for (int f = 0; f < brush->m_faceCount; ++f)
        brush->m_faces[size_t(f)].UpdateTexCoords(*brush);
    brush->UpdateRenderTexCoords();
    brush->UpdateRenderTangents();
    brush->ComputeBounds();
    Sys_StepStatusBar();
    return brush;
}
