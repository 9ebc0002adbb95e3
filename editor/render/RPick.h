#pragma once
// Picking: the objects and handles under a window rectangle of a map view,
// nearest first. The selection-buffer passes draw the view's scene again in
// selection mode, every pickable piece under its own name; the processor
// path computes the same hits from the meshes without OpenGL.
#include <GL/gl.h>

#include <cstdint>
#include <vector>

class CRenderView;
class CPickObject;
class CRenderMesh;

// Pick flags.
enum : int { R_PICK_HANDLES = 1, R_PICK_OBJECTS = 2, R_PICK_SELECTED_ONLY = 4 };

// Words of the one process-wide selection buffer.
constexpr int kPickBufferWords = 0x100000;

// (x, y): the rectangle's centre in window coordinates (y downward). *out is
// a new array of *count objects, nearest first, or null with *count 0.
void R_PickObjectList(CRenderView* view, int x, int y, int width, int height, CPickObject*** out, int* count,
                      int flags);
void R_DeletePickObjectList(CPickObject** list);
CPickObject* R_PickObject(CRenderView* view, int x, int y, int width, int height, int flags);
// One selection pass each; the hit count as the selection mode returns it.
int R_PickObjects2D(CRenderView* view, int x, int y, int width, int height, int flags);
int R_PickObjects3D(CRenderView* view, int x, int y, int width, int height, int flags);
void R_SetupPickFrustum(CRenderView* view, int x, int y, int width, int height);

// Selection names are 32 bits and objects are pointers: every pass numbers
// the names it loads from 1 (0 is "none"), a new one for each call. Handles
// that draw with names of their own take them here.
GLuint R_PickNameFor(CPickObject* object);
CPickObject* R_PickObjectForName(GLuint name);
// Forgets the names of the last pass.
void R_ResetPickNames();

// One hit: the object and the minimum depth of its record.
struct RPickHit {
    uint32_t minDepth;
    CPickObject* object;
};
// Reads hitCount records from the buffer; records under name 0, names that
// no object holds and records that run past the buffer's end are dropped.
// Sorted by minimum depth, ascending; equal depths keep their order.
std::vector<RPickHit> R_ParseHitRecords(const GLuint* buffer, int bufferWords, int hitCount);

// Which way R_PickObjectList computes the hits: true (the default) on the
// processor, false through the selection buffer.
extern bool r_pickOnProcessor;
// The processor's hits of one pick, nearest first (what the selection
// passes give, in their order).
std::vector<RPickHit> R_PickHitsOnProcessor(CRenderView* view, int x, int y, int width, int height, int flags);
// The selection buffer's hits of one pick (the view's context must be
// current and its state loaded).
std::vector<RPickHit> R_PickHitsWithSelectionBuffer(CRenderView* view, int x, int y, int width, int height, int flags);

void R_PickMesh2DCallback(CRenderMesh* mesh, uint32_t stateBits, uint32_t blendBits, uint32_t colour);
void R_PickMesh3DCallback(CRenderMesh* mesh, uint32_t stateBits, uint32_t blendBits, uint32_t colour);
