#include "editor/model/CEntity.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include <strings.h>

#include "editor/sdk/SysServices.h"
#include "editor/model/CEntDef.h"
#include "editor/model/CEntKey.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CObjProp.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CShader.h"
#include "editor/model/EntityFacing.h"
#include "editor/model/IMapViewServices.h"
#include "editor/model/MapFile.h"
#include "editor/model/SdkAllocation.h"
#include "editor/model/StandInKeys.h"
#include "editor/sdk/RGeometry.h"
#include "editor/sdk/RTexture.h"
#include "editor/sdk/TexCache.h"
#include "foundation/CCmdUI.h"
#include "foundation/CFile.h"
#include "foundation/CPromptService.h"
#include "foundation/MathFunctions.h"

ORVEX_SDK_ALLOCATION(CEntity)

namespace {
// Every stored key is at least its two string lengths.
constexpr uint64_t kMinKeyBytes = 8;

bool NameIs(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

uint32_t ColourWord(const vec3& c)
{
    // Definitions may give components outside 0..1; a byte cannot wrap.
    auto channel = [](float v) {
        const float scaled = v * 255.0f;
        return uint32_t(scaled >= 255.0f ? 255 : scaled > 0.0f ? int(scaled) : 0);
    };
    // Bytes red, green, blue, alpha in memory order.
    return channel(c.x) | channel(c.y) << 8 | channel(c.z) << 16 | 0xFF000000u;
}

CString FormatFloat(float v)
{
    CString text;
    text.Format("%f", double(v));
    return text;
}

CString FormatVector(const vec3& v)
{
    CString text;
    text.Format("%f %f %f", double(v.x), double(v.y), double(v.z));
    return text;
}

vec3 ParseVector(const char* text)
{
    vec3 v;
    if (text)
        std::sscanf(text, "%f %f %f", &v.x, &v.y, &v.z);
    return v;
}

float ParseFloat(const char* text)
{
    float f = 0.0f;
    if (text)
        std::sscanf(text, "%f", &f);
    return f;
}

float ClampAngle(float a) { return a < 0.0f ? 0.0f : (a > 360.0f ? 360.0f : a); }

CGameDef* GameOf(COrvexDoc* doc) { return doc ? doc->GameDef() : nullptr; }

// Up to three numbers of a point's text, as the games read them whatever the
// user's locale; the ones the text lacks are 0. Answers how many it gave.
int ParsePoint(const char* text, double out[3])
{
    out[0] = out[1] = out[2] = 0.0;
    const char* p = text ? text : "";
    const char* end = p + std::strlen(p);
    int count = 0;
    while (count < 3) {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        if (p < end && *p == '+')
            ++p;
        double v = 0.0;
        const std::from_chars_result r = std::from_chars(p, end, v);
        if (r.ec != std::errc())
            break;
        out[count++] = v;
        p = r.ptr;
    }
    return count;
}

// The words of a point's text as numbers: answers how many words there are,
// through out the values of the first three, and through allNumbers whether
// every word is a number from its first character to its last.
int ReadPointWords(const char* text, double out[3], bool* allNumbers)
{
    const char* p = text ? text : "";
    const char* end = p + std::strlen(p);
    int words = 0;
    *allNumbers = true;
    while (true) {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        if (p == end)
            break;
        const char* start = p;
        while (p < end && *p != ' ' && *p != '\t')
            ++p;
        const char* digits = *start == '+' ? start + 1 : start;
        double v = 0.0;
        const std::from_chars_result r = std::from_chars(digits, p, v);
        if (r.ec == std::errc::result_out_of_range)
            v = std::strtod(digits, nullptr);
        else if (r.ec != std::errc() || r.ptr != p)
            *allNumbers = false;
        if (words < 3)
            out[words] = v;
        ++words;
    }
    return words;
}

bool FloatHolds(double v) { return std::isfinite(v) && std::fabs(v) <= double(FLT_MAX); }

// The shortest decimals that read back to each value, never an exponent;
// what no tool can read is written as 0.
template <class T>
CString ShortestPoint(const T v[3])
{
    std::string text;
    for (int i = 0; i < 3; ++i) {
        char buffer[400];
        const T value = std::isfinite(v[i]) ? v[i] + T(0) : T(0);
        const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        if (i > 0)
            text += ' ';
        text.append(buffer, r.ptr);
    }
    return CString(text.c_str());
}

bool SamePosition(const double point[3], const vec3& position)
{
    return float(point[0]) == position.x && float(point[1]) == position.y && float(point[2]) == position.z;
}
}  // namespace

CEntity::CEntityParmsMenu CEntity::m_EntityMenu;
bool CEntity::m_bMenuCreated = false;

CEntity::CEntity() { MakeEntityMenu(); }

CEntity::CEntity(const CEntity& src)
    : CMapObject(src),
      m_className(src.m_className),
      m_shaderName(src.m_shaderName),
      m_modelAngles(src.m_modelAngles),
      m_origin(src.m_origin),
      m_exact(src.m_exact)
{
    MakeEntityMenu();
    SetOwnedUIDs(src.m_ownedUIDs, src.m_ownedCount);
    CopyPropList(const_cast<CLinkedList<CObjProp>*>(&src.m_keys), &m_keys);
    OnConnectToEntDefs(Sys_GetActiveDocument());
}

CEntity::~CEntity()
{
    m_boxMesh.FreeMesh();
    m_iconMesh.FreeMesh();
    m_solidLightBox.FreeMesh();
    m_wireLightBox.FreeMesh();
    delete[] m_ownedUIDs;
}

// ---- bounds and placement ----

void CEntity::GetObjectMinsMaxs(vec3* mins, vec3* maxs)
{
    if (m_entDef) {
        vec3 colour;
        m_entDef->GetBoxInfo(mins, maxs, &colour);
        return;
    }
    *mins = vec3(-8.0f, -8.0f, -8.0f);
    *maxs = vec3(8.0f, 8.0f, 8.0f);
}

void CEntity::GetWorldMinsMaxs(vec3* mins, vec3* maxs)
{
    GetObjectMinsMaxs(mins, maxs);
    *mins = *mins + m_origin;
    *maxs = *maxs + m_origin;
}

vec3 CEntity::GetObjectWorldPos() { return m_origin; }

void CEntity::MovedOrigin()
{
    UpdateBoxMesh();
    SetupLightBoxMesh();
}

dvec3 CEntity::GetExactPosition() const
{
    // A position set in floats past this class is taken as the decimals
    // those floats were given as.
    const vec3 f = m_exact.ToFloat();
    return f.x == m_origin.x && f.y == m_origin.y && f.z == m_origin.z ? m_exact : AsTyped(m_origin);
}

void CEntity::SetExactPosition(const dvec3& position)
{
    m_exact = position;
    m_origin = position.ToFloat();
    MovedOrigin();
}

void CEntity::SetObjectWorldPos(const vec3& pos, COrvexDoc*)
{
    if (OriginKeptAsRead())
        return;
    const dvec3 from = GetExactPosition();
    SetExactPosition(AsTyped(pos));
    CarryOriginKey(EditMap::Move(m_exact - from));
}

void CEntity::MoveObject(const dvec3& delta, COrvexDoc*)
{
    if (OriginKeptAsRead())
        return;
    const EditMap edit = EditMap::Move(delta);
    SetExactPosition(edit.Apply(GetExactPosition()));
    CarryOriginKey(edit);
}

void CEntity::TurnObjectAbout(const dmat3x3& m, const dvec3& centre, COrvexDoc* doc)
{
    if (OriginKeptAsRead())
        return;
    const EditMap edit = EditMap::Turn(m, centre);
    SetExactPosition(edit.Apply(GetExactPosition()));
    CarryOriginKey(edit);
    TurnFacings(m, doc);
}

void CEntity::MirrorObjectAbout(const dvec3& point, const dvec3& normal, COrvexDoc* doc)
{
    if (OriginKeptAsRead())
        return;
    const EditMap edit = EditMap::Mirror(point, normal);
    SetExactPosition(edit.Apply(GetExactPosition()));
    CarryOriginKey(edit);
    MirrorFacings(normal, doc);
}

void CEntity::FlipObject(const vec3& point, const vec3& normal)
{
    MirrorObjectAbout(dvec3(point), dvec3(normal), nullptr);
}

void CEntity::GetExactWorldMinsMaxs(dvec3* mins, dvec3* maxs)
{
    vec3 a, b;
    GetObjectMinsMaxs(&a, &b);
    const dvec3 at = GetExactPosition();
    *mins = at + dvec3(a);
    *maxs = at + dvec3(b);
}

void CEntity::SnapToGrid(float grid, bool x, bool y, bool z)
{
    if (OriginKeptAsRead())
        return;
    const dvec3 from = GetExactPosition();
    dvec3 to = from;
    const bool axes[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        if (axes[i])
            to[i] = AsTyped(Sys_Snapf(m_origin[i], grid));
    SetExactPosition(to);
    CarryOriginKey(EditMap::Move(to - from));
}

CObjProp* CEntity::OriginKey() { return CObjProp::FindProp(&m_keys, "origin"); }

bool CEntity::IsPointText(const char* text)
{
    double p[3];
    bool numbers = false;
    return ReadPointWords(text, p, &numbers) == 3 && numbers && FloatHolds(p[0]) && FloatHolds(p[1]) &&
           FloatHolds(p[2]);
}

bool CEntity::IsPointTextOutOfRange(const char* text)
{
    double p[3];
    bool numbers = false;
    return ReadPointWords(text, p, &numbers) == 3 && numbers && !IsPointText(text);
}

bool CEntity::OriginKeptAsRead()
{
    CObjProp* key = m_ownedCount > 0 ? nullptr : OriginKey();
    if (!key || IsPointText(key->GetString()))
        return false;
    // A blank one a definition gives is no text read: the entity is placed.
    const char* text = key->GetString();
    return !(m_entDef && m_entDef->FindKey("origin") && std::strspn(text, " \t") == std::strlen(text));
}

void CEntity::CarryOriginKey(const EditMap& edit)
{
    CObjProp* key = OriginKey();
    if (!key)
        return;
    double p[3];
    if (m_ownedCount > 0) {
        // The brushes' own origin goes where the edit takes their points;
        // one that is not a point is kept as read.
        if (!IsPointText(key->GetString()) || ParsePoint(key->GetString(), p) != 3)
            return;
        double q[3];
        edit.Apply(p, q);
        if (q[0] != p[0] || q[1] != p[1] || q[2] != p[2])
            key->SetString(ShortestPoint(q));
        return;
    }
    KeepOriginKeyInStep();
}

void CEntity::KeepOriginKeyInStep()
{
    // An entity that owns nothing is where its position says; the key keeps
    // the text it was read with for as long as that gives the position.
    CObjProp* key = OriginKey();
    if (!key || m_ownedCount > 0 || OriginKeptAsRead())
        return;
    double p[3];
    const dvec3 at = GetExactPosition();
    ParsePoint(key->GetString(), p);
    if (dvec3(p[0], p[1], p[2]) == at)
        return;
    const double position[3] = {at.x, at.y, at.z};
    key->SetString(ShortestPoint(position));
}

CString CEntity::PointOriginText()
{
    CObjProp* key = OriginKey();
    // Text that gives no point the map can place is written as read.
    if (OriginKeptAsRead())
        return key->GetString();
    double p[3];
    // Text that is not three numbers is kept as read too while the entity
    // stands where it puts it (its unread numbers 0): the game reads it so.
    const dvec3 at = GetExactPosition();
    if (key && key->GetString()[0] && ParsePoint(key->GetString(), p) >= 0 && dvec3(p[0], p[1], p[2]) == at &&
        std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))
        return key->GetString();
    const double position[3] = {at.x, at.y, at.z};
    return ShortestPoint(position);
}

void CEntity::SetObjectTransform(const mat3x3& m, COrvexDoc* doc)
{
    if (OriginKeptAsRead())
        return;
    // The brushes' own origin turns with them about the entity's position.
    if (m_ownedCount > 0)
        CarryOriginKey(EditMap::Turn(dmat3x3::FromFloat(m), GetExactPosition()));
    TurnFacings(dmat3x3::FromFloat(m), doc);
}

namespace {
bool Blank(const char* text) { return !text || std::strspn(text, " \t") == std::strlen(text); }

bool StartsWithNoCase(const char* text, const char* start)
{
    return text && strncasecmp(text, start, std::strlen(start)) == 0;
}

// The shortest decimal of a model angle kept as a float.
std::string AngleText(float v)
{
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, v + 0.0f);
    return std::string(buffer, r.ptr);
}

float WrappedModelAngle(double a)
{
    a = std::fmod(a, 360.0);
    if (a < 0)
        a += 360.0;
    return float(a) == 360.0f ? 0.0f : float(a);
}
}  // namespace

