// Face planes, texture lookup and the brush's texture operations.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <vector>

#include "editor/sdk/SysServices.h"
#include "editor/model/CEntity.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CObjProp.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushFaceChange.h"
#include "plugin/brush/Quake2TextureDefaults.h"

namespace {
// A number of the panel's text, read with the C locale's rules; text that
// is no number is 0.
double ParseNumber(const char* text)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return text ? strtod_l(text, nullptr, c) : 0.0;
}

// Texture lookups prefer the document being worked on; callers without one
// fall back to the active document.
COrvexDoc* DocOr(COrvexDoc* doc) { return doc ? doc : Sys_GetActiveDocument(); }

CShader* ShaderFor(COrvexDoc* doc, const char* name) { return doc ? doc->ShaderForName(name) : nullptr; }

// The Quake 2 texture a face shows by its flags instead of its own, tested
// surface bits first.
const char* SpecialTextureFor(const CQBrush::BrushFace_t& face)
{
    if (face.m_surfaceFlags & CQBrush::kSurfHint)
        return "hint";
    if (face.m_surfaceFlags & CQBrush::kSurfSkip)
        return "skip";
    if (face.m_surfaceFlags & CQBrush::kSurfNoDraw)
        return "nodraw";
    if (face.m_contents & CQBrush::kContentsPlayerClip)
        return "clip";
    if (face.m_contents & CQBrush::kContentsMonsterClip)
        return "clip_mon";
    return nullptr;
}

bool ValidPoint(const CQBrush& brush, const CQBrush::BrushFace_t& face, int p)
{
    const int v = face.m_points[size_t(p)].m_vertex;
    return v >= 0 && v < brush.m_vertexCount;
}

enum class Default { kContents, kSurface, kValue };

// Takes one Quake 2 default from each face's texture; answers the OR of that
// field over all faces.
int TakeDefault(CQBrush& brush, bool selectedOnly, Default which)
{
    int all = 0;
    for (int f = 0; f < brush.m_faceCount; ++f) {
        CQBrush::BrushFace_t& face = brush.m_faces[size_t(f)];
        Quake2TextureDefaults defaults;
        if ((!selectedOnly || face.m_selected) && Quake2TextureDefaultsOf(face.m_shader, &defaults)) {
            switch (which) {
            case Default::kContents:
                // A texture without contents is solid.
                face.m_contents = defaults.contents == 0 ? 1 : defaults.contents;
                face.m_props.SetInt(CBrushFaceProps::kContentFlags, face.m_contents);
                break;
            case Default::kSurface:
                face.m_surfaceFlags = defaults.surfaceFlags;
                face.m_props.SetInt(CBrushFaceProps::kSurfaceFlags, face.m_surfaceFlags);
                break;
            case Default::kValue:
                face.m_value = defaults.value;
                face.m_props.SetInt(CBrushFaceProps::kValue, face.m_value);
                break;
            }
        }
        all |= which == Default::kContents ? face.m_contents : (which == Default::kSurface ? face.m_surfaceFlags : 0);
    }
    return all;
}

void TakeAllDefaults(CQBrush& brush, bool selectedOnly)
{
    brush.DefaultContentsFromTexture(selectedOnly);
    brush.DefaultSurfaceFromTexture(selectedOnly);
    brush.DefaultValueFromTexture(selectedOnly);
}

// Whether a face painted with name gets another texture than it has.
bool TextureChanges(const CQBrush::BrushFace_t& face, const char* name)
{
    return face.m_textureName.CompareNoCase(name ? name : "") != 0;
}

