#include "plugin/quake/CQuakeMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>

#include "editor/sdk/CPluginGame.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CEntKey.h"
#include "editor/model/CEntity.h"
#include "editor/model/CObjProp.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/StandInKeys.h"
#include "editor/model/CShader.h"
#include "foundation/C_Tokenizer.h"
#include "foundation/OSAlerts.h"
#include "foundation/OSFiles.h"
#include "foundation/ReplaceFile.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushPlane.h"
#include "plugin/brush/CQBrushWeld.h"
#include "plugin/brush/Quake2TextureDefaults.h"
#include "plugin/quake/CQuakeGame.h"
#include "plugin/quake/CQuakeUserData.h"
#include "plugin/quake/CQuakeWadExport.h"
#include "plugin/quake/QuakeDocumentOrder.h"
#include "plugin/quake/QuakeFacePoints.h"
#include "plugin/quake/QuakeText.h"

namespace {
constexpr const char* kImportCaption = "Error Importing";
constexpr const char* kExportCaption = "Error Exporting";
// The weld distance for brushes read from map text: only corners that are
// one point within the precision of the numbers read merge, so a face whose
// corners are distinct points of its own plane stays.
constexpr float kImportWeldEpsilon = CQBrush::kReadMergeEpsilon;

bool IsNamed(const char* a, const char* b) { return CString(a ? a : "").CompareNoCase(b) == 0; }

bool IsPatchName(const CString& token) { return IsNamed(token, "patchDef2") || IsNamed(token, "patchDef3"); }

bool IsUnheldBlockName(const CString& token)
{
    return IsPatchName(token) || IsNamed(token, "brushDef") || IsNamed(token, "brushDef3");
}

// "47 patches and 3 brush-primitive brushes", naming only the kinds there are.
std::string UnheldBlocksText(int patches, int brushPrimitives)
{
    std::string text;
    if (patches > 0)
        text = std::to_string(patches) + (patches == 1 ? " patch" : " patches");
    if (brushPrimitives > 0) {
        if (!text.empty())
            text += " and ";
        text += std::to_string(brushPrimitives) +
                (brushPrimitives == 1 ? " brush-primitive brush" : " brush-primitive brushes");
    }
    return text;
}

CMapObject* NextObject(CMapObject* o) { return static_cast<CMapObject*>(o->next); }

// The "wad" key of a compile's map: the WAD written beside it, by its whole
// path, which the Quake compilers open as it stands (a relative one some
// take from their working folder, others from the map's). A path the key
// cannot hold (";" parts the list, '"' ends the value) gives the file name,
// which the compilers that look beside the map find.
CString CompileWadKey(const char* mapPath)
{
    std::error_code error;
    const std::string wad = CQuakeWadExport::WadPathForMap(mapPath).str();
    std::string whole = std::filesystem::absolute(wad, error).lexically_normal().string();
    if (error || whole.empty())
        whole = wad;
    if (whole.find_first_of(";\"") != std::string::npos)
        return QuakeFileName(wad.c_str());
    return CString(whole.c_str());
}

// A func_group with no key but its class name: the compilers merge its
// brushes into the world, so a group of the editor says all it said. One
// with other keys (a lightmap scale, a shadow or phong setting the tools read
// from it) stays an entity owning its brushes, so the keys are written back.
bool IsBareGroup(CLinkedList<CEntKey>* keys)
{
    for (CEntKey* key = keys->head; key; key = static_cast<CEntKey*>(key->next))
        if (!IsNamed(key->GetName(), "classname"))
            return false;
    return true;
}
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
    m_forCompile = forCompile;
    BuildExportText(path, doc);
    m_forCompile = false;

    // The text goes beside the old map and replaces it only when complete,
    // so a full disk leaves the old map whole.
    std::string reason;
    if (!OS_ReplaceFile(path, m_out.data(), m_out.size(), &reason)) {
        OS_OkAlertMessage(kExportCaption, CStringFormat("Unable to write the map file '%s': %s", path,
                                                        reason.c_str()));
        return false;
    }
    return true;
}

std::vector<CString> CQuakeMap::GetCompileSideFiles(const char* path)
{
    return {CQuakeWadExport::WadPathForMap(path)};
}

void CQuakeMap::BuildExportText(const char* path, COrvexDoc* doc)
{
    // The buffer is kept from one export to the next: a big map's text is
    // larger than the blocks the allocator reuses once freed, so a new one
    // would come as fresh pages every time.
    m_out.clear();
    m_unwritableBrushes = 0;
    m_roundedFaces = 0;
    // One walk over the objects counts them, tables their UIDs and sizes
    // the text.
    const size_t faces = BuildUIDTable(doc);
    // Room for face lines of decimal points (a free turn writes some 17
    // digits a number): pages reserved and never written cost nothing, where
    // growing the text copies it onto fresh pages.
    m_out.reserve(faces * 224 + m_uidTable.size() * 32 + 4096);
    Sys_SetStatusBarRange(0, int(m_uidTable.size()));
    Sys_SetStatusBarPos(0);
    const CString wadKey = m_forCompile ? CompileWadKey(path)
                                        : "id1/maps/" + QuakeReplaceExtension(QuakeFileName(path), "wad");
    WriteWorldspawn(wadKey, doc);
    for (const UIDEntry& e : m_uidTable)
        if (CEntity* entity = dynamic_cast<CEntity*>(e.object)) {
            WriteEntity(entity, doc);
            Sys_StepStatusBar();
        }
    m_uidTable.clear();
    if (m_unwritableBrushes > 0)
        Sys_printf("Left out %d brush(es) that no face lines can describe (too thin or not finite).\n",
                   m_unwritableBrushes);
}

bool CQuakeMap::ExportWad(const char* mapPath, COrvexDoc* doc)
{
    CQuakeWadExport wad([doc](const char* text) { doc->WriteToCompileWindow(text); });
    // Later frames of animations are in no texture list: they come from the
    // game's archives, in their order, as the list takes the first of a name.
    if (CQuakeGame* game = dynamic_cast<CQuakeGame*>(doc->GamePlugin()))
        wad.SetStoredTextures([game](const CString& name, std::vector<unsigned char>* bytes) {
            return game->StoredMiptexOf(name, bytes);
        });
    if (!wad.Begin(mapPath))
        return false;
    // The texture file's lumps in the order the map's text names them.
    for (CMapObject* o : QuakeObjectsInDocumentOrder(doc))
        if (CQBrush* brush = dynamic_cast<CQBrush*>(o))
            for (int f = 0; f < brush->m_faceCount; ++f)
                wad.AddFace(brush->m_faces[size_t(f)].m_textureName, brush->m_faces[size_t(f)].m_shader);
    return wad.Finish();
}