int CEntity::FacingKindOf(CObjProp* key)
{
    const char* name = key->GetName();
    // A model's rotation key is its model angles.
    if (IsSkeletal() && NameIs(name, m_entDef->GetRotationKey()))
        return -1;
    const bool light = StartsWithNoCase(m_className, "light");
    if (NameIs(name, "angle")) {
        // A light's "angle" is its spotlight's cone unless its class says
        // it is a facing; a class that types it as a number means no facing.
        CObjProp* known = m_entDef ? m_entDef->FindKey("angle") : nullptr;
        const int type = known ? known->GetType() : CObjProp::string;
        // A brush entity's is the way it moves.
        const FacingKind yaw = IsOwnerDef() || m_ownedCount > 0 ? FacingKind::kMoveDirection : FacingKind::kYaw;
        if (type == CObjProp::facing)
            return int(yaw);
        if (light || type != CObjProp::string)
            return -1;
        return int(yaw);
    }
    if (NameIs(name, "angles"))
        return int(FacingKind::kPitchYawRoll);
    if (NameIs(name, "mangle"))
        return int(light ? FacingKind::kSpotlight : FacingKind::kPitchYawRoll);
    return -1;
}

std::vector<std::pair<CObjProp*, int>> CEntity::FacingKeys()
{
    std::vector<std::pair<CObjProp*, int>> keys;
    for (CObjProp* key = m_keys.head; key; key = static_cast<CObjProp*>(key->next)) {
        const int kind = FacingKindOf(key);
        if (kind >= 0 && !Blank(key->GetString()))
            keys.emplace_back(key, kind);
    }
    if (!keys.empty() || !m_entDef)
        return keys;
    // None given: the first facing key of the definition, which the game
    // reads as missing until it is set.
    for (CObjProp* known = m_entDef->GetKeys()->head; known; known = static_cast<CObjProp*>(known->next))
        if (CObjProp* mine = CObjProp::FindProp(&m_keys, known->GetName())) {
            const int kind = FacingKindOf(mine);
            if (kind >= 0) {
                keys.emplace_back(mine, kind);
                break;
            }
        }
    return keys;
}

