#pragma once
// The batched drawing of a view's object lists. Objects are kept in chunks of
// a few hundred; each chunk holds its vertices and indices in buffer objects,
// grouped by texture and material, and is rebuilt only when one of its
// objects changed, left or joined. A frame draws each chunk that lies in the
// view with one call per group. Objects the batches cannot reproduce exactly
// (line meshes, 2D variants, textured outlines) and entities are drawn
// through their mesh callbacks, entities last, as the unbatched drawing does.
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "editor/render/RViewDraw.h"

class CMapObject;
class CRenderView;
struct RTex_s;

class CViewBatches {
public:
    enum Pass { kShadedLit, kShadedUnlit, kWire, kOutline };

    CViewBatches();
    ~CViewBatches();
    CViewBatches(const CViewBatches&) = delete;
    CViewBatches& operator=(const CViewBatches&) = delete;

    void Draw(CRenderView* view, CLinkedList<CMapObject>* list, int pass, RMeshCallback callback, uint32_t stateBits,
              uint32_t blendBits, uint32_t colour);
    // Draw in two steps: Prepare brings the batches of the list up to date
    // and tells whether anything they draw changed since the last Prepare of
    // the same list, pass and colour (with whatChanged; without it, the
    // objects drawn through their callbacks are not looked at); Render then
    // draws them.
    bool Prepare(CRenderView* view, CLinkedList<CMapObject>* list, int pass, uint32_t colour, bool whatChanged);
    void Render(CRenderView* view, CLinkedList<CMapObject>* list, int pass, RMeshCallback callback, uint32_t stateBits,
                uint32_t blendBits, uint32_t colour);

    // The picture of the part of a frame that did not change (the clear,
    // the grid and the unselected objects), kept in a framebuffer object.
    // BeginScene copies it back into the view's framebuffer when it was kept
    // under the same key at the same size and nothing changed, and returns
    // whether it did. Otherwise the caller draws that part and calls
    // EndScene, which keeps it when the same scene came twice in a row
    // unchanged (a drag, not an orbit, so that moving frames pay no copy).
    // withDepth: the depth buffer is part of the picture.
    bool BeginScene(uint64_t key, bool changed, int width, int height, bool withDepth);
    void EndScene();

    bool HoldsGLObjects() const;
    // Deletes the buffer objects (the view's context is current).
    void Release();
    // Drops everything without OpenGL calls (the context is gone).
    void Forget();

    // What the last Draw did, for tests and the benchmark.
    struct Stats {
        int chunksDrawn = 0;
        int chunksCulled = 0;
        int chunksRebuilt = 0;
        int objectsRebuilt = 0;
        int objectsBatched = 0;
        int objectsThroughCallbacks = 0;
        // Meshes whose contents changed without a new revision (seen only
        // with r_viewBatchVerify on).
        int missedChanges = 0;
        int scenesRestored = 0;
    };
    const Stats& LastStats() const { return m_stats; }
    // Summed over every Draw since the last reset.
    Stats TakeTotals();

    struct Set;

private:
    Set& SetFor(CRenderView* view, CLinkedList<CMapObject>* list, int pass, uint32_t colour);
    void AddTotals();

    std::map<std::tuple<const void*, int, uint32_t>, std::unique_ptr<Set>> m_sets;
    Stats m_stats, m_totals;
    struct Scene {
        unsigned fbo = 0, colour = 0, depth = 0;
        unsigned stencil = 0;  // the stencil bit of a copy, when there is one
        int width = 0, height = 0, target = -1;
        uint64_t key = 0, lastKey = 0;
        bool valid = false;
        bool wantSave = false, withDepth = false;
        bool unusable = false;  // the framebuffer cannot be copied exactly
    } m_scene;
    void ReleaseScene(bool gl);
    void SaveScene();
};

// Every frame hashes the whole contents of every mesh as well as checking
// its revision, and counts the meshes changed without one (for tests).
extern bool r_viewBatchVerify;
// Frames restore the unchanged part of the picture (on by default).
extern bool r_viewSceneCache;