// The Quake 2 numbers of its new texture, for each face whose texture the
// paint changed; a face painted with the texture it had keeps its own
// (a detail face, a light's value), as the map gave them.
void TakeDefaultsOfRepainted(CQBrush& brush, const std::vector<char>& repainted)
{
    for (int f = 0; f < brush.m_faceCount && size_t(f) < repainted.size(); ++f) {
        CQBrush::BrushFace_t& face = brush.m_faces[size_t(f)];
        Quake2TextureDefaults defaults;
        if (!repainted[size_t(f)] || !Quake2TextureDefaultsOf(face.m_shader, &defaults))
            continue;
        // A texture without contents is solid.
        face.m_contents = defaults.contents == 0 ? 1 : defaults.contents;
        face.m_surfaceFlags = defaults.surfaceFlags;
        face.m_value = defaults.value;
        face.m_props.SetInt(CBrushFaceProps::kContentFlags, face.m_contents);
        face.m_props.SetInt(CBrushFaceProps::kSurfaceFlags, face.m_surfaceFlags);
        face.m_props.SetInt(CBrushFaceProps::kValue, face.m_value);
    }
}
}  // namespace

void CQBrush::BrushFace_t::ResolveShader(const CQBrush& brush, COrvexDoc* doc)
{
    COrvexDoc* from = DocOr(doc);
    if (!from)
        return;  // nothing to look the texture up in: keep what the face has
    const char* special = brush.m_gameKind == kQuake2 ? SpecialTextureFor(*this) : nullptr;
    m_shader = special ? from->ShaderForDisplayName(special) : from->ShaderForName(m_textureName);
}

const char* CQBrush::MissingTextureName(int gameKind)
{
    // Quake 3's tools and game call a missing shader "noshader"; Quake's
    // stand-in texture is "notexture", a name Quake 2 maps take as well.
    return gameKind == kQuake3 ? "noshader" : "notexture";
}

void CQBrush::ComputeFacePlanes()
{
    // The plane of all of a face's corners (Newell's method), not of its first
    // three: three corners may lie on one line or, after a weld moved some
    // of them, disagree with the rest of the face, even in direction. Corners
    // run clockwise seen from outside, so the normal is the negated sum.
    for (int f = 0; f < m_faceCount; ++f) {
        BrushFace_t& face = m_faces[size_t(f)];
        const int n = face.m_pointCount;
        bool valid = n >= 3;
        for (int c = 0; c < n && valid; ++c)
            valid = ValidPoint(*this, face, c);
        if (!valid)
            continue;
        const vec3& origin = m_vertices[size_t(face.m_points[0].m_vertex)];
        double normal[3] = {0, 0, 0}, centre[3] = {0, 0, 0};
        for (int c = 0; c < n; ++c) {
            const vec3& p = m_vertices[size_t(face.m_points[size_t(c)].m_vertex)];
            const vec3& q = m_vertices[size_t(face.m_points[size_t((c + 1) % n)].m_vertex)];
            const double a[3] = {double(p.x) - origin.x, double(p.y) - origin.y, double(p.z) - origin.z};
            const double b[3] = {double(q.x) - origin.x, double(q.y) - origin.y, double(q.z) - origin.z};
            normal[0] -= a[1] * b[2] - a[2] * b[1];
            normal[1] -= a[2] * b[0] - a[0] * b[2];
            normal[2] -= a[0] * b[1] - a[1] * b[0];
            for (int j = 0; j < 3; ++j)
                centre[j] += a[j];
        }
        const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (!(length > 0) || !std::isfinite(length)) {
            // The corners enclose no area: the face has no normal, which the
            // brush check reports.
            face.m_plane = plane3();
            continue;
        }
        double d = 0;
        for (int j = 0; j < 3; ++j) {
            normal[j] /= length;
            d += normal[j] * (centre[j] / n + double(origin[j]));
        }
        face.m_plane = plane3(float(normal[0]), float(normal[1]), float(normal[2]), float(d));
    }
}

void CQBrush::UpdateGeometry(bool project)
{
    ComputeBounds();
    ComputeFacePlanes();
    if (!m_lockTexture && project) {
        for (int f = 0; f < m_faceCount; ++f)
            m_faces[size_t(f)].UpdateTexCoords(*this);
        UpdateRenderTexCoords();
    }
    UpdateRenderVerts();
    UpdateRenderTangents();
}