void CEntity::TurnModelAngles(const dmat3x3* turn, const dvec3* mirror, COrvexDoc* doc)
{
    CObjProp* key = RotationKey();
    const bool facing = key && key->GetType() == CObjProp::facing;
    // The model angles are about X, Y and Z: roll, pitch and yaw.
    const vec3 a = m_modelAngles;
    const std::string text =
        facing ? AngleText(a.z) : AngleText(a.y) + " " + AngleText(a.z) + " " + AngleText(a.x);
    const FacingKind kind = facing ? FacingKind::kYaw : FacingKind::kPitchYawRoll;
    CString out;
    const bool changed = turn ? TurnFacingText(kind, text.c_str(), *turn, &out)
                              : MirrorFacingText(kind, text.c_str(), *mirror, &out);
    if (!changed)
        return;
    double v[3] = {0, 0, 0};
    ParsePoint(out, v);
    m_modelAngles = facing ? vec3(0.0f, 0.0f, WrappedModelAngle(v[0]))
                           : vec3(WrappedModelAngle(v[2]), WrappedModelAngle(v[0]), WrappedModelAngle(v[1]));
    if (key) {
        const vec3& m = m_modelAngles;
        key->SetString(facing ? AngleText(m.z).c_str()
                              : (AngleText(m.x) + " " + AngleText(m.y) + " " + AngleText(m.z)).c_str());
        TellPropChanged(doc, key->GetName(), true);
    }
}

