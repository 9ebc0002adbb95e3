// The three primitives of the creation tree: a cube, a cylinder and a cone,
// each 256 units high round the origin.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "editor/sdk/CPluginGame.h"
#include "editor/dialogs/CInputLineDialog.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/CPromptService.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushPlane.h"

namespace {
// Half of every primitive's extent. The cube and cylinder planes lie 128 from the origin and the
// cone's corners 128 from its axis, so each shape runs from z = -128 to 128.
constexpr float kHalf = 128.0f;
// The same range is checked by AskSides and by both OfSides makers.
constexpr int kMinSides = 3;
constexpr int kMaxSides = 96;

// Remembered while the plug-in is loaded.
int s_cylinderSides = 8;
// Each dialog opens with the last count accepted for its own shape; a cancelled or refused dialog
// leaves that count unchanged.
int s_coneSides = 8;

// The document's game makes its own brush; its kind is the game's.
int GameKindOf(COrvexDoc* doc)
{
    // A temporary brush is made through the game plugin only to read its m_gameKind and is then
    // deleted. The result is kQuake when there is no document or game, or when the new object is
    // not a CQBrush.
    CPluginGame* game = doc ? doc->GamePlugin() : nullptr;
    CMapObject* probe = game ? game->NewObject(CMapObject::kClassBrush, 1) : nullptr;
    CQBrush* brush = dynamic_cast<CQBrush*>(probe);
    const int kind = brush ? brush->m_gameKind : CQBrush::kQuake;
    delete probe;
    return kind;
}

// Only the plane is set; texture and alignment fields keep the record's defaults.
CQBrush::BrushPlane_t Record(const vec3& normal, float d)
{
    CQBrush::BrushPlane_t p;
    p.m_plane = plane3(normal, d);
    return p;
}

// Planes, texture and mesh as every primitive ends.
CQBrush* Finish(CQBrush* brush, COrvexDoc* doc)
{
    // A null brush from a failed build is passed through, so the makers then return null.
    if (!brush)
        return nullptr;
    brush->ComputeFacePlanes();
    const char* texture = doc ? doc->SelectedShaderName() : nullptr;
    // The document's selected texture is used when it has a name, otherwise the game's
    // missing-texture name.
    brush->SetShaderAllFaces(texture && *texture ? texture : CQBrush::MissingTextureName(brush->m_gameKind));
    // The texture comes from this document, whichever one is active.
    for (int f = 0; doc && f < brush->m_faceCount; ++f)
        brush->m_faces[size_t(f)].ResolveShader(*brush, doc);
    brush->BuildRenderMesh();
    brush->UpdateRenderTexCoords();
    brush->UpdateRenderTangents();
    brush->ComputeBounds();
    return brush;
}

// The angles of the n sides, accumulated in single precision from -pi/2.
std::vector<float> SideAngles(int n)
{
    std::vector<float> angles(static_cast<size_t>(n));
    // Example: n = 4 gives -pi/2, 0, pi/2 and pi, so the first side faces -y. Later angles carry
    // the accumulated float rounding.
    const float step = 2.0f * float(M_PI) / float(n);
    float a = -float(M_PI) / 2.0f;
    for (int i = 0; i < n; ++i, a += step)
        angles[size_t(i)] = a;
    return angles;
}

// The number the dialog's digits give; text that is no number counts as 0,
// and a number too large for an int as the largest.
int ParseCount(const CString& text)
{
    // errno is cleared so that ERANGE can only come from this strtol call. Example: "abc" gives 0
    // and is refused as under 3; a value beyond long range gives INT_MAX and is refused as over
    // 96.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        return 0;
    if (errno == ERANGE || value > INT_MAX)
        return INT_MAX;
    return value < INT_MIN ? INT_MIN : int(value);
}

// The side-count dialog; 0 when cancelled or refused.
int AskSides(const char* title, const char* box, const char* noun, int* remembered)
{
    CInputLineDialog* dialog = CInputLineDialog::New();
    dialog->SetTitle(title);
    dialog->SetLabel(CStringFormat("The number of sides of the %s (a whole number from %d to %d):", noun, kMinSides,
                                   kMaxSides)
                         .c_str());
    dialog->SetValue(CStringFormat("%d", *remembered));
    dialog->SetFilter(CInputLineDialog::kWholeNumberFilter);
    dialog->AllowEmpty(false);
    // Cancelling returns 0 before any parsing. The dialog is deleted on every path.
    if (dialog->DoModal() != IDOK) {
        CInputLineDialog::Delete(dialog);
        return 0;
    }
    const int n = ParseCount(dialog->GetValue());
    CInputLineDialog::Delete(dialog);
    if (n < kMinSides) {
        OS_Prompt(box, CStringFormat("A %s must have at least 3 sides.", noun), PromptButtons::Ok, PromptIcon::Warning);
        return 0;
    }
    if (n > kMaxSides) {
        OS_Prompt(box, CStringFormat("A %s cannot have more than 96 sides.", noun), PromptButtons::Ok,
                  PromptIcon::Warning);
        return 0;
    }
    *remembered = n;
    return n;
}
}  // namespace