size_t CQuakeMap::BuildUIDTable(COrvexDoc* doc)
{
    // The export writes the objects in the document's order, which is the
    // order of their UIDs, and finds owned brushes by UID in the same table
    // instead of by a walk of the whole map for every owned UID.
    m_uidTable.clear();
    size_t faces = 0;
    for (CMapObject* o : QuakeObjectsInDocumentOrder(doc)) {
        m_uidTable.push_back({o->GetUID(), o});
        if (CQBrush* brush = dynamic_cast<CQBrush*>(o))
            faces += size_t(brush->m_faceCount);
    }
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

namespace {
// The document's own "wad" value, or null when it has none.
const char* WorldspawnWad(COrvexDoc* doc)
{
    CPluginGame* plugin = doc->GamePlugin();
    CLinkedList<CObjProp>* props = plugin ? plugin->GetWorldspawnProps(doc) : nullptr;
    for (CObjProp* p = props ? props->head : nullptr; p; p = static_cast<CObjProp*>(p->next))
        if (IsNamed(p->GetName(), "wad")) {
            const char* value = p->GetString();
            return value && value[0] ? value : nullptr;
        }
    return nullptr;
}
}  // namespace

void CQuakeMap::WriteWorldspawn(const char* wadKey, COrvexDoc* doc)
{
    m_out += "{\n";
    WriteKeyLine("classname", "worldspawn");
    CQuakeGame* game = dynamic_cast<CQuakeGame*>(doc->GamePlugin());
    const int gameIndex = game ? game->GetGameIndex() : GetFormatGameIndex();
    // A plain export keeps the map's own texture files; a compile export
    // names the one it has just written.
    const char* ownWad = m_forCompile ? nullptr : WorldspawnWad(doc);
    if (gameIndex == 0) {
        CString wad = ownWad ? ownWad : wadKey;
        wad.Replace('"', '\'');
        WriteKeyLine("wad", wad);
    }
    if (CPluginGame* plugin = doc->GamePlugin())
        if (CLinkedList<CObjProp>* props = plugin->GetWorldspawnProps(doc))
            for (CObjProp* p = props->head; p; p = static_cast<CObjProp*>(p->next)) {
                const char* value = p->GetString();
                if (!value || !value[0])
                    continue;
                // Quake's texture file was written first.
                if (gameIndex == 0 && IsNamed(p->GetName(), "wad"))
                    continue;
                // A double-quote character would end the value early and
                // break the file for every reader.
                CString text = value;
                text.Replace('"', '\'');
                WriteKeyLine(p->GetName(), text);
            }
    for (const UIDEntry& e : m_uidTable)
        if (e.object->GetOwnerUID() == -1)
            if (CQBrush* brush = dynamic_cast<CQBrush*>(e.object)) {
                WriteBrush(brush, doc);
                Sys_StepStatusBar();
            }
    m_out += "}\n";
}

void CQuakeMap::WriteEntity(CEntity* entity, COrvexDoc* doc)
{
    m_out += "{\n";
    WriteKeyLine("classname", entity->GetClassname());
    int count = 0;
    const int* uids = entity->GetOwnedObjectUIDs(&count);
    const bool ownsNothing = count == 0 || !uids;
    // An entity that owns brushes writes the origin it was read with as a
    // key; one that owns nothing writes its position after its keys.
    CObjProp* originKey = entity->OriginKey();
    for (CObjProp* p = entity->GetKeys()->head; p; p = static_cast<CObjProp*>(p->next)) {
        const char* value = p->GetString();
        if (!value || !value[0] || (ownsNothing && p == originKey))
            continue;
        CString text = value;
        text.Replace('"', '\'');
        WriteKeyLine(p->GetName(), text);
    }
    if (ownsNothing) {
        CString text = entity->PointOriginText();
        text.Replace('"', '\'');
        WriteKeyLine("origin", text);
    } else {
        for (int i = 0; i < count; ++i) {
            if (CQBrush* brush = dynamic_cast<CQBrush*>(ObjectForUID(uids[i])))
                WriteBrush(brush, doc);
            Sys_StepStatusBar();
        }
    }
    m_out += "}\n";
}

void CQuakeMap::WriteBrush(CQBrush* brush, COrvexDoc*) { WriteBrushFaces(brush, FaceSyntax::kQuake); }

namespace {
// Texture numbers as the tools can read them: whole shifts and rotation,
// finite scales.
double WholeOrZero(float v) { return std::isfinite(v) && std::fabs(v) < 9.0e18f ? std::trunc(double(v)) : 0.0; }
float ScaleOrOne(float v) { return std::isfinite(v) ? v : 1.0f; }

}  // namespace

void CQuakeMap::WriteBrushFaces(CQBrush* brush, FaceSyntax syntax)
{
    const bool quake2Syntax = syntax == FaceSyntax::kQuake2;
    const bool quake3Syntax = syntax == FaceSyntax::kQuake3;
    // A face without a plane's worth of corners ends the brush.
    int faceCount = 0;
    while (faceCount < brush->m_faceCount && brush->m_faces[size_t(faceCount)].m_pointCount >= 3)
        ++faceCount;
    std::vector<QuakeFacePoints>& points = m_facePoints;
    std::vector<int>& written = m_writtenFaces;
    points.resize(size_t(faceCount));
    written.clear();
    for (int f = 0; f < faceCount; ++f) {
        const QuakeFacePoints::Result result = points[size_t(f)].Find(*brush, brush->m_faces[size_t(f)]);
        if (result == QuakeFacePoints::kNone) {
            ++m_unwritableBrushes;
            return;
        }
        // A face of no area bounds nothing; its plane would be none.
        if (result == QuakeFacePoints::kNoArea)
            continue;
        written.push_back(f);
    }
    if (int(written.size()) < CQBrush::kMinFaces) {
        ++m_unwritableBrushes;
        return;
    }
    m_out += "{\n";
    for (int f : written) {
        const CQBrush::BrushFace_t& face = brush->m_faces[size_t(f)];
        const QuakeFacePoints& found = points[size_t(f)];
        for (int i = 0; i < 3; ++i) {
            m_out += "( ";
            for (int j = 0; j < 3; ++j) {
                if (found.decimals)
                    QuakeAppendShortest(m_out, found.decimalPoints[i][j]);
                else
                    QuakeAppendInt(m_out, found.points[i][j]);
                m_out += ' ';
            }
            m_out += ") ";
        }
        // A face line needs a name to be read back: a face without one is
        // written with the name the game gives a missing texture.
        CString name = face.m_textureName.IsEmpty() ? CString(CQBrush::MissingTextureName(brush->m_gameKind))
                                                     : face.m_textureName;
        if (quake2Syntax)
            name.MakeLower();
        else
            name.MakeUpper();
        m_out += name.str();
        if (quake3Syntax) {
            // As held: the face line's own text where the face still holds
            // it, else the shortest that gives the float back.
            using Face = CQBrush::BrushFace_t;
            for (Face::AlignmentNumber which : {Face::kXShiftNumber, Face::kYShiftNumber, Face::kRotationNumber,
                                                Face::kXScaleNumber, Face::kYScaleNumber}) {
                m_out += ' ';
                const bool scale = which == Face::kXScaleNumber || which == Face::kYScaleNumber;
                double held = 0;
                if (face.HeldAlignment(which, &held))
                    QuakeAppendShortest(m_out, held);
                else  // a shift or rotation that is not finite is written as 0
                    QuakeAppendShortest(m_out, scale ? ScaleOrOne(face.AlignmentFloat(which))
                                                     : face.AlignmentFloat(which));
            }
        } else {
            for (float whole : {face.m_xShift, face.m_yShift, face.m_rotation}) {
                m_out += ' ';
                QuakeAppendInt(m_out, (long long)WholeOrZero(whole));
            }
            // Scales as read: the tools make a texture info of every distinct
            // scale, so six digits would merge some that the map keeps apart.
            using Face = CQBrush::BrushFace_t;
            for (Face::AlignmentNumber which : {Face::kXScaleNumber, Face::kYScaleNumber}) {
                m_out += ' ';
                double held = 0;
                if (face.HeldAlignment(which, &held))
                    QuakeAppendShortest(m_out, held);
                else
                    QuakeAppendShortest(m_out, ScaleOrOne(face.AlignmentFloat(which)));
            }
        }
        if (quake2Syntax || quake3Syntax) {
            // Solid alone is what the Quake 2 tools assume when nothing is
            // written; Quake 3 writes what the face holds.
            int contents = quake2Syntax && face.m_contents == 1 ? 0 : face.m_contents;
            bool written = true;
            if (quake2Syntax) {
                // A face that still holds what its face line gave writes
                // the line's numbers as given, and none where it gave none:
                // the compiler then takes the texture's own.
                const CQBrush::BrushFace_t::LineNumbers_t& given = face.m_lineNumbers;
                const bool contentsHeld = given.m_valid && face.m_contents == given.m_heldContents;
                if (contentsHeld && given.m_given)
                    contents = given.m_contents;
                written = !(contentsHeld && !given.m_given && face.m_surfaceFlags == given.m_heldFlags &&
                            face.m_value == given.m_heldValue);
            }
            if (written)
                for (int number : {contents, face.m_surfaceFlags, face.m_value}) {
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

namespace {
bool IsBlankOrSeparator(char c) { return static_cast<signed char>(c) <= 0x20; }

int LineAt(const char* text, const char* at)
{
    int line = 1;
    for (const char* p = text; p < at; ++p)
        line += *p == '\n';
    return line;
}
}  // namespace

void CQuakeMap::LineReport::Add(int line)
{
    if (count < kLines)
        lines[count] = line;
    ++count;
}

void CQuakeMap::LineReport::Print(const char* what) const
{
    if (count == 0)
        return;
    std::string text;
    for (int i = 0; i < count && i < kLines; ++i) {
        if (i > 0)
            text += i + 1 == count ? " and " : ", ";
        QuakeAppendInt(text, lines[i]);
    }
    if (count > kLines)
        text += " and others";
    Sys_printf("%s %d %s, at line%s %s.\n", count == 1 ? "There was" : "There were", count, what,
               count == 1 ? "" : "s", text.c_str());
}

bool CQuakeMap::Import(const char* path, COrvexDoc* doc)
{
    std::unique_ptr<char[]> text;
    size_t length = 0;
    if (!doc || !ReadAll(path, &text, &length))
        return false;
    if (length == 0)
        return false;
    // The tokenizer reads the text where it lies: a big map is not held twice.
    C_Tokenizer tokens;
    const char* const script = text.get();
    tokens.AdoptScript(std::move(text), int(length));
    // The tokenizer ends at a NUL byte and inside a comment that never
    // closes; either is damage, never the end of the map. Counted on the
    // text itself: a second full tokenizing pass would cost as much as
    // reading the map.
    const char* unclosed = nullptr;
    const int blocks = ScanBlocks(script, &unclosed);
    const char* nul = static_cast<const char*>(std::memchr(script, 0, length));
    CString damage;
    if (nul && (!unclosed || nul < unclosed))
        damage = CStringFormat("The map text is damaged at line %d: it holds a NUL byte", LineAt(script, nul));
    else if (unclosed)
        damage = CStringFormat("The map text is damaged at line %d: a \"/*\" comment is never closed",
                               LineAt(script, unclosed));
    if (blocks == 0 && damage.IsEmpty())
        return false;
    Sys_SetStatusBarRange(0, blocks);
    Sys_SetStatusBarPos(0);
    m_skippedBlocks = 0;
    m_skippedPatches = 0;
    m_importNotice.Empty();
    m_entitiesRead = 0;
    m_droppedBrushes = m_noPlaneFaces = m_clampedNumbers = m_mergedFaces = m_movedCorners = LineReport();
    m_damagedBrushes = m_damagedOrigins = m_extraFaceNumbers = LineReport();
    m_cutShortLine = m_cutShortEntityLine = m_cutShortBrushLine = m_cutShortEntity = 0;
    m_shaderCache.clear();
    m_gameIndexForRead = BrushGameIndex(doc);

    tokens.RestartParsing();
    CString token;
    if (tokens.GetToken(token)) {
        for (;;) {
            // A text that ends inside an entity keeps what was read of it;
            // the notice says where the text ended.
            if (!ReadEntity(tokens, doc))
                break;
            ++m_entitiesRead;
            Sys_StepStatusBar();
            if (!tokens.GetToken(token))
                break;
        }
    }
    m_shaderCache.clear();
    if (m_cutShortLine > 0) {
        // The line of the last text the file holds.
        const char* last = script + length;
        while (last > script && (IsBlankOrSeparator(last[-1])))
            --last;
        m_cutShortLine = LineAt(script, last > script ? last - 1 : script);
    }
    CString textEnd;
    if (!damage.IsEmpty()) {
        // The text ends at the damage: what was read before it opens, and
        // the notice says where and why the text ended.
        textEnd = CStringFormat("%s. The %d entities before it were read; what was read is open.", damage.c_str(),
                                m_entitiesRead);
        m_cutShortLine = 0;
        Sys_printf("%s\n", textEnd.c_str());
    }
    if (m_skippedBlocks > 0) {
        const std::string what = UnheldBlocksText(m_skippedPatches, m_skippedBlocks - m_skippedPatches);
        Sys_printf("Skipped %s, which the editor cannot hold.\n", what.c_str());
        // Said where the user looks: an export or compile over the file
        // writes it without them.
        m_importNotice = CStringFormat("%s holds %s, which the editor cannot hold: %s left out. An export or a "
                                       "compile over that file loses %s.",
                                       path, what.c_str(), m_skippedBlocks == 1 ? "it was" : "they were",
                                       m_skippedBlocks == 1 ? "it" : "them");
    }
    AddDamageNotice(path, textEnd);
    m_noPlaneFaces.Print("face line(s) left out whose three points lie on one line");
    m_clampedNumbers.Print("texture number(s) clamped that were not finite or out of range");
    m_droppedBrushes.Print("brush(es) dropped that make no closed solid or hold bad numbers");
    m_mergedFaces.Print("brush(es) that lost a face narrower than the 0.01-unit vertex merge");
    m_movedCorners.Print("brush(es) whose corners the 0.01-unit vertex merge moved off their face lines' planes");
    m_damagedBrushes.Print("brush(es) left out for a number that is not one, not finite or beyond any world");
    m_extraFaceNumbers.Print("face line(s) with three numbers after the scales (the Quake 2 form), read past");
    m_damagedOrigins.Print("\"origin\" key(s) kept as read that are not three numbers");
    return true;
}

void CQuakeMap::AddDamageNotice(const char* path, const CString& textEnd)
{
    std::string cutShort = textEnd.str();
    if (m_cutShortLine > 0) {
        cutShort = "The text ends early, at line " + std::to_string(m_cutShortLine) + ", inside ";
        if (m_cutShortBrushLine > 0)
            cutShort += "the brush at line " + std::to_string(m_cutShortBrushLine) + " of ";
        cutShort += "entity " + std::to_string(m_cutShortEntity) + " (line " + std::to_string(m_cutShortEntityLine) +
                    "): the file is cut short. What was read before that point is open";
        cutShort += m_cutShortBrushLine > 0 ? "; the unfinished brush was left out." : ".";
        Sys_printf("%s\n", cutShort.c_str());
    }
    // Each kind of number the import refused or changed, and each kind of
    // thing it left out, is counted.
    std::vector<std::string> parts;
    auto count = [](int n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    if (m_damagedBrushes.count > 0)
        parts.push_back(count(m_damagedBrushes.count, "brush was", "brushes were") +
                        " left out for a number that is not one or not finite, or a point beyond any world");
    if (m_droppedBrushes.count > 0)
        parts.push_back(count(m_droppedBrushes.count, "brush was", "brushes were") +
                        " left out for making no closed solid");
    if (m_noPlaneFaces.count > 0)
        parts.push_back(count(m_noPlaneFaces.count, "face line was", "face lines were") +
                        " left out whose three points lie on one line");
    if (m_clampedNumbers.count > 0)
        parts.push_back(count(m_clampedNumbers.count, "texture number was", "texture numbers were") +
                        " changed to the nearest the editor holds (1000000 or -1000000)");
    if (m_extraFaceNumbers.count > 0)
        parts.push_back(count(m_extraFaceNumbers.count, "face line holds", "face lines hold") +
                        " three numbers after the scales, as Quake 2 writes them: they were read past, as the "
                        "compilers read them, and are not written back");
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? ", and " : ", ") + parts[i];
    if (m_damagedOrigins.count > 0) {
        if (!text.empty())
            text += ", and ";
        text += std::to_string(m_damagedOrigins.count) +
                (m_damagedOrigins.count == 1 ? " \"origin\" that is" : " \"origin\" keys that are") +
                " not three numbers " + (m_damagedOrigins.count == 1 ? "was" : "were") +
                " kept as read (it does not move or turn with its entity)";
    }
    if (!text.empty())
        text = CStringFormat("%s: %s. The console names each line.", path, text.c_str()).str();
    if (!cutShort.empty())
        text = CStringFormat("%s: %s", path, cutShort.c_str()).str() + (text.empty() ? "" : " " + text);
    if (text.empty())
        return;
    m_importNotice = m_importNotice.IsEmpty() ? CString(text.c_str()) : CString(m_importNotice + " " + text.c_str());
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

int CQuakeMap::CountBlocks(const char* text) { return ScanBlocks(text, nullptr); }

int CQuakeMap::ScanBlocks(const char* text, const char** unclosedComment)
{
    if (unclosedComment)
        *unclosedComment = nullptr;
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
            if (!*q) {
                if (unclosedComment)
                    *unclosedComment = p;
                return count;
            }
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

void CQuakeMap::CountUnheldBlocks(const char* text, size_t length, int* patches, int* brushPrimitives)
{
    *patches = *brushPrimitives = 0;
    C_Tokenizer tokens;
    if (!text || length == 0 || length > 0x7ffffffeU || !tokens.InitParsing(text, int(length)))
        return;
    // Only a block inside an entity is a brush or a patch.
    int depth = 0;
    CString token, next;
    while (tokens.GetToken(token)) {
        if (token == "}") {
            depth -= depth > 0;
            continue;
        }
        if (token != "{")
            continue;
        if (depth != 1) {
            ++depth;
            continue;
        }
        if (!tokens.GetToken(next))
            return;
        if (!IsUnheldBlockName(next)) {
            tokens.UngetToken();
            ++depth;
            continue;
        }
        ++*(IsPatchName(next) ? patches : brushPrimitives);
        if (!SkipBlock(tokens))
            return;
    }
}

CString CQuakeMap::WhatExportLoses(const char* path)
{
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return CString();
    std::string text;
    char buffer[1 << 16];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    std::fclose(file);
    int patches = 0, brushPrimitives = 0;
    CountUnheldBlocks(text.data(), text.size(), &patches, &brushPrimitives);
    if (patches + brushPrimitives == 0)
        return CString();
    return CStringFormat("It holds %s, which the editor cannot hold: the export loses %s.",
                         UnheldBlocksText(patches, brushPrimitives).c_str(),
                         patches + brushPrimitives == 1 ? "it" : "them");
}

bool CQuakeMap::ReadEntity(C_Tokenizer& tokens, COrvexDoc* doc)
{
    // The entity's "{" has just been read: its line names the entity.
    const int entityLine = tokens.GetLine();
    CLinkedList<CEntKey> keys(true);
    CLinkedList<CMapObject> brushes(true);
    // The text ends inside the entity: what was read of it is kept, and
    // where the text ended is said.
    auto cutShort = [&]() {
        m_cutShortLine = tokens.GetLine();
        m_cutShortEntityLine = entityLine;
        m_cutShortEntity = m_entitiesRead;
        FinishEntity(&keys, &brushes, doc, entityLine);
        return false;
    };
    CString token;
    for (;;) {
        if (!tokens.GetToken(token))
            return cutShort();
        if (token == "}")
            break;
        if (token == "{") {
            // The brush is named by the line of its "{", before any look ahead.
            m_blockLine = tokens.GetLine();
            if (SkipsUnheldBlocks()) {
                CString next;
                if (!tokens.GetToken(next))
                    return cutShort();
                if (IsUnheldBlockName(next)) {
                    if (!SkipBlock(tokens))
                        return cutShort();
                    ++m_skippedBlocks;
                    m_skippedPatches += IsPatchName(next);
                    continue;
                }
                tokens.UngetToken();
            }
            if (CQBrush* brush = ReadBrush(tokens, doc))
                brushes.AddItem(brush);
            if (m_cutShortBrushLine > 0)
                return cutShort();
            continue;
        }
        CString value;
        if (!tokens.GetToken(value))
            return cutShort();
        CEntKey* key = new CEntKey();
        key->SetName(token);
        key->SetDisplayName(token);
        key->SetKeyValue(value);
        keys.AddItem(key);
    }
    FinishEntity(&keys, &brushes, doc, entityLine);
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
    CQuakeUserData::KeySetter setter(props);
    CLinkedList<CObjProp> given(true);
    for (CEntKey* key = keys->head; key; key = static_cast<CEntKey*>(key->next))
        if (!IsNamed(key->GetName(), "classname")) {
            setter.Set(key->GetName(), key->StringForKey());
            CObjProp* p = new CObjProp();
            p->SetName(key->GetName());
            p->SetString(key->StringForKey());
            given.AddItem(p);
        }
    // A key the world gives under another name keeps no default beside it.
    for (CObjProp* p = props->head; p; p = static_cast<CObjProp*>(p->next))
        if (!CObjProp::FindProp(&given, p->GetName()) && KeyGivenAnotherWay(&given, p->GetName()))
            p->SetString("");
}

void CQuakeMap::FinishEntity(CLinkedList<CEntKey>* keys, CLinkedList<CMapObject>* brushes, COrvexDoc* doc,
                             int entityLine)
{
    doc->ClearSelection();
    for (CMapObject* b = brushes->head; b; b = NextObject(b)) {
        doc->AssignUID(b);
        b->SetName(doc->MakeUniqueObjectName(b));
    }
    CEntKey* classKey = CEntity::FindKey(keys, "classname");
    const char* className = classKey ? classKey->StringForKey() : nullptr;
    if (!classKey) {
        // Keys without a class name make nothing; the brushes stay free, in
        // the world. Numbered as the compilers number the file's entities.
        int brushCount = 0, keyCount = 0;
        for (CMapObject* b = brushes->head; b; b = NextObject(b))
            ++brushCount;
        for (CEntKey* k = keys->head; k; k = static_cast<CEntKey*>(k->next))
            ++keyCount;
        if (brushCount == 0)
            Sys_printf("Entity %d at line %d has no \"classname\" and no brushes: it was left out with its %d "
                       "key(s).\n",
                       m_entitiesRead, entityLine, keyCount);
        else
            Sys_printf("Entity %d at line %d has no \"classname\": its %d brush(es) were added to the world "
                       "(worldspawn) and its %d key(s) were left out.\n",
                       m_entitiesRead, entityLine, brushCount, keyCount);
    } else if (IsNamed(className, "worldspawn")) {
        TakeWorldspawnKeys(keys, doc);
    } else if (IsNamed(className, "func_group") && IsBareGroup(keys)) {
        // A group whose brushes were all left out (patches, brush-primitive
        // brushes) would be an empty group in the tree.
        if (!brushes->head)
            return;
        CObjectGroup* group = new CObjectGroup();
        doc->AssignUID(group);
        group->SetName(doc->MakeUniqueGroupName(group));
        group->MakeList(brushes);
        doc->GetObjectGroupList()->AddItem(group);
        for (CMapObject* b = brushes->head; b; b = NextObject(b))
            b->SetGroupUID(group->GetUID());
    } else if (CMapObject* made = (CheckOriginKey(keys, entityLine), CEntity::MakeFromKeyList(doc, keys))) {
        doc->AssignUID(made);
        made->SetName(doc->MakeUniqueObjectName(made));
        doc->AddObjectToMap(made);
        // Told about their owner now, before they are in the document, the
        // brushes would seem free and be repainted; they are told below.
        if (CEntity* entity = dynamic_cast<CEntity*>(made))
            entity->OwnObjectList(nullptr, brushes);
    }
    while (CMapObject* b = brushes->head) {
        brushes->RemoveItem(b);
        doc->AddObjectToMap(b);
        // An owned brush takes what its owner gives; a free one keeps what
        // its face lines say, for an import never changes a face's texture.
        if (b->GetOwnerUID() != -1)
            b->UpdateOwnerContents(doc);
    }
}

CShader* CQuakeMap::CachedShader(const CString& key, COrvexDoc* doc, bool byDisplayName)
{
    // One lookup per distinct name, not one walk of the texture list per face;
    // a display name is kept apart from a whole name of the same text.
    const std::string cacheKey = (byDisplayName ? "d:" : "n:") + key.str();
    const auto found = m_shaderCache.find(cacheKey);
    if (found != m_shaderCache.end())
        return found->second;
    CShader* shader = byDisplayName ? doc->ShaderForDisplayName(key) : doc->ShaderForName(key);
    m_shaderCache.emplace(cacheKey, shader);
    return shader;
}

CShader* CQuakeMap::LookupShader(const CString& lowerName, COrvexDoc* doc)
{
    return CachedShader(lowerName, doc, false);
}

namespace {
// Damaged text as the console shows it: whole unless very long.
std::string ShownText(const CString& text)
{
    constexpr int kShown = 40;
    if (text.GetLength() <= kShown)
        return text.str();
    return text.str().substr(0, kShown) + "... (" + std::to_string(text.GetLength()) + " characters)";
}
}  // namespace

void CQuakeMap::NoteDamagedNumber(const CString& token, bool isNumber, int line, DamagedNumber* damage)
{
    if (isNumber || damage->found)
        return;
    damage->found = true;
    damage->line = line;
    damage->text = token;
}

void CQuakeMap::NoteNumber(const CString& token, bool isNumber, double value, double limit, int line,
                           DamagedNumber* damage)
{
    if (damage->found)
        return;
    const char* fault = nullptr;
    if (!isNumber)
        // Digits past what any double holds ("1e999", 400 digits) are what
        // "inf" is to the compilers: a number, but not a finite one.
        fault = QuakeIsOverflowingNumber(token) ? "is not a finite number" : "is not a number";
    else if (!std::isfinite(value))
        fault = "is not a finite number";
    else if (limit > 0 && !(std::fabs(value) <= limit))
        fault = "lies beyond any world (10000000 units)";
    if (!fault)
        return;
    NoteDamagedNumber(token, false, line, damage);
    damage->fault = fault;
}

bool CQuakeMap::SkipExtraFaceNumbers(C_Tokenizer& tokens, int faceLine, DamagedNumber* damage)
{
    CString token;
    if (!tokens.GetToken(token))
        return false;
    tokens.UngetToken();
    if (token == "}" || token == "(")
        return false;
    // Read as a Quake 2 face line's contents, flags and value, and dropped:
    // the Quake compilers read them past the same way.
    int contents = 0, flags = 0, value = 0;
    ReadFaceNumbers(tokens, nullptr, &contents, &flags, &value, faceLine, damage);
    return true;
}

CQBrush* CQuakeMap::BrushCutShort(int brushLine)
{
    m_cutShortBrushLine = brushLine;
    return nullptr;
}

void CQuakeMap::ReportDamagedBrush(const DamagedNumber& damage, int brushLine)
{
    m_damagedBrushes.Add(brushLine);
    // Each is named while that says something; a map damaged throughout
    // gets the count.
    constexpr int kNamed = 50;
    if (m_damagedBrushes.count <= kNamed)
        Sys_printf("Line %d: \"%s\" %s: the brush at line %d was left out.\n", damage.line,
                   ShownText(damage.text).c_str(), damage.fault, brushLine);
}

void CQuakeMap::CheckOriginKey(CLinkedList<CEntKey>* keys, int entityLine)
{
    CEntKey* origin = CEntity::FindKey(keys, "origin");
    if (!origin || CEntity::IsPointText(origin->StringForKey()))
        return;
    // The entity keeps the text as read; what the editor makes of it (the
    // numbers it starts with, unread ones 0) is said, as its brushes move
    // and turn without it.
    m_damagedOrigins.Add(entityLine);
    constexpr int kNamed = 50;
    // "inf", "nan" and numbers beyond a float's reach are numbers no map
    // can place, said as such.
    const bool outOfRange = CEntity::IsPointTextOutOfRange(origin->StringForKey());
    if (m_damagedOrigins.count <= kNamed)
        Sys_printf("Entity %d at line %d: its \"origin\" \"%s\" is not three numbers%s: it is kept as read, and "
                   "it does not move or turn with the entity.\n",
                   m_entitiesRead, entityLine, ShownText(CString(origin->StringForKey())).c_str(),
                   outOfRange ? " that a map can place" : "");
}

bool CQuakeMap::ReadFaceNumbers(C_Tokenizer& tokens, CShader* shader, int* contents, int* flags, int* value,
                                int faceLine, DamagedNumber* damage, int* givenContents)
{
    *contents = *flags = *value = 0;
    CString token;
    bool present = false;
    if (tokens.GetToken(token)) {
        if (token != "}" && token != "(") {
            present = true;
            CString a, b;
            NoteDamagedNumber(token, QuakeReadInteger(token, contents), faceLine, damage);
            if (tokens.GetToken(a))
                NoteDamagedNumber(a, QuakeReadInteger(a, flags), faceLine, damage);
            if (tokens.GetToken(b))
                NoteDamagedNumber(b, QuakeReadInteger(b, value), faceLine, damage);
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
    if (givenContents)
        *givenContents = *contents;
    if (GetFormatGameIndex() != 1) {
        // Quake 3 keeps the numbers as the face line gave them (none: 0 0 0):
        // the shaders give most of them, but not the detail bit, which keeps
        // a brush out of the visibility tree.
        return present;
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
    return present;
}

namespace {
// Coordinates of plane points beyond this lie outside any world the tools
// build; texture numbers beyond kMaxTextureNumber mean nothing either.
constexpr double kMaxPointCoordinate = 1.0e7;
constexpr float kMaxTextureNumber = 1.0e6f;
// A corner farther than this (and the rounding its coordinates carry) from
// the plane of its face line was moved there by the vertex merge.
constexpr double kCornerOnGivenPlane = 0.001;

// The face line's plane through its points in the order the tools take them
// (the third, the first, the second), in double precision; false when the
// points lie on one line and give no plane.
bool PlaneOfPoints(const double p[3][3], plane3* out)
{
    const double* a = p[2];
    const double u[3] = {p[1][0] - a[0], p[1][1] - a[1], p[1][2] - a[2]};
    const double v[3] = {p[0][0] - a[0], p[0][1] - a[1], p[0][2] - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Collinear within what single floats can tell apart.
    if (!(length > 1e-6 * lu * lv) || !std::isfinite(length))
        return false;
    const double nx = n[0] / length, ny = n[1] / length, nz = n[2] / length;
    *out = plane3(float(nx), float(ny), float(nz), float(nx * a[0] + ny * a[1] + nz * a[2]));
    return true;
}

// The face line's points as the text gave them, decimals included, which
// the export writes back.
CQBrush::BrushFace_t::LinePoints_t LinePointsOf(const double p[3][3])
{
    CQBrush::BrushFace_t::LinePoints_t line;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double v = p[i][j];
            if (!(std::fabs(v) <= kMaxPointCoordinate))
                return CQBrush::BrushFace_t::LinePoints_t();
            line.m_points[i][j] = v;
            line.m_decimals = line.m_decimals || v != std::floor(v);
        }
    line.m_valid = true;
    return line;
}

bool SamePlane(const plane3& a, const plane3& b) { return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d; }

// A texture number the tools can read back, judged as the float the face
// holds; counts what it changes.
double TextureNumber(double v, float fallback, int* clamped)
{
    if (!(std::fabs(v) <= std::numeric_limits<float>::max())) {
        ++*clamped;
        return fallback;
    }
    if (std::fabs(float(v)) > kMaxTextureNumber) {
        ++*clamped;
        return std::copysign(double(kMaxTextureNumber), v);
    }
    return v;
}

// Six times the brush's volume, measured from its first vertex; positions
// come from the vertex array unless given.
double SixVolume(const CQBrush& brush, const std::vector<int>* remap = nullptr, const vec3* positions = nullptr)
{
    if (brush.m_vertexCount == 0)
        return 0;
    const vec3 ref = brush.m_vertices[0];
    auto at = [&](int index) -> vec3 {
        return positions ? positions[(*remap)[size_t(index)]] : brush.m_vertices[size_t(index)];
    };
    double sum = 0;
    for (int f = 0; f < brush.m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = brush.m_faces[size_t(f)];
        if (face.m_pointCount < 3)
            continue;
        const vec3 a = at(face.m_points[0].m_vertex) - ref;
        for (int i = 1; i + 1 < face.m_pointCount; ++i) {
            const vec3 b = at(face.m_points[size_t(i)].m_vertex) - ref;
            const vec3 c = at(face.m_points[size_t(i + 1)].m_vertex) - ref;
            sum += double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                   double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                   double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
        }
    }
    return sum;
}

// Whether welding at eps leaves the brush a solid: at least four faces of
// three corners or more, and at least half its volume. The weld itself
// cannot be undone, so its result is worked out here first.
bool WeldKeepsTheSolid(const CQBrush& brush, float eps)
{
    static vec3 pool[CQBrush::kMaxVertices];
    std::vector<int> remap(size_t(brush.m_vertexCount));
    int count = 0;
    for (int i = 0; i < brush.m_vertexCount; ++i) {
        remap[size_t(i)] = CQBrush::FindOrAddVertex(count, brush.m_vertices[size_t(i)], pool, eps);
        if (remap[size_t(i)] < 0)
            return false;
    }
    int faces = 0;
    for (int f = 0; f < brush.m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = brush.m_faces[size_t(f)];
        int corners = 0;
        for (int c = 0; c < face.m_pointCount; ++c)
            corners += remap[size_t(face.m_points[size_t(c)].m_vertex)] !=
                       remap[size_t(face.m_points[size_t((c + 1) % face.m_pointCount)].m_vertex)];
        faces += corners >= 3;
    }
    const double before = SixVolume(brush);
    return faces >= CQBrush::kMinFaces && before != 0 && SixVolume(brush, &remap, pool) / before >= 0.5;
}

// Whether any two vertices lie within eps of each other on every axis.
bool HasCloseVertices(const CQBrush& brush, float eps)
{
    for (int i = 0; i < brush.m_vertexCount; ++i) {
        const vec3& a = brush.m_vertices[size_t(i)];
        for (int j = i + 1; j < brush.m_vertexCount; ++j) {
            const vec3& b = brush.m_vertices[size_t(j)];
            if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
                return true;
        }
    }
    return false;
}
}  // namespace

bool CQuakeMap::CornersMovedOffGivenPlanes(const CQBrush& brush, const std::vector<plane3>& given)
{
    for (int f = 0; f < brush.m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = brush.m_faces[size_t(f)];
        const plane3& p = given[size_t(f)];
        for (int c = 0; c < face.m_pointCount; ++c) {
            const vec3& v = brush.m_vertices[size_t(face.m_points[size_t(c)].m_vertex)];
            // Corners cut from planes carry the rounding of single floats.
            const double size = std::fabs(double(v.x)) + std::fabs(double(v.y)) + std::fabs(double(v.z)) +
                                std::fabs(double(p.d));
            const double off = double(p.a) * v.x + double(p.b) * v.y + double(p.c) * v.z - double(p.d);
            if (!(std::fabs(off) <= kCornerOnGivenPlane + 4e-7 * size))
                return true;
        }
    }
    return false;
}

void CQuakeMap::KeepGivenPlanes(CQBrush& brush, const std::vector<plane3>& given)
{
    // Corners merged where they lay within the merge distance no longer lie
    // exactly on the planes that cut them; the plane of all of them then
    // differs a little from the face line's, and from the plane a
    // neighbouring brush shares. A face keeps its face line's plane when that
    // faces the same way as its corners and holds them within the merge
    // distance.
    for (int f = 0; f < brush.m_faceCount; ++f) {
        CQBrush::BrushFace_t& face = brush.m_faces[size_t(f)];
        const plane3& p = given[size_t(f)];
        if (double(p.a) * face.m_plane.a + double(p.b) * face.m_plane.b + double(p.c) * face.m_plane.c < 0.999)
            continue;
        bool holds = true;
        for (int c = 0; c < face.m_pointCount && holds; ++c) {
            const vec3& v = brush.m_vertices[size_t(face.m_points[size_t(c)].m_vertex)];
            holds = std::fabs(double(p.a) * v.x + double(p.b) * v.y + double(p.c) * v.z - p.d) <=
                    CQBrush::kVertexMergeEpsilon;
        }
        if (holds)
            face.m_plane = p;
    }
}

CQBrush* CQuakeMap::ReadBrush(C_Tokenizer& tokens, COrvexDoc* doc)
{
    // The brush's "{" has just been read: its line names the brush.
    const int brushLine = m_blockLine > 0 ? m_blockLine : tokens.GetLine();
    m_blockLine = 0;
    std::vector<CQBrush::BrushPlane_t> records;
    records.reserve(24);
    std::vector<CQBrush::BrushFace_t::LinePoints_t>& linePoints = m_linePoints;
    linePoints.clear();
    m_lineAlignments.clear();
    bool refused = false;
    // The first number of the brush that is no number, which refuses it.
    DamagedNumber damage;
    // Texture numbers out of range, with their lines, as read and as held.
    struct ChangedNumber {
        int line;
        double read, held;
    };
    std::vector<ChangedNumber> changedNumbers;
    CString token;
    for (;;) {
        if (!tokens.GetToken(token))
            return BrushCutShort(brushLine);
        if (token == "}")
            break;
        tokens.UngetToken();
        const int faceLine = tokens.GetLine();
        // Read as the doubles the text gives: a float would move a decimal
        // point, and with it the plane.
        double p[3][3];
        bool finite = true;
        for (double* point : {p[0], p[1], p[2]}) {
            if (!tokens.GetToken(token))  // "("
                return BrushCutShort(brushLine);
            for (int j = 0; j < 3; ++j) {
                if (!tokens.GetToken(token))
                    return BrushCutShort(brushLine);
                const bool isNumber = QuakeReadNumber(token, &point[j]);
                NoteNumber(token, isNumber, point[j], kMaxPointCoordinate, faceLine, &damage);
                finite = finite && std::isfinite(point[j]) && std::fabs(point[j]) <= kMaxPointCoordinate;
            }
            if (!tokens.GetToken(token))  // ")"
                return BrushCutShort(brushLine);
        }
        CString name;
        if (!tokens.GetToken(name))
            return BrushCutShort(brushLine);
        name.MakeLower();
        CShader* shader = LookupShader(name, doc);
        double numbers[5];
        for (double& v : numbers) {
            if (!tokens.GetToken(token))
                return BrushCutShort(brushLine);
            const bool isNumber = QuakeReadNumber(token, &v);
            NoteNumber(token, isNumber, v, 0, faceLine, &damage);
        }
        int contents = 0, flags = 0, value = 0, givenContents = 0;
        bool numbersGiven = false;
        if (ReadsFaceNumbers())
            numbersGiven =
                ReadFaceNumbers(tokens, shader, &contents, &flags, &value, faceLine, &damage, &givenContents);
        else if (SkipExtraFaceNumbers(tokens, faceLine, &damage))
            m_extraFaceNumbers.Add(faceLine);
        // Past the builder's limit the face lines are still read, so the text
        // stays in step, but the brush is refused; so is a brush with a
        // point no tool could place.
        if (int(records.size()) >= kMaxFaceLines || !finite) {
            refused = true;
            continue;
        }
        CQBrush::BrushPlane_t record;
        if (!PlaneOfPoints(p, &record.m_plane)) {
            // The compilers leave such a line out and build the rest.
            m_noPlaneFaces.Add(faceLine);
            continue;
        }
        int clamped = 0;
        // In the order of the face's alignment numbers.
        CQBrush::BrushFace_t::LineAlignment_t alignment;
        alignment.m_valid = true;
        alignment.m_values[CQBrush::BrushFace_t::kXShiftNumber] = TextureNumber(numbers[0], 0.0f, &clamped);
        alignment.m_values[CQBrush::BrushFace_t::kYShiftNumber] = TextureNumber(numbers[1], 0.0f, &clamped);
        alignment.m_values[CQBrush::BrushFace_t::kRotationNumber] = TextureNumber(numbers[2], 0.0f, &clamped);
        alignment.m_values[CQBrush::BrushFace_t::kXScaleNumber] = TextureNumber(numbers[3], 1.0f, &clamped);
        alignment.m_values[CQBrush::BrushFace_t::kYScaleNumber] = TextureNumber(numbers[4], 1.0f, &clamped);
        record.m_xShift = float(alignment.m_values[CQBrush::BrushFace_t::kXShiftNumber]);
        record.m_yShift = float(alignment.m_values[CQBrush::BrushFace_t::kYShiftNumber]);
        record.m_rotation = float(alignment.m_values[CQBrush::BrushFace_t::kRotationNumber]);
        record.m_xScale = float(alignment.m_values[CQBrush::BrushFace_t::kXScaleNumber]);
        record.m_yScale = float(alignment.m_values[CQBrush::BrushFace_t::kYScaleNumber]);
        // Said once the brush is built: a refused brush changes nothing.
        for (int i = 0; i < 5 && clamped > 0; ++i)
            if (!(alignment.m_values[i] == numbers[i]))
                changedNumbers.push_back({faceLine, numbers[i], alignment.m_values[i]});
        record.m_textureName = name;
        record.m_shader = shader;
        record.m_surfaceFlags = flags;
        record.m_contents = contents;
        record.m_value = value;
        if (GetFormatGameIndex() == 1) {
            // Written back as the line gave them (or without them) while the
            // face holds what it took from the line.
            CQBrush::BrushFace_t::LineNumbers_t& given = record.m_lineNumbers;
            given.m_valid = true;
            given.m_given = numbersGiven;
            given.m_contents = numbersGiven ? givenContents : 0;
            given.m_heldContents = contents;
            given.m_heldFlags = flags;
            given.m_heldValue = value;
        }
        records.push_back(std::move(record));
        linePoints.push_back(LinePointsOf(p));
        m_lineAlignments.push_back(alignment);
    }
    if (damage.found) {
        // Read as 0, the number would give the brush another shape: the
        // brush is refused and said, and the map reads on.
        ReportDamagedBrush(damage, brushLine);
        return nullptr;
    }
    int mergedAway = 0;
    CQBrush* brush = refused || int(records.size()) < CQBrush::kMinFaces
                         ? nullptr
                         : CQBrush::BrushFromPlanes(records.data(), m_gameIndexForRead, int(records.size()),
                                                    &mergedAway, kImportWeldEpsilon);
    if (!brush) {
        m_droppedBrushes.Add(brushLine);
        return nullptr;
    }
    for (const ChangedNumber& c : changedNumbers) {
        m_clampedNumbers.Add(c.line);
        constexpr int kNamed = 50;
        if (m_clampedNumbers.count <= kNamed) {
            std::string read, held;
            QuakeAppendShortest(read, c.read);
            QuakeAppendShortest(held, c.held);
            Sys_printf("Line %d: the texture number %s was changed to %s, the nearest the editor holds.\n", c.line,
                       read.c_str(), held.c_str());
        }
    }
    // The planes the face lines gave, exact where the corners are not.
    std::vector<plane3>& given = m_givenPlanes;
    given.resize(size_t(brush->m_faceCount));
    for (int f = 0; f < brush->m_faceCount; ++f) {
        CQBrush::BrushFace_t& face = brush->m_faces[size_t(f)];
        given[size_t(f)] = face.m_plane;
        // A face has the plane of the record it came from; of equal records
        // the builder keeps the last.
        for (size_t r = records.size(); r-- > 0;)
            if (SamePlane(records[r].m_plane, face.m_plane)) {
                face.m_linePoints = linePoints[r];
                face.m_lineAlignment = m_lineAlignments[r];
                break;
            }
    }
    // The builder keeps thin brushes whole; the weld must not flatten them.
    const int builtFaces = brush->m_faceCount;
    if (!HasCloseVertices(*brush, kImportWeldEpsilon) || WeldKeepsTheSolid(*brush, kImportWeldEpsilon))
        CQBrushWeld::WeldVerts(*brush, doc, kImportWeldEpsilon, false);
    // A real face narrower than the merge distance is gone, and the solid
    // the export writes grows where it was: the brush is named.
    const bool lostAFace = mergedAway > 0 || brush->m_faceCount < builtFaces;
    if (lostAFace)
        m_mergedFaces.Add(brushLine);
    brush->BuildRenderMesh();
    brush->ComputeFacePlanes();
    if (int(given.size()) == brush->m_faceCount) {
        // Corners the merge moved off the planes that cut them make the
        // brush another solid than its face lines: the brush is named.
        if (!lostAFace && CornersMovedOffGivenPlanes(*brush, given))
            m_movedCorners.Add(brushLine);
        KeepGivenPlanes(*brush, given);
    }
    // From here on a face keeps its face line's points while its plane stays.
    for (int f = 0; f < brush->m_faceCount; ++f) {
        CQBrush::BrushFace_t& face = brush->m_faces[size_t(f)];
        face.m_linePoints.m_plane = face.m_plane;
    }
    for (int f = 0; f < brush->m_faceCount; ++f)
        brush->m_faces[size_t(f)].UpdateTexCoords(*brush);
    brush->UpdateRenderTexCoords();
    brush->UpdateRenderTangents();
    brush->ComputeBounds();
    Sys_StepStatusBar();
    return brush;
}