void CEntity::TurnFacings(const dmat3x3& m, COrvexDoc* doc)
{
    if (IsSkeletal())
        TurnModelAngles(&m, nullptr, doc);
    for (const auto& [key, kind] : FacingKeys()) {
        CString text;
        if (TurnFacingText(FacingKind(kind), key->GetString(), m, &text)) {
            key->SetString(text);
            TellPropChanged(doc, key->GetName(), true);
        }
    }
    CMapObject::SetObjectTransform(m.ToFloat(), doc);
}

void CEntity::MirrorFacings(const dvec3& normal, COrvexDoc* doc)
{
    const double length = std::sqrt(Dot(normal, normal));
    if (!(length > 0))
        return;
    const dvec3 unit = normal * (1.0 / length);
    if (IsSkeletal())
        TurnModelAngles(nullptr, &unit, doc);
    for (const auto& [key, kind] : FacingKeys()) {
        CString text;
        if (MirrorFacingText(FacingKind(kind), key->GetString(), unit, &text)) {
            key->SetString(text);
            TellPropChanged(doc, key->GetName(), false);
        }
    }
}

void CEntity::SetShaderName(const char* name, COrvexDoc*) { m_shaderName = name ? name : ""; }

void CEntity::RepaintShader(const char*, COrvexDoc*) {}

void CEntity::OnSetVisible(bool, COrvexDoc*) {}

void CEntity::OnAnimationMode(COrvexDoc*, bool) {}

void CEntity::SelectByShader(const char*, COrvexDoc*) {}

// ---- the entity record ----

bool CEntity::WriteToFile(CFile* file, COrvexDoc* doc, int version)
{
    CMapObject::WriteToFile(file, doc, version);
    MAP_WriteString(file, m_className);
    MAP_WriteVec3(file, &m_origin);
    MAP_WriteVec3(file, &m_modelAngles);
    MAP_WriteString(file, m_shaderName);
    int count = 0;
    for (CObjProp* key = m_keys.head; key; key = static_cast<CObjProp*>(key->next))
        ++count;
    // The record holds the position in floats: one that owns nothing and
    // has no origin key of its own to give its exact position back carries
    // it as one, which the map text writes the same.
    const bool exactOrigin = m_ownedCount == 0 && !OriginKey() && GetExactPosition() != AsTyped(m_origin);
    MAP_WriteInt(file, count + (exactOrigin ? 1 : 0));
    // First, where the read puts a key its definition does not name (such
    // an entity's definition has no "origin"), so the next save writes the
    // same bytes.
    if (exactOrigin) {
        MAP_WriteString(file, "origin");
        MAP_WriteString(file, PointOriginText());
    }
    for (CObjProp* key = m_keys.head; key; key = static_cast<CObjProp*>(key->next)) {
        const MapWriteScope scope(MAP_ScopeName("key", key->GetName()).c_str());
        MAP_WriteString(file, key->GetName());
        MAP_WriteString(file, key->GetString());
    }
    MAP_WriteInt(file, m_ownedCount > 0 ? m_ownedCount : 0);
    for (int i = 0; i < m_ownedCount; ++i)
        MAP_WriteInt(file, m_ownedUIDs[i]);
    return !file->HasFailed();
}

bool CEntity::ReadFromFile(CFile* file, COrvexDoc* doc, int version)
{
    if (!CMapObject::ReadFromFile(file, doc, version))
        return false;
    m_className = MAP_ReadString(file);
    MAP_ReadVec3(file, &m_origin);
    MAP_ReadVec3(file, &m_modelAngles);
    m_shaderName = MAP_ReadString(file);
    int keyCount = 0;
    if (!MAP_ReadCount(file, &keyCount, kMinKeyBytes, true))
        return false;
    for (int i = 0; i < keyCount; ++i) {
        // The name must be copied before the value overwrites the shared buffer.
        const CString name = MAP_ReadString(file);
        const char* value = MAP_ReadString(file);
        if (MAP_ReadFailed(file))
            return false;
        auto key = std::make_unique<CObjProp>();
        key->SetName(name);
        key->SetDisplayName(name);
        key->SetType(CObjProp::string);
        key->SetString(value);
        m_keys.AddItem(key.release());
    }
    int ownedCount = 0;
    if (!MAP_ReadCount(file, &ownedCount, 4, true))
        return false;
    std::unique_ptr<int32_t[]> owned(ownedCount > 0 ? new int32_t[size_t(ownedCount)] : nullptr);
    for (int i = 0; i < ownedCount; ++i)
        owned[size_t(i)] = MAP_ReadInt(file);
    if (MAP_ReadFailed(file))
        return false;
    delete[] m_ownedUIDs;
    m_ownedUIDs = owned.release();
    m_ownedCount = ownedCount;
    // The exact position of an entity that owns nothing is its origin key's
    // while that gives the stored floats.
    double p[3];
    CObjProp* originKey = OriginKey();
    if (m_ownedCount == 0 && originKey && ParsePoint(originKey->GetString(), p) == 3 && SamePosition(p, m_origin))
        m_exact = dvec3(p[0], p[1], p[2]);
    else
        m_exact = AsTyped(m_origin);
    OnConnectToEntDefs(doc);
    return true;
}

