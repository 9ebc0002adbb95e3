#pragma once
// Drawing of one map view into its own context: the perspective view, the
// six orthographic views with their grid, or the texture browser, then the
// selection's corner ticks and size labels, entity names, the leak trace,
// the rubber-band box and a one-line overlay. Every state change goes
// through the wanted state and R_glCommitState.
#include <cstdint>
#include <vector>

#include "foundation/CLinkedList.h"
#include "foundation/CString.h"
#include "foundation/Math.h"

class CRenderView;
class CMapObject;
class CManipulator;
class CRenderMesh;
class CEntity;
class CShader;

// Wanted-state words of the drawing.
enum : uint32_t {
    R_STATE_FLAT = 0x5053c901,
    R_STATE_SOLID = 0x5053d488,
    R_STATE_HANDLE = 0x5053c888,
    R_STATE_MESH_2D = 0x3c901,
    R_STATE_MESH_3D = 0x3d488,
    R_BLEND_OFF = 0x40021,
    R_BLEND_OFF_KEEP_EQUATION = 0x40020,
    R_BLEND_ALPHA = 0x800101,
};
// Colours: RGBA bytes in memory order.
enum : uint32_t {
    R_COLOR_MESH = 0xffffffffu,  // "-1": the mesh's own colour
    R_COLOR_RED = 0xff0000ffu,
    R_COLOR_SELECTED_TINT = 0xff8080ffu,
    R_COLOR_WIRE = 0xffddddddu,
    R_COLOR_YELLOW = 0xff00ffffu,
    R_COLOR_WHITE = 0xffffffffu,
};

typedef void (*RMeshCallback)(CRenderMesh* mesh, uint32_t stateBits, uint32_t blendBits, uint32_t colour);

// When false, every object is drawn through its mesh callbacks one by one
// and every handle by its OnDraw (the reference the batched drawing is
// checked against).
extern bool r_viewBatching;

void R_DrawMapView(CRenderView* view);
void R_DrawPerspectiveView(CRenderView* view);
void R_DrawOrthoView(CRenderView* view);
void R_DrawViewOverlay(CRenderView* view);
void R_DrawDragBox(CRenderView* view);
void R_DrawGrid(CRenderView* view);
void R_RotateToViewAxes(CRenderView* view);
void R_SetupFrustum(CRenderView* view);
void R_SetupCamera(CRenderView* view);
void R_SetupLighting();

void R_DrawObjectList(CRenderView* view, CLinkedList<CMapObject>* list, RMeshCallback callback, uint32_t stateBits,
                      uint32_t blendBits, uint32_t colour);
void R_DrawRenderMesh(CRenderMesh* mesh);
void R_DrawManipulatorList(CRenderView* view, CLinkedList<CManipulator>* list, bool withNames);
void R_DrawEntityNames(CRenderView* view, CLinkedList<CMapObject>* list);
void R_DrawEntityName(CRenderView* view, CEntity* entity);
void R_DrawSelectionSize(const vec3& maxs, CRenderView* view, const vec3& centre, const vec3& mins);
void R_DrawSelectionBoxCorners(uint32_t colour, const vec3& ticks, const vec3& lo, const vec3& hi);
void R_DrawLineStrip(const vec3* points, int count);

void R_Mesh2DCallback(CRenderMesh* mesh, uint32_t stateBits, uint32_t blendBits, uint32_t colour);
void R_MeshWireCallback(CRenderMesh* mesh, uint32_t stateBits, uint32_t blendBits, uint32_t colour);
void R_MeshShadedCallback(CRenderMesh* mesh, uint32_t stateBits, uint32_t blendBits, uint32_t colour);

// Sets the vertex array to the mesh's positions with the given bits, other
// arrays off (the start of every mesh callback).
void R_SetMeshArrays(CRenderMesh* mesh, uint32_t stateBits, uint32_t blendBits);
// Calls fn(a, b) for every segment of a line mesh's index runs.
template <class Fn>
void R_ForEachLineSegment(const uint16_t* indices, int count, Fn fn)
{
    for (int i = 0; i + 1 < count; ++i)
        if (indices[i] != 0xFFFF && indices[i + 1] != 0xFFFF)
            fn(indices[i], indices[i + 1]);
}

// The grid as it is drawn: one entry per line, in drawing order.
struct RGridLine {
    bool vertical;  // at x = coordinate, else at y = coordinate
    float coordinate;
    float grey;
};
std::vector<RGridLine> R_GridLines(const CRenderView* view);
// The overlay text of the view.
CString R_ViewOverlayText(const CRenderView* view);
// Where an entity's name is drawn.
vec3 R_EntityNameAnchor(const CRenderView* view, const vec3& mins, const vec3& maxs);

// ---- texture browser ----
// One cell of the browser's sheet.
struct RTextureCell {
    int x = 0, y = 0;  // sheet pixels
    int cellWidth = 0;
    int thumbWidth = 0, thumbHeight = 0;
};
// What the layout needs of one shader.
struct RTextureItem {
    int width = 0, height = 0;
    bool hasTexture = false;
    const char* displayName = "";
};
// Places the next cell at the pen, wrapping the row first when it does not
// fit; advances the pen. *wrapped tells whether the row wrapped.
RTextureCell R_TextureCellFor(const RTextureItem& item, float thumbnailSize, int* penX, int* penY, int* rowHeight,
                              int clientWidth, bool* wrapped);

void R_DrawTextureView(CShader** out, CRenderView* view, int x, int y);
CShader* R_PickShader(CRenderView* view, int x, int y);
void R_AdjustToViewTexture(CRenderView* view, CShader* shader);
// The displayable shaders of the view's game that pass the document's filter.
std::vector<CShader*> R_BrowserShaders(CRenderView* view);
