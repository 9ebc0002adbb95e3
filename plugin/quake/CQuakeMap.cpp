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
#include "plugin/quake/CQuakeWadExport.h"
#include "plugin/quake/QuakeFacePoints.h"
#include "plugin/quake/QuakeText.h"
#include "editor/model/OrvexMap.h"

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
    doc->WriteToCompileWindow(CStringFormat("exporting '%s'...\n", path));
    // Every export builds its text in a buffer of its own.
    std::string().swap(m_out);
    m_unwritableBrushes = 0;
    m_roundedFaces = 0;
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
    if (m_roundedFaces > 0)
        Sys_printf("%d face(s) lie on planes no whole-number points define and were written with rounded "
                   "corners.\n",
                   m_roundedFaces);
    if (m_unwritableBrushes > 0)
        Sys_printf("Left out %d brush(es) that whole-number points cannot describe (too thin or not finite).\n",
                   m_unwritableBrushes);

    // The text goes beside the old map and replaces it only when complete,
    // so a full disk leaves the old map whole.
    CString reason;
    if (!MAP_ReplaceFile(path, m_out.data(), m_out.size(), &reason)) {
        OS_OkAlertMessage(kExportCaption, CStringFormat("Unable to write the map file '%s': %s", path,
                                                        reason.c_str()));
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

namespace {
// Texture numbers as the tools can read them: whole shifts and rotation,
// finite scales.
double WholeOrZero(float v) { return std::isfinite(v) && std::fabs(v) < 9.0e18f ? std::trunc(double(v)) : 0.0; }
float ScaleOrOne(float v) { return std::isfinite(v) ? v : 1.0f; }

// Two written faces on one plane facing opposite ways: a brush with no
// volume, which no compiler takes.
bool OppositeOnOnePlane(const QuakeFacePoints& a, const QuakeFacePoints& b)
{
    __int128 na[3], nb[3];
    a.Normal(na);
    b.Normal(nb);
    const __int128 cross[3] = {na[1] * nb[2] - na[2] * nb[1], na[2] * nb[0] - na[0] * nb[2],
                               na[0] * nb[1] - na[1] * nb[0]};
    const __int128 dot = na[0] * nb[0] + na[1] * nb[1] + na[2] * nb[2];
    if (cross[0] != 0 || cross[1] != 0 || cross[2] != 0 || dot >= 0)
        return false;
    // The same plane when a point of one lies on the other.
    const __int128 along = na[0] * (b.points[0][0] - a.points[0][0]) + na[1] * (b.points[0][1] - a.points[0][1]) +
                           na[2] * (b.points[0][2] - a.points[0][2]);
    return along == 0;
}
}  // namespace

void CQuakeMap::WriteBrushFaces(CQBrush* brush, bool quake2Syntax)
{
    // A face without a plane's worth of corners ends the brush.
    int faceCount = 0;
    while (faceCount < brush->m_faceCount && brush->m_faces[size_t(faceCount)].m_pointCount >= 3)
        ++faceCount;
    std::vector<QuakeFacePoints>& points = m_facePoints;
    points.resize(size_t(faceCount));
    int rounded = 0;
    for (int f = 0; f < faceCount; ++f) {
        const QuakeFacePoints::Result result = points[size_t(f)].Find(*brush, brush->m_faces[size_t(f)]);
        if (result == QuakeFacePoints::kNone) {
            ++m_unwritableBrushes;
            return;
        }
        rounded += result == QuakeFacePoints::kRounded;
    }
    if (rounded > 0) {
        // Rounding may fold a thin brush flat.
        for (int f = 0; f < faceCount; ++f)
            for (int g = f + 1; g < faceCount; ++g)
                if (OppositeOnOnePlane(points[size_t(f)], points[size_t(g)])) {
                    ++m_unwritableBrushes;
                    return;
                }
        m_roundedFaces += rounded;
    }
    m_out += "{\n";
    for (int f = 0; f < faceCount; ++f) {
        const CQBrush::BrushFace_t& face = brush->m_faces[size_t(f)];
        for (const long long* p : points[size_t(f)].points) {
            m_out += "( ";
            for (int j = 0; j < 3; ++j) {
                QuakeAppendInt(m_out, p[j]);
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
            QuakeAppendInt(m_out, (long long)WholeOrZero(whole));
        }
        for (float scale : {face.m_xScale, face.m_yScale}) {
            m_out += ' ';
            QuakeAppendFloat(m_out, ScaleOrOne(scale));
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
        CPluginGame* plugin = doc->GamePlugin();
        if (CLinkedList<CObjProp>* props = plugin ? plugin->GetWorldspawnProps(doc) : nullptr)
            for (CObjProp* p = props->head; p; p = static_cast<CObjProp*>(p->next))
                if (CEntKey* key = CEntity::FindKey(keys, p->GetName()))
                    p->SetString(key->StringForKey());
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