// ---- keys ----

CLinkedList<CObjProp>* CEntity::GetPropList(COrvexDoc* doc)
{
    if (IsOwnerDef() && doc && doc->IsEditingFaces())
        return nullptr;
    return &m_keys;
}

void CEntity::SetPropA(COrvexDoc* doc, CObjProp* source)
{
    if (!source)
        return;
    CObjProp* key = CObjProp::FindProp(&m_keys, source->GetName());
    if (!key)
        return;
    if (key == OriginKey() && IsPointTextOutOfRange(source->GetString())) {
        // No map can place it: the key keeps its text.
        OS_Prompt("Entity Origin",
                  CStringFormat("The origin \"%s\" was not set: a map cannot hold a number beyond what its "
                                "floats hold (\"inf\", \"nan\", 1e39 and more).",
                                source->GetString())
                      .c_str(),
                  PromptButtons::Ok, PromptIcon::Warning);
        source->SetString(key->GetString());
        TellPropChanged(doc, key->GetName(), false);
        return;
    }
    key->SetString(source->GetString());
    if (key == OriginKey() && m_ownedCount == 0 && IsPointText(key->GetString())) {
        // An entity that owns nothing goes where its origin key says; text
        // that is no point is kept as read and leaves it where it is.
        double p[3];
        ParsePoint(key->GetString(), p);
        SetExactPosition(dvec3(p[0], p[1], p[2]));
    }
    if (!m_entDef)
        return;
    if (IsSkeletal() && NameIs(key->GetName(), m_entDef->GetRotationKey())) {
        const bool facing = key->GetType() == CObjProp::facing;
        vec3 angles = facing ? vec3(0.0f, 0.0f, ParseFloat(source->GetString())) : ParseVector(source->GetString());
        angles = vec3(ClampAngle(angles.x), ClampAngle(angles.y), ClampAngle(angles.z));
        m_modelAngles = angles;
        source->SetString(facing ? FormatFloat(angles.z) : FormatVector(angles));
        key->SetString(source->GetString());
        TellPropChanged(doc, key->GetName(), false);
    }
    if (NameIs(key->GetName(), "light_size") || NameIs(key->GetName(), "function_range") ||
        NameIs(key->GetName(), "light_flags"))
        SetupLightBoxMesh();
}

void CEntity::TellPropChanged(COrvexDoc* doc, const char* name, bool select)
{
    if (!doc)
        return;
    doc->Prop_PropChange(name);
    if (select)
        doc->Prop_SelectProp(name);
}

CObjProp* CEntity::RotationKey()
{
    if (!m_entDef)
        return nullptr;
    const char* name = m_entDef->GetRotationKey();
    if (!name || !*name)
        return nullptr;
    return CObjProp::FindProp(&m_keys, name);
}

void CEntity::WriteRotationKey(CObjProp* key, const vec3& angles) const
{
    key->SetString(key->GetType() == CObjProp::facing ? FormatFloat(angles.z) : FormatVector(angles));
}

vec3 CEntity::GetModelAngles()
{
    CObjProp* key = RotationKey();
    if (!key)
        return vec3::zero;
    if (key->GetType() == CObjProp::vector)
        return ParseVector(key->GetString());
    return vec3(0.0f, 0.0f, ParseFloat(key->GetString()));
}

void CEntity::CopyPropList(CLinkedList<CObjProp>* from, CLinkedList<CObjProp>* to)
{
    for (CObjProp* key = from->head; key; key = static_cast<CObjProp*>(key->next))
        to->AddItem(new CObjProp(*key));
}

void CEntity::SetupProps(CLinkedList<CObjProp>* definitionKeys)
{
    if (!m_keys.head) {
        CopyPropList(definitionKeys, &m_keys);
        return;
    }
    const std::vector<CString> givenOrder = StandInOrder(&m_keys);
    // A key the entity gives under another name has no default: written
    // after that one, the default would be the value the game takes. Judged
    // on the keys as given, before any default joins them.
    std::vector<const CObjProp*> withoutDefault;
    for (CObjProp* known = definitionKeys->head; known; known = static_cast<CObjProp*>(known->next))
        if (!CObjProp::FindProp(&m_keys, known->GetName()) && KeyGivenAnotherWay(&m_keys, known->GetName()))
            withoutDefault.push_back(known);
    for (CObjProp* known = definitionKeys->head; known; known = static_cast<CObjProp*>(known->next)) {
        auto merged = std::make_unique<CObjProp>(*known);
        if (std::find(withoutDefault.begin(), withoutDefault.end(), known) != withoutDefault.end())
            merged->SetString("");
        // A defined key is held once, with the last value given, as the
        // games read a key given twice; kept twice, the copies would trade
        // places at every save and load.
        while (CObjProp* old = CObjProp::FindProp(&m_keys, known->GetName())) {
            merged->SetString(old->GetString());
            m_keys.DeleteItem(old);
        }
        m_keys.AddItem(merged.release());
    }
    KeepStandInOrder(givenOrder);
}