void CQBrush::UpdateSpecialShaders(COrvexDoc* doc)
{
    for (int f = 0; f < m_faceCount; ++f)
        m_faces[size_t(f)].ResolveShader(*this, doc);
}

int CQBrush::DefaultContentsFromTexture(bool selectedOnly) { return TakeDefault(*this, selectedOnly, Default::kContents); }

int CQBrush::DefaultSurfaceFromTexture(bool selectedOnly) { return TakeDefault(*this, selectedOnly, Default::kSurface); }

void CQBrush::DefaultValueFromTexture(bool selectedOnly) { TakeDefault(*this, selectedOnly, Default::kValue); }

int CQBrush::GetContents() const
{
    int all = 0;
    for (int f = 0; f < m_faceCount; ++f)
        all |= m_faces[size_t(f)].m_contents;
    return all;
}

int CQBrush::GetSurfaceFlags() const
{
    int all = 0;
    for (int f = 0; f < m_faceCount; ++f)
        all |= m_faces[size_t(f)].m_surfaceFlags;
    return all;
}

// The properties show what the faces hold, the numbers an owner sets too.
void CQBrush::ClearContents()
{
    for (int f = 0; f < m_faceCount; ++f) {
        m_faces[size_t(f)].m_contents = 0;
        m_faces[size_t(f)].m_props.SetInt(CBrushFaceProps::kContentFlags, 0);
    }
}

void CQBrush::ClearSurfaceFlags()
{
    for (int f = 0; f < m_faceCount; ++f) {
        m_faces[size_t(f)].m_surfaceFlags = 0;
        m_faces[size_t(f)].m_props.SetInt(CBrushFaceProps::kSurfaceFlags, 0);
    }
}

void CQBrush::SetAreaportalContents()
{
    for (int f = 0; f < m_faceCount; ++f) {
        BrushFace_t& face = m_faces[size_t(f)];
        face.m_contents |= kContentsAreaPortal;
        face.m_props.SetInt(CBrushFaceProps::kContentFlags, face.m_contents);
    }
}

void CQBrush::SetShaderAllFaces(const char* name)
{
    COrvexDoc* doc = Sys_GetActiveDocument();
    for (int f = 0; f < m_faceCount; ++f) {
        BrushFace_t& face = m_faces[size_t(f)];
        if (name) {
            face.m_textureName = name;
            face.m_shader = ShaderFor(doc, name);
        }
        face.UpdateTexCoords(*this);
    }
    if (name && m_gameKind == kQuake2)
        TakeAllDefaults(*this, false);
}

void CQBrush::PaintFaces(const char* name, CShader* shader)
{
    for (int f = 0; f < m_faceCount; ++f) {
        m_faces[size_t(f)].m_textureName = name;
        m_faces[size_t(f)].m_shader = shader;
    }
    UpdateRenderTexCoords();
    UpdateRenderTangents();
}