CQBrush* CQBrush::MakeCube(COrvexDoc* doc)
{
    // Six axis planes at 128 give a 256-unit cube centred on the origin.
    const BrushPlane_t planes[6] = {Record(vec3(1, 0, 0), kHalf),  Record(vec3(-1, 0, 0), kHalf),
                                    Record(vec3(0, 1, 0), kHalf),  Record(vec3(0, -1, 0), kHalf),
                                    Record(vec3(0, 0, 1), kHalf),  Record(vec3(0, 0, -1), kHalf)};
    return Finish(BrushFromPlanes(planes, GameKindOf(doc), 6), doc);
}

CQBrush* CQBrush::MakeCylinder(COrvexDoc* doc)
{
    const int n = AskSides("Number of Cylinder Sides", "Make Cylinder", "cylinder", &s_cylinderSides);
    return n ? MakeCylinderOfSides(doc, n) : nullptr;
}

CQBrush* CQBrush::MakeCone(COrvexDoc* doc)
{
    const int n = AskSides("Number of Cone Sides", "Make Cone", "cone", &s_coneSides);
    return n ? MakeConeOfSides(doc, n) : nullptr;
}

CQBrush* CQBrush::MakeCylinderOfSides(COrvexDoc* doc, int n)
{
    // The range is checked again here for callers that pass n directly.
    if (n < kMinSides || n > kMaxSides)
        return nullptr;
    std::vector<BrushPlane_t> planes;
    for (float a : SideAngles(n))
        planes.push_back(Record(vec3(std::cos(a), std::sin(a), 0.0f), kHalf));
    planes.push_back(Record(vec3(0, 0, 1), kHalf));
    planes.push_back(Record(vec3(0, 0, -1), kHalf));
    return Finish(BrushFromPlanes(planes.data(), GameKindOf(doc), n + 2), doc);
}

CQBrush* CQBrush::MakeConeOfSides(COrvexDoc* doc, int n)
{
    if (n < kMinSides || n > kMaxSides)
        return nullptr;
    // The cone is built from vertices rather than planes: n base corners on a circle of radius 128
    // at z = -128, and the apex at index n, at (0, 0, 128). Example: n = 4 gives corners near
    // (0,-128), (128,0), (0,128) and (-128,0).
    CQBrush* brush = new CQBrush(GameKindOf(doc));
    brush->m_vertexCount = n + 1;
    brush->m_vertices.reset(new vec3[size_t(n + 1)]);
    const std::vector<float> angles = SideAngles(n);
    for (int i = 0; i < n; ++i)
        brush->m_vertices[size_t(i)] =
            vec3(kHalf * std::cos(angles[size_t(i)]), kHalf * std::sin(angles[size_t(i)]), -kHalf);
    brush->m_vertices[size_t(n)] = vec3(0, 0, kHalf);
    std::unique_ptr<BrushFace_t[]> faces(new BrushFace_t[size_t(n + 1)]);
    // Side i lists apex, corner i+1, corner i, while the base (face n) lists its corners in
    // increasing order. Each base edge is therefore walked in opposite directions by its two
    // faces.
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<BrushFace_t::Point_t[]> side(new BrushFace_t::Point_t[3]);
        side[0].m_vertex = n;
        side[1].m_vertex = (i + 1) % n;
        side[2].m_vertex = i;
        faces[size_t(i)].SetPoints(std::move(side), 3);
    }
    std::unique_ptr<BrushFace_t::Point_t[]> base(new BrushFace_t::Point_t[size_t(n)]);
    for (int i = 0; i < n; ++i)
        base[size_t(i)].m_vertex = i;
    faces[size_t(n)].SetPoints(std::move(base), n);
    brush->m_faceCount = n + 1;
    brush->m_faces = std::move(faces);
    // Each face is given its parent only after the faces belong to the brush. Finish then computes
    // the planes from these vertices.
    for (int f = 0; f < brush->m_faceCount; ++f)
        brush->m_faces[size_t(f)].SetParent(brush);
    return Finish(brush, doc);
}