std::vector<CString> CEntity::StandInOrder(CLinkedList<CObjProp>* keys)
{
    std::vector<CString> order;
    for (CObjProp* p = keys->head; p; p = static_cast<CObjProp*>(p->next))
        if (KeyGivenAnotherWay(keys, p->GetName()))
            order.push_back(p->GetName());
    return order;
}

void CEntity::KeepStandInOrder(const std::vector<CString>& order)
{
    // Keys of one setting given under two names keep the order they were
    // given in, for the game takes the last: the definition's order of its
    // keys would otherwise decide which one counts.
    for (const char* const* const* group = StandInKeyGroups(); *group; ++group) {
        std::vector<CObjProp*> members;
        for (const CString& name : order)
            for (const char* const* n = *group; *n; ++n)
                if (name.CompareNoCase(*n) == 0)
                    if (CObjProp* p = CObjProp::FindProp(&m_keys, name))
                        if (std::find(members.begin(), members.end(), p) == members.end())
                            members.push_back(p);
        if (members.size() < 2)
            continue;
        CObjProp* first = nullptr;  // the member that stands first now
        for (CObjProp* p = m_keys.head; p && !first; p = static_cast<CObjProp*>(p->next))
            if (std::find(members.begin(), members.end(), p) != members.end())
                first = p;
        CObjProp* anchor = static_cast<CObjProp*>(first->prev);
        for (CObjProp* p : members)
            m_keys.RemoveItem(p);
        for (CObjProp* p : members) {
            m_keys.InsertAfter(anchor, p);
            anchor = p;
        }
    }
}

// ---- binding ----

void CEntity::ForgetIcon()
{
    m_iconTexture = nullptr;
    m_iconImage = -1;
    m_iconLock = -1;
    for (CRenderMesh* mesh : {&m_iconMesh, &m_boxMesh}) {
        mesh->FreeMesh();
        mesh->m_shader = nullptr;
        mesh->m_texture = nullptr;
    }
}

void CEntity::OnConnectToEntDefs(COrvexDoc* doc)
{
    ForgetIcon();
    m_entDef = nullptr;
    if (m_className.IsEmpty())
        return;
    if (CGameDef* game = GameOf(doc))
        m_entDef = game->EntDefForName(m_className);
    if (!m_entDef) {
        SetupBoxMesh();
        return;
    }
    SetupProps(m_entDef->GetKeys());
    if (CObjProp* key = RotationKey())
        WriteRotationKey(key, m_modelAngles);
    SetupBoxMesh();
    if (m_entDef->GetIcon())
        SetupIconMesh();
    SetupLightBoxMesh();
}

void CEntity::SetupBoxMesh()
{
    vec3 mins(-8.0f, -8.0f, -8.0f), maxs(8.0f, 8.0f, 8.0f), colour(0.0f, 0.0f, 1.0f);
    if (m_entDef)
        m_entDef->GetBoxInfo(&mins, &maxs, &colour);
    R_MakeBoxMeshCmds(&m_boxMesh, mins, maxs, true, false);
    m_boxMesh.m_material[0] = colour.x;
    m_boxMesh.m_material[1] = colour.y;
    m_boxMesh.m_material[2] = colour.z;
    m_boxMesh.m_material[3] = 1.0f;
    m_boxMesh.m_color2DWire = m_boxMesh.m_color3DShaded = ColourWord(colour);
    m_boxMesh.m_2DVariant = true;
    m_boxMesh.m_acceptsTint = true;
    m_boxMesh.m_draw3DWire = true;
    m_boxMesh.m_pickName = this;
    m_meshOrigin = vec3::zero;
    UpdateBoxMesh();
}

bool CEntity::IsOwnerDef() const { return m_entDef && m_entDef->IsOwner(); }

bool CEntity::IsSkeletal() const { return m_entDef && m_entDef->GetDrawStyle() == CEntDef::DRAW_SKEL; }

// ---- identity ----

int CEntity::GetSubClass() { return IsOwnerDef() ? 4 : 1; }

CMapObject* CEntity::Clone() { return new CEntity(*this); }

const char* CEntity::GetRootName() { return m_entDef ? m_entDef->GetDisplayName() : "Object"; }

const char* CEntity::GetDisplayName() const { return m_entDef ? m_entDef->GetDisplayName() : m_className.c_str(); }