int CQBrush::ApplyFaceChangeCallback(CMapObject* object, void* changeData, void* docData)
{
    CQBrush* brush = dynamic_cast<CQBrush*>(object);
    const BrushFaceChange_t* change = static_cast<const BrushFaceChange_t*>(changeData);
    if (!brush || !change)
        return 0;
    COrvexDoc* doc = DocOr(static_cast<COrvexDoc*>(docData));
    std::vector<char> repainted(size_t(brush->m_faceCount), 0);
    for (int f = 0; f < brush->m_faceCount; ++f) {
        BrushFace_t& face = brush->m_faces[size_t(f)];
        if (!face.m_selected)
            continue;
        repainted[size_t(f)] = !change->m_textureName.IsEmpty() && TextureChanges(face, change->m_textureName);
        face.SetAlignment(face.m_xShift + change->m_xShift, face.m_yShift + change->m_yShift,
                          face.m_xScale + change->m_xScale, face.m_yScale + change->m_yScale,
                          face.m_rotation + change->m_rotation);
        if (!change->m_textureName.IsEmpty()) {
            face.m_textureName = change->m_textureName;
            face.m_shader = ShaderFor(doc, change->m_textureName);
        }
        for (int p = 0; p < face.m_pointCount; ++p) {
            face.m_points[size_t(p)].m_st.x += change->m_xShift;
            face.m_points[size_t(p)].m_st.y += change->m_yShift;
        }
    }
    // Only the faces changed are projected again: the others keep their
    // alignment, which on a locked brush is not their projection.
    if (change->m_xScale != 0.0f || change->m_yScale != 0.0f || change->m_rotation != 0.0f)
        for (int f = 0; f < brush->m_faceCount; ++f)
            if (brush->m_faces[size_t(f)].m_selected)
                brush->m_faces[size_t(f)].UpdateTexCoords(*brush);
    // A new texture brings its Quake 2 numbers; a drag that only moves the
    // texture, or the texture the face already has, keeps the face's own.
    if (brush->m_gameKind == kQuake2)
        TakeDefaultsOfRepainted(*brush, repainted);
    brush->UpdateRenderTexCoords();
    brush->UpdateRenderTangents();
    return 0;
}

void CQBrush::SetShaderName(const char* name, COrvexDoc* doc)
{
    if (!name || !doc)
        return;
    if (doc->IsEditingFaces()) {
        // Paints every selected face of every selected brush; the document
        // calls this for each selected object and repeating changes nothing.
        BrushFaceChange_t change;
        change.m_textureName = name;
        doc->GetSelectedObjectList()->WalkList(ApplyFaceChangeCallback, &change, doc);
        return;
    }
    CShader* shader = doc->ShaderForName(name);
    std::vector<char> repainted(size_t(m_faceCount), 0);
    for (int f = 0; f < m_faceCount; ++f) {
        repainted[size_t(f)] = TextureChanges(m_faces[size_t(f)], name);
        m_faces[size_t(f)].m_textureName = name;
        m_faces[size_t(f)].m_shader = shader;
    }
    if (m_gameKind == kQuake2)
        TakeDefaultsOfRepainted(*this, repainted);
    UpdateRenderTexCoords();
    UpdateRenderTangents();
}

void CQBrush::RepaintShader(const char* name, COrvexDoc* doc)
{
    for (int f = 0; f < m_faceCount; ++f) {
        BrushFace_t& face = m_faces[size_t(f)];
        if (name && face.m_textureName.CompareNoCase(name) != 0)
            continue;
        face.m_shader = ShaderFor(doc, face.m_textureName);
        // A locked face keeps its alignment; the others are projected again.
        if (!m_lockTexture)
            face.UpdateTexCoords(*this);
    }
    UpdateRenderTexCoords();
    UpdateRenderTangents();
}

void CQBrush::SelectByShader(const char* name, COrvexDoc* doc)
{
    if (!name || !*name || !doc)
        return;
    for (int f = 0; f < m_faceCount; ++f) {
        bool mark = false;
        if (m_faces[size_t(f)].m_textureName.CompareNoCase(name) == 0) {
            if (!IsSelected())
                Select(doc, nullptr, true);
            if (!doc->IsEditingFaces())
                continue;
            mark = true;
        }
        SetFaceSelected(f, mark);
    }
}

CLinkedList<CObjProp>* CQBrush::GetPropList(COrvexDoc* doc)
{
    if (!doc)
        return nullptr;
    if (!doc->IsEditingFaces()) {
        CEntity* owner = GetOwner(doc);
        return owner ? owner->GetPropList(doc) : nullptr;
    }
    // Emptied, not released: the faces own the properties it links.
    m_propList.UnlinkAll();
    const int shown = m_gameKind > kQuake ? CBrushFaceProps::kCount : CBrushFaceProps::kSurfaceFlags;
    const CBrushFaceProps::FlagNames names =
        m_gameKind == kQuake3 ? CBrushFaceProps::kQuake3FlagNames : CBrushFaceProps::kQuake2FlagNames;
    for (int f = 0; f < m_faceCount; ++f) {
        BrushFace_t& face = m_faces[size_t(f)];
        if (!face.m_selected)
            continue;
        face.ShowAlignment();
        for (int i = 0; i < shown; ++i)
            m_propList.AddItem(face.m_props.Get(CBrushFaceProps::Index(i), names));
    }
    return &m_propList;
}