void CEntity::CopyObject(CMapObject* src, COrvexDoc*)
{
    CEntity* from = dynamic_cast<CEntity*>(src);
    if (!from)
        return;
    m_origin = from->m_origin;
    m_exact = from->m_exact;
    m_modelAngles = from->m_modelAngles;
    // Every key a turn changes: a pose turns them all.
    std::vector<const char*> turned = {"angles", "angle", "mangle"};
    if (CObjProp* rotation = RotationKey())
        turned.push_back(rotation->GetName());
    for (const char* name : turned) {
        CObjProp* mine = CObjProp::FindProp(&m_keys, name);
        CObjProp* theirs = CObjProp::FindProp(&from->m_keys, name);
        if (mine && theirs)
            mine->SetString(theirs->GetString());
    }
    CObjProp* myOrigin = OriginKey();
    if (CObjProp* theirOrigin = from->OriginKey()) {
        if (!myOrigin) {
            myOrigin = new CObjProp(*theirOrigin);
            m_keys.AddItem(myOrigin);
        }
        myOrigin->SetString(theirOrigin->GetString());
    } else if (myOrigin) {
        m_keys.DeleteItem(myOrigin);
    }
    MovedOrigin();
}

bool CEntity::CheckObject(CString& message, COrvexDoc* doc)
{
    if (!m_entDef) {
        message = "class definition not found for entity!";
        return true;
    }
    if (!m_entDef->IsOwner())
        return false;
    const char* name = m_entDef->GetDisplayName();
    if (m_ownedCount < 1) {
        message.Format("detached %s! (0)", name);
        return true;
    }
    if (m_uid == -1 || !doc) {
        message.Format("detached %s! (1)", name);
        return true;
    }
    std::unique_ptr<CMapObject*[]> owned(doc->GetObjectsForOwner(m_uid, m_ownedCount, true, true));
    int found = 0;
    for (int i = 0; owned && i < m_ownedCount && owned[size_t(i)]; ++i)
        ++found;
    if (found < m_ownedCount) {
        message.Format("detached %s! (3)", name);
        return true;
    }
    return false;
}

// ---- owned objects ----

void CEntity::SetOwnedUIDs(const int32_t* uids, int count)
{
    delete[] m_ownedUIDs;
    m_ownedUIDs = nullptr;
    m_ownedCount = 0;
    if (count < 1 || !uids)
        return;
    m_ownedUIDs = new int32_t[size_t(count)];
    for (int i = 0; i < count; ++i)
        m_ownedUIDs[i] = uids[i];
    m_ownedCount = count;
}

int* CEntity::GetOwnedObjectUIDs(int* count)
{
    if (count)
        *count = m_ownedCount;
    return m_ownedUIDs;
}

bool CEntity::ObjectIsFirstOwned(CMapObject* object) const
{
    return object && m_ownedCount > 0 && m_ownedUIDs[0] == object->GetUID();
}

void CEntity::OwnObjectList(COrvexDoc* doc, CLinkedList<CMapObject>* list)
{
    int count = 0;
    for (CMapObject* o = list ? list->head : nullptr; o; o = static_cast<CMapObject*>(o->next))
        ++count;
    if (count == 0) {
        SetOwnedUIDs(nullptr, 0);
        return;
    }
    auto uids = std::make_unique<int32_t[]>(size_t(count));
    vec3 mins, maxs;
    int i = 0;
    for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next), ++i) {
        uids[size_t(i)] = o->GetUID();
        o->SetOwnerUID(m_uid);
        o->UpdateOwnerContents(doc);
        if (doc)
            doc->Tree_PlaceObject(o);
        vec3 a, b;
        o->GetWorldMinsMaxs(&a, &b);
        if (i == 0) {
            mins = a;
            maxs = b;
        } else {
            mins = vec3(std::fmin(mins.x, a.x), std::fmin(mins.y, a.y), std::fmin(mins.z, a.z));
            maxs = vec3(std::fmax(maxs.x, b.x), std::fmax(maxs.y, b.y), std::fmax(maxs.z, b.z));
        }
    }
    SetOwnedUIDs(uids.get(), count);
    m_origin = (mins + maxs) * 0.5f;
    m_exact = AsTyped(m_origin);
}

void CEntity::UnlinkOwnedObjects(COrvexDoc* doc)
{
    if (!doc || m_ownedCount < 1 || m_uid == -1)
        return;
    std::unique_ptr<CMapObject*[]> owned(doc->GetObjectsForOwner(m_uid, m_ownedCount, true, true));
    for (int i = 0; owned && i < m_ownedCount && owned[size_t(i)]; ++i) {
        owned[size_t(i)]->SetOwnerUID(-1);
        owned[size_t(i)]->UpdateOwnerContents(doc);
        doc->Tree_PlaceObject(owned[size_t(i)]);
    }
}

void CEntity::RelinkOwnedObjects(COrvexDoc* doc)
{
    if (!doc || m_ownedCount < 1)
        return;
    std::unique_ptr<CMapObject*[]> owned(doc->GetObjectsFromUIDs(m_ownedUIDs, m_ownedCount, true, true));
    for (int i = 0; owned && i < m_ownedCount; ++i) {
        if (CMapObject* o = owned[size_t(i)]) {
            o->SetOwnerUID(m_uid);
            o->UpdateOwnerContents(doc);
            doc->Tree_PlaceObject(o);
        }
    }
}

namespace {
// Snapshot of the owned objects in one of the document's lists: selecting
// them moves them between lists, which a live walk would skip or repeat.
void ChangeOwnedSelection(CEntity* entity, COrvexDoc* doc, bool select)
{
    if (entity->GetOwnedCount() < 1 || entity->GetUID() == -1)
        return;
    const int count = entity->GetOwnedCount();
    std::unique_ptr<CMapObject*[]> owned(doc->GetObjectsForOwner(entity->GetUID(), count, select, !select));
    if (owned) {
        for (int i = 0; i < count && owned[size_t(i)]; ++i) {
            CMapObject* object = owned[size_t(i)];
            if (select && !object->IsVisible()) {
                object->SetVisible(doc, true);
                doc->Prop_UpdateObjectState(object);
            }
            object->SetEntOwnerCall(true);
            SelectThroughTop(doc, object, select);
        }
        for (int i = 0; i < count && owned[size_t(i)]; ++i)
            owned[size_t(i)]->SetEntOwnerCall(false);
    }
    SelectThroughTop(doc, entity, select);
}
}  // namespace

void CEntity::SelectOwnedObjects(COrvexDoc* doc) { ChangeOwnedSelection(this, doc, true); }

void CEntity::DeselectOwnedObjects(COrvexDoc* doc) { ChangeOwnedSelection(this, doc, false); }

// ---- makers ----

CEntKey* CEntity::FindKey(CLinkedList<CEntKey>* keys, const char* name)
{
    if (!keys || !name || !*name)
        return nullptr;
    for (CEntKey* key = keys->head; key; key = static_cast<CEntKey*>(key->next))
        if (NameIs(key->GetName(), name))
            return key;
    return nullptr;
}

CMapObject* CEntity::MakeFromKeyList(COrvexDoc* doc, CLinkedList<CEntKey>* keys)
{
    if (!keys)
        return nullptr;
    auto entity = std::make_unique<CEntity>();
    // A list without a class name gives an unbound entity.
    CEntKey* classKey = FindKey(keys, "classname");
    const bool nalmesh = classKey && NameIs(classKey->StringForKey(), "nalmesh");
    if (nalmesh) {
        CEntKey* model = FindKey(keys, "model");
        CString suffix = model ? CString(model->StringForKey()).Mid(9) : CString();
        suffix.Replace('/', ':');
        entity->m_className = CString("nalmesh@@") + suffix;
        if (CEntKey* shader = FindKey(keys, "shader"))
            entity->m_shaderName = shader->StringForKey();
    } else if (classKey) {
        entity->m_className = classKey->StringForKey();
    }
    for (CEntKey* key = keys->head; key; key = static_cast<CEntKey*>(key->next)) {
        if (key == classKey)
            continue;
        if (nalmesh && (NameIs(key->GetName(), "model") || NameIs(key->GetName(), "shader")))
            continue;
        if (NameIs(key->GetName(), "origin")) {
            // The position, and the key as read: an entity that comes to own
            // brushes keeps it as the point the game places them by.
            // Numbers no float holds place nothing: the key keeps them.
            double p[3];
            ParsePoint(key->StringForKey(), p);
            for (double& v : p)
                v = FloatHolds(v) ? v : 0.0;
            entity->m_exact = dvec3(p[0], p[1], p[2]);
            entity->m_origin = entity->m_exact.ToFloat();
            // Given twice, the last one counts, as the games read it.
            if (CObjProp* earlier = entity->OriginKey()) {
                earlier->SetString(key->StringForKey());
                continue;
            }
        }
        auto prop = std::make_unique<CObjProp>();
        prop->SetName(key->GetName());
        prop->SetDisplayName(key->GetDisplayName());
        prop->SetType(CObjProp::string);
        prop->SetString(key->StringForKey());
        entity->m_keys.AddItem(prop.release());
    }
    entity->TakeModelAnglesFromKeys(doc);
    entity->OnConnectToEntDefs(doc);
    return entity.release();
}

// Binding writes the model angles into the rotation key; an entity made from
// a key list has its angles only in that key, so they are read from it first
// and the imported rotation survives.
void CEntity::TakeModelAnglesFromKeys(COrvexDoc* doc)
{
    CGameDef* game = GameOf(doc);
    CEntDef* def = game && !m_className.IsEmpty() ? game->EntDefForName(m_className) : nullptr;
    const char* rotation = def ? def->GetRotationKey() : nullptr;
    if (!rotation || !*rotation)
        return;
    CObjProp* key = CObjProp::FindProp(&m_keys, rotation);
    if (!key)
        return;
    CObjProp* known = def->FindKey(rotation);
    if (known && known->GetType() == CObjProp::facing)
        m_modelAngles = vec3(0.0f, 0.0f, ParseFloat(key->GetString()));
    else
        m_modelAngles = ParseVector(key->GetString());
}

CMapObject* CEntity::MakeEntity(COrvexDoc* doc, void* definition)
{
    auto entity = std::make_unique<CEntity>();
    if (auto* def = static_cast<CEntDef*>(definition))
        entity->m_className = def->GetClassNameA();
    if (doc && doc->SelectedShader())
        entity->m_shaderName = doc->SelectedShader()->GetName();
    entity->OnConnectToEntDefs(doc);
    return entity.release();
}