void CQBrush::SetPropA(COrvexDoc* doc, CObjProp* prop)
{
    if (!doc || !prop || !doc->IsEditingFaces())
        return;
    CString name = prop->GetName();
    const bool surface = name.CompareNoCase("surface flags") == 0;
    const bool contents = name.CompareNoCase("content flags") == 0;
    const bool value = name.CompareNoCase("value") == 0;
    const bool xShift = name.CompareNoCase("x shift") == 0;
    const bool yShift = name.CompareNoCase("y shift") == 0;
    const bool xScale = name.CompareNoCase("x scale") == 0;
    const bool yScale = name.CompareNoCase("y scale") == 0;
    const bool rotation = name.CompareNoCase("rotation") == 0;
    if (!(surface || contents || value || xShift || yShift || xScale || yScale || rotation))
        return;
    const int asInt = prop->GetInt();
    // The number as typed, which the face holds beside its float.
    double typed = ParseNumber(prop->GetString());
    // Quake and Quake 2 keep whole shifts: a decimal one is rounded, and the
    // panel shows what the face took.
    if ((xShift || yShift) && m_gameKind != kQuake3)
        typed = std::round(typed);
    const bool usable = std::isfinite(typed) && std::fabs(typed) <= double(std::numeric_limits<float>::max());
    bool alignment = false;
    for (int f = 0; f < m_faceCount; ++f) {
        BrushFace_t& face = m_faces[size_t(f)];
        if (!face.m_selected)
            continue;
        if (surface || contents) {
            (surface ? face.m_surfaceFlags : face.m_contents) = asInt;
            face.m_props.SetValue(surface ? CBrushFaceProps::kSurfaceFlags : CBrushFaceProps::kContentFlags, prop);
            face.ResolveShader(*this, doc);
        } else if (value) {
            face.m_value = asInt;
            face.m_props.SetValue(CBrushFaceProps::kValue, prop);
        } else if (!usable) {
            // No number a face can hold: the face keeps what it has.
            alignment = true;
        } else if (xShift || yShift) {
            // The corners move by the change; the projection is not run again.
            const float old = xShift ? face.m_xShift : face.m_yShift;
            face.HoldAlignment(xShift ? BrushFace_t::kXShiftNumber : BrushFace_t::kYShiftNumber, typed);
            const float delta = (xShift ? face.m_xShift : face.m_yShift) - old;
            for (int p = 0; p < face.m_pointCount; ++p)
                (xShift ? face.m_points[size_t(p)].m_st.x : face.m_points[size_t(p)].m_st.y) += delta;
            alignment = true;
        } else {
            face.HoldAlignment(xScale ? BrushFace_t::kXScaleNumber
                                      : (yScale ? BrushFace_t::kYScaleNumber : BrushFace_t::kRotationNumber),
                               typed);
            face.UpdateTexCoords(*this);
            alignment = true;
        }
    }
    UpdateRenderTexCoords();
    UpdateRenderTangents();
    // The panel shows what the faces took, which a rounded shift or text
    // that is no number makes other than what was typed.
    if (alignment)
        doc->Prop_PropChange(CBrushFaceProps::NameOf(xShift   ? CBrushFaceProps::kXShift
                                                     : yShift ? CBrushFaceProps::kYShift
                                                     : xScale ? CBrushFaceProps::kXScale
                                                     : yScale ? CBrushFaceProps::kYScale
                                                              : CBrushFaceProps::kRotation));
}
